/*
 * Wraps POSIX file calls so that a failure comes back as a negative errno value, and success as
 * zero or as a descriptor, count or offset. Calls repeated on EINTR look at errno themselves
 * before OrErrno turns it into the result. Whatever else a method reports goes through a pointer,
 * written only on success. The methods keep nothing between calls, so open descriptors and their
 * positions are the caller's to track.
 */
#include "FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace fettafile {

namespace {

// Must run straight after the system call, since another call could overwrite errno. ENOENT, 2 on
// Linux, comes back as -2.
template <typename T>
T OrErrno(T result) {
    return result < 0 ? -static_cast<T>(errno) : result;
}

void Fill(const struct stat& st, FileInfo* info) {
    info->device = st.st_dev;
    info->inode = st.st_ino;
    info->size = st.st_size;
    info->mode = st.st_mode;
}

}  // namespace

bool FileInfo::IsRegular() const {
    return S_ISREG(mode);
}
bool FileInfo::IsDirectory() const {
    return S_ISDIR(mode);
}
bool FileInfo::IsSymlink() const {
    return S_ISLNK(mode);
}

// O_CLOEXEC is added whatever the flags, so a program started through exec does not inherit the
// descriptor. The mode counts only when the flags create a file.
int PosixFileSystem::Open(const std::string& path, int flags, unsigned mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return OrErrno(fd);
}

std::int64_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return OrErrno<std::int64_t>(n);
}

std::int64_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return OrErrno<std::int64_t>(n);
}

std::int64_t PosixFileSystem::CopyRange(int inFd, std::int64_t* inOffset, int outFd,
                                        std::size_t count) {
    // Works on a copy, so a failed call leaves the caller's offset alone. The null output offset
    // makes the kernel write at outFd's own position and advance it.
    off64_t offset = *inOffset;
    ssize_t n;
    do {
        n = ::copy_file_range(inFd, &offset, outFd, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    if (n >= 0)
        *inOffset = offset;
    return OrErrno<std::int64_t>(n);
}

std::int64_t PosixFileSystem::Seek(int fd, std::int64_t offset) {
    return OrErrno<std::int64_t>(::lseek(fd, offset, SEEK_SET));
}

int PosixFileSystem::Close(int fd) {
    // The descriptor is gone whatever close answers; EINTR is not retried.
    return OrErrno(::close(fd));
}

int PosixFileSystem::Flush(int fd) {
    int r;
    do {
        r = ::fsync(fd);
    } while (r < 0 && errno == EINTR);
    return OrErrno(r);
}

int PosixFileSystem::FileStat(int fd, FileInfo* info) {
    struct stat st {};
    if (::fstat(fd, &st) < 0)
        return -errno;
    Fill(st, info);
    return 0;
}

int PosixFileSystem::PathStat(const std::string& path, FileInfo* info, bool followLinks) {
    struct stat st {};
    int r = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (r < 0)
        return -errno;
    Fill(st, info);
    return 0;
}

// Counts the blocks open to unprivileged users, in units of f_frsize; widening before the
// multiplication keeps large volumes from overflowing.
int PosixFileSystem::FreeSpace(const std::string& directory, std::uint64_t* bytes) {
    struct statvfs vfs {};
    if (::statvfs(directory.c_str(), &vfs) < 0)
        return -errno;
    *bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return 0;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
    return OrErrno(::rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::Unlink(const std::string& path) {
    return OrErrno(::unlink(path.c_str()));
}

int PosixFileSystem::ChangeMode(int fd, unsigned mode) {
    return OrErrno(::fchmod(fd, static_cast<mode_t>(mode)));
}

int PosixFileSystem::ReadLink(const std::string& path, std::string* target) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return -errno;
        // readlink neither adds a NUL nor reports truncation, so a full buffer may hold a cut
        // target. A target of exactly 256 bytes is read again with 512.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            target->assign(buffer.data(), static_cast<std::size_t>(n));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// posix_fadvise returns its error number instead of setting errno, hence the plain negation.
int PosixFileSystem::WillRead(int fd, std::int64_t offset, std::int64_t length) {
    return -::posix_fadvise(fd, offset, length, POSIX_FADV_WILLNEED);
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Built on the first call and shared by later ones.
PosixFileSystem& SystemFileSystem() {
    static PosixFileSystem system;
    return system;
}

}  // namespace fettafile
