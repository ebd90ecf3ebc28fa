#include "platform/posix/PosixCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace fettafile {

namespace {

template <typename T>
T OrErrno(T result) {
    return result < 0 ? -static_cast<T>(errno) : result;
}

// A NUL inside a path would end it there for the system, and the call would
// act on another file than the one named: no such path exists.
bool HasNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

void Fill(const struct stat& st, PosixStat* info) {
    info->device = st.st_dev;
    info->inode = st.st_ino;
    info->size = st.st_size;
    info->mode = st.st_mode;
    info->owner = st.st_uid;
    info->group = st.st_gid;
    info->links = st.st_nlink;
}

// The kernel lets a process fill the blocks a file system keeps back when it
// holds CAP_SYS_RESOURCE (root does), runs as the file system's reserved
// user, or belongs to its reserved group (a group other than root's).
bool MayUseReservedBlocks(dev_t device) {
    constexpr int kCapSysResource = 24;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0) {
            unsigned long long caps = std::stoull(line.substr(7), nullptr, 16);
            if (caps & (1ULL << kCapSysResource))
                return true;
        }
    }
    // The reserved user and group show among the mount's options when they
    // are not root's.
    long reservedUser = 0;
    long reservedGroup = 0;
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string mountId, parent, numbers;
        fields >> mountId >> parent >> numbers;
        if (numbers != id)
            continue;
        auto dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source, options;
        tail >> type >> source >> options;
        std::istringstream list(options);
        for (std::string option; std::getline(list, option, ',');) {
            if (option.rfind("resuid=", 0) == 0)
                reservedUser = std::strtol(option.c_str() + 7, nullptr, 10);
            else if (option.rfind("resgid=", 0) == 0)
                reservedGroup = std::strtol(option.c_str() + 7, nullptr, 10);
        }
        break;
    }
    if (static_cast<long>(::geteuid()) == reservedUser)
        return true;
    if (reservedGroup == 0)
        return false;
    if (static_cast<long>(::getegid()) == reservedGroup)
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i) {
        if (static_cast<long>(groups[static_cast<std::size_t>(i)]) == reservedGroup)
            return true;
    }
    return false;
}

// File systems whose free blocks say little about what a file will take:
// they compress, share or copy blocks on write.
bool CannotPromiseRoom(long type) {
    constexpr long kBtrfs = 0x9123683E;
    constexpr long kZfs = 0x2FC12FC1;
    constexpr long kBcachefs = 0xCA451A4E;
    constexpr long kNilfs = 0x3434;
    return type == kBtrfs || type == kZfs || type == kBcachefs || type == kNilfs;
}

// The pipe that in-kernel copies move their bytes through. splice() puts
// references to the source's cached pages into it and copies them out to the
// destination in one step. A pipe made larger than the default moves a
// megabyte a round instead of 64 KiB, which matters most when source and
// destination offsets differ within a page, as they do for every part (its
// header is 16 bytes long). Each thread has its own; FinishCopies closes it.
class CopyPipe {
public:
    CopyPipe() = default;
    CopyPipe(const CopyPipe&) = delete;
    CopyPipe& operator=(const CopyPipe&) = delete;
    ~CopyPipe() { Close(); }

    // Makes the pipe if there is none; false when none can be made.
    bool Ready() {
        if (readEnd_ >= 0)
            return true;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) < 0)
            return false;
        readEnd_ = ends[0];
        writeEnd_ = ends[1];
        // A user over the system's pipe allowance keeps the default size.
        int capacity = ::fcntl(writeEnd_, F_SETPIPE_SZ, kWanted);
        if (capacity < 0)
            capacity = ::fcntl(writeEnd_, F_GETPIPE_SZ);
        const long page = std::max(::sysconf(_SC_PAGESIZE), 4096L);
        // A round whose source starts inside a page takes one slot more than
        // its length in pages; a whole number of pages keeps the
        // destination's writes aligned from round to round.
        round_ = capacity > 2 * page ? static_cast<std::size_t>(capacity - page)
                                     : static_cast<std::size_t>(page);
        return true;
    }
    void Close() {
        if (readEnd_ >= 0) {
            ::close(readEnd_);
            ::close(writeEnd_);
        }
        readEnd_ = writeEnd_ = -1;
    }
    int ReadEnd() const { return readEnd_; }
    int WriteEnd() const { return writeEnd_; }
    std::size_t Round() const { return round_; }

private:
    static constexpr int kWanted = 1 << 20;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::size_t round_ = 0;
};

thread_local CopyPipe copyPipe;

// Copies through the pipe. Returns the bytes that reached outFd (the source
// offset advanced by exactly that many), 0 at the end of the source, or the
// negated errno when nothing was copied. Bytes the destination did not take
// are dropped with the pipe, and the source offset stays before them.
std::int64_t SpliceCopy(int inFd, std::int64_t* inOffset, int outFd, std::size_t count) {
    if (!copyPipe.Ready())
        return -EINVAL;
    std::int64_t moved = 0;
    while (static_cast<std::size_t>(moved) < count) {
        const std::size_t want =
            std::min(count - static_cast<std::size_t>(moved), copyPipe.Round());
        loff_t from = *inOffset;
        ssize_t got;
        do {
            got = ::splice(inFd, &from, copyPipe.WriteEnd(), nullptr, want, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return moved > 0 ? moved : -errno;
        if (got == 0)
            break;
        ssize_t written = 0;
        int error = 0;
        while (written < got) {
            ssize_t w = ::splice(copyPipe.ReadEnd(), nullptr, outFd, nullptr,
                                 static_cast<std::size_t>(got - written), 0);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                break;
            }
            written += w;
        }
        *inOffset += written;
        moved += written;
        if (error != 0) {
            copyPipe.Close();
            return moved > 0 ? moved : -error;
        }
    }
    return moved;
}

}  // namespace

bool PosixStat::IsRegular() const {
    return S_ISREG(mode);
}
bool PosixStat::IsDirectory() const {
    return S_ISDIR(mode);
}
bool PosixStat::IsSymlink() const {
    return S_ISLNK(mode);
}

int RealPosixCalls::Open(const std::string& path, int flags, unsigned mode) {
    if (HasNul(path))
        return -ENOENT;
    int fd;
    do {
        // Opening by name never waits: a named pipe put where a file was
        // expected would otherwise hold the program until its other end
        // opened. Regular files and folders ignore the flag.
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return OrErrno(fd);
}

int RealPosixCalls::OpenUnnamed(const std::string& folder, unsigned mode) {
    if (HasNul(folder))
        return -ENOENT;
    int fd;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return OrErrno(fd);
}

int RealPosixCalls::Link(int fd, const std::string& path) {
    if (HasNul(path))
        return -ENOENT;
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    // Linking a descriptor by itself takes CAP_DAC_READ_SEARCH; its name
    // under /proc does not.
    if (errno != ENOENT && errno != EPERM)
        return -errno;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return OrErrno(::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
}

std::int64_t RealPosixCalls::Read(int fd, void* buffer, std::size_t count) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return OrErrno<std::int64_t>(n);
}

std::int64_t RealPosixCalls::Write(int fd, const void* buffer, std::size_t count) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return OrErrno<std::int64_t>(n);
}

std::int64_t RealPosixCalls::CopyRange(int inFd, std::int64_t* inOffset, int outFd,
                                       std::size_t count) {
    // Through the pipe first; where that moves nothing (a file system or
    // device without splice, no pipe to be had, or an error) copy_file_range
    // has its say, and its answer stands.
    if (std::int64_t n = SpliceCopy(inFd, inOffset, outFd, count); n > 0)
        return n;
    off64_t offset = *inOffset;
    ssize_t n;
    do {
        n = ::copy_file_range(inFd, &offset, outFd, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    if (n >= 0)
        *inOffset = offset;
    return OrErrno<std::int64_t>(n);
}

std::int64_t RealPosixCalls::Seek(int fd, std::int64_t offset) {
    return OrErrno<std::int64_t>(::lseek(fd, offset, SEEK_SET));
}

void RealPosixCalls::FinishCopies() {
    copyPipe.Close();
}

int RealPosixCalls::Close(int fd) {
    // The descriptor is gone whatever close answers; EINTR is not retried.
    return OrErrno(::close(fd));
}

int RealPosixCalls::Flush(int fd) {
    int r;
    do {
        r = ::fsync(fd);
    } while (r < 0 && errno == EINTR);
    return OrErrno(r);
}

int RealPosixCalls::StartWriteback(int fd, std::int64_t offset, std::int64_t length) {
    int r;
    do {
        r = ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
    } while (r < 0 && errno == EINTR);
    return OrErrno(r);
}

int RealPosixCalls::WaitWriteback(int fd, std::int64_t offset, std::int64_t length) {
    int r;
    do {
        r = ::sync_file_range(
            fd, offset, length,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    } while (r < 0 && errno == EINTR);
    return OrErrno(r);
}

int RealPosixCalls::FileStat(int fd, PosixStat* info) {
    struct stat st {};
    if (::fstat(fd, &st) < 0)
        return -errno;
    Fill(st, info);
    return 0;
}

int RealPosixCalls::PathStat(const std::string& path, PosixStat* info, bool followLinks) {
    if (HasNul(path))
        return -ENOENT;
    struct stat st {};
    int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r < 0)
        return -errno;
    Fill(st, info);
    return 0;
}

int RealPosixCalls::FreeSpace(const std::string& directory, std::uint64_t* bytes) {
    if (HasNul(directory))
        return -ENOENT;
    struct statfs fsInfo {};
    struct stat st {};
    if (::statfs(directory.c_str(), &fsInfo) < 0 || ::stat(directory.c_str(), &st) < 0)
        return -errno;
    if (CannotPromiseRoom(static_cast<long>(fsInfo.f_type))) {
        *bytes = std::numeric_limits<std::uint64_t>::max();
        return 0;
    }
    const auto blocks = fsInfo.f_bavail < fsInfo.f_bfree && MayUseReservedBlocks(st.st_dev)
                            ? fsInfo.f_bfree
                            : fsInfo.f_bavail;
    *bytes = static_cast<std::uint64_t>(blocks) * static_cast<std::uint64_t>(fsInfo.f_frsize);
    return 0;
}

int RealPosixCalls::Rename(const std::string& from, const std::string& to) {
    if (HasNul(from) || HasNul(to))
        return -ENOENT;
    return OrErrno(::rename(from.c_str(), to.c_str()));
}

int RealPosixCalls::Unlink(const std::string& path) {
    if (HasNul(path))
        return -ENOENT;
    return OrErrno(::unlink(path.c_str()));
}

int RealPosixCalls::ChangeMode(int fd, unsigned mode) {
    return OrErrno(::fchmod(fd, static_cast<mode_t>(mode)));
}

int RealPosixCalls::ChangeOwner(int fd, std::int64_t owner, std::int64_t group) {
    return OrErrno(::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)));
}

int RealPosixCalls::ListAttributes(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    if (HasNul(path))
        return -ENOENT;
    std::vector<char> buffer;
    for (;;) {
        ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return -errno;
        buffer.resize(static_cast<std::size_t>(size));
        size = ::listxattr(path.c_str(), buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE)
            continue;  // grew meanwhile
        if (size < 0)
            return -errno;
        buffer.resize(static_cast<std::size_t>(size));
        break;
    }
    for (std::size_t at = 0; at < buffer.size();) {
        std::string name(buffer.data() + at);
        at += name.size() + 1;
        names->push_back(std::move(name));
    }
    return 0;
}

int RealPosixCalls::GetAttribute(const std::string& path, const std::string& name,
                                 std::string* value) {
    if (HasNul(path))
        return -ENOENT;
    for (;;) {
        ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return -errno;
        value->resize(static_cast<std::size_t>(size));
        size = ::getxattr(path.c_str(), name.c_str(), value->data(), value->size());
        if (size < 0 && errno == ERANGE)
            continue;
        if (size < 0)
            return -errno;
        value->resize(static_cast<std::size_t>(size));
        return 0;
    }
}

int RealPosixCalls::SetAttribute(int fd, const std::string& name, const std::string& value) {
    return OrErrno(::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
}

int RealPosixCalls::ListFolder(const std::string& folder, std::vector<std::string>* names) {
    names->clear();
    if (HasNul(folder))
        return -ENOENT;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return -errno;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names->push_back(std::move(name));
    }
    const int error = errno;
    ::closedir(dir);
    return -error;
}

int RealPosixCalls::ReadLink(const std::string& path, std::string* target) {
    if (HasNul(path))
        return -ENOENT;
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return -errno;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target->assign(buffer.data(), static_cast<std::size_t>(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

int RealPosixCalls::WillRead(int fd, std::int64_t offset, std::int64_t length) {
    // Sequential widens the read-ahead window. WILLNEED would read the range
    // at once but walks every page of it even when all are cached, which
    // cost a few per cent of a join from the page cache.
    const int r = ::posix_fadvise(fd, offset, length, POSIX_FADV_SEQUENTIAL);
    // Read once: pages read through fd do not count as used often, so a
    // long read does not push out of the cache what other programs use.
    ::posix_fadvise(fd, offset, length, POSIX_FADV_NOREUSE);
    return -r;
}

int RealPosixCalls::DropCached(int fd, std::int64_t offset, std::int64_t length) {
    return -::posix_fadvise(fd, offset, length, POSIX_FADV_DONTNEED);
}

int RealPosixCalls::Reserve(int fd, std::int64_t offset, std::int64_t length) {
    int r;
    do {
        r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
    } while (r < 0 && errno == EINTR);
    return OrErrno(r);
}

int RealPosixCalls::ReleaseReserve(int fd) {
    // Cutting a file to its own length drops the blocks set aside past it.
    struct stat st {};
    if (::fstat(fd, &st) < 0)
        return -errno;
    if (!S_ISREG(st.st_mode))
        return 0;
    int r;
    do {
        r = ::ftruncate(fd, st.st_size);
    } while (r < 0 && errno == EINTR);
    return OrErrno(r);
}

RealPosixCalls& SystemPosixCalls() {
    static RealPosixCalls system;
    return system;
}

}  // namespace fettafile
