#include "platform/FileSlots.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace fettafile {

namespace {

constexpr std::size_t kCopyBuffer = 256 * 1024;
constexpr std::int64_t kCopyRangeStep = std::int64_t{1} << 30;
// Longest name kept from the replaced file in the temporary file's name, so
// that the name stays within the system's limit of 255 bytes.
constexpr std::size_t kTempNameKeep = 200;

bool IsDirectory(FileSystem& fs, const std::string& path) {
    FileInfo info;
    return fs.PathStat(path, &info, true) == 0 && info.IsDirectory();
}

// A missing file in an existing folder is "file not found"; a missing folder
// on the way is "path not found".
Status OpenError(FileSystem& fs, int code, const std::string& path) {
    if (code == ENOENT && !IsDirectory(fs, FolderOf(path)))
        return Status::Error(err::PathNotFound);
    // A file system that refuses a name (a memory stick refusing "?", say).
    if (code == EINVAL)
        return Status::Error(err::BadFileName);
    return Status::FromErrno(code);
}

// The unnamed create's answers that mean "not here": the file system has no
// such files, or the kernel does not know them.
bool IsUnnamedRefused(int code) {
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Answers that mean the user or the file system does not allow an owner or
// an attribute: the new file goes without it.
bool IsNotAllowed(int code) {
    return code == EPERM || code == EACCES || code == EOPNOTSUPP || code == ENODATA ||
           code == EINVAL || code == E2BIG || code == ERANGE;
}

// Hidden names next to target for the file that replaces it.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::string& target) : random_(std::random_device{}()) {
        std::string name = NameOf(target);
        if (name.size() > kTempNameKeep) {
            std::size_t keep = kTempNameKeep;
            // Cut between characters, not inside one.
            while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
                --keep;
            name.resize(keep);
        }
        prefix_ = FolderOf(target) + "/." + name + ".fettafile-";
    }
    std::string Next() {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string candidate = prefix_;
        for (int i = 0; i < 6; ++i)
            candidate += kLetters[random_() % (sizeof kLetters - 1)];
        return candidate;
    }

private:
    std::string prefix_;
    std::mt19937 random_;
};

bool IsRefusedCopy(std::int64_t r) {
    return r == -EXDEV || r == -EINVAL || r == -ENOSYS || r == -EOPNOTSUPP || r == -EBADF ||
           r == -EPERM || r == -ETXTBSY;
}

}  // namespace

FileSlots::FileSlots(FileSystem& fs) : fs_(fs) {}

FileSlots::~FileSlots() {
    CloseAll();
}

FileSlots::Slot* FileSlots::Use(int slot) {
    if (slot != 1 && slot != 2)
        return nullptr;
    return &slots_[slot - 1];
}

bool FileSlots::IsOpen(int slot) const {
    return (slot == 1 || slot == 2) && slots_[slot - 1].fd >= 0;
}

Status FileSlots::Open(const std::string& path, int slot, int flags, unsigned mode) {
    Slot* s = Use(slot);
    if (!s)
        return Status::Error(err::BadFileName);
    if (s->fd >= 0)
        return Status::Error(err::FileAlreadyOpen);
    if (path.empty())
        return Status::Error(err::BadFileName);
    // The system would take the path only up to a NUL: another file.
    if (path.find('\0') != std::string::npos)
        return Status::Error(err::FileNotFound);
    // FileSystem::Open never waits on a named pipe; what it opens is looked
    // at below.
    int fd = fs_.Open(path, flags, mode);
    if (fd < 0)
        return OpenError(fs_, -fd, path);
    FileInfo info;
    int r = fs_.FileStat(fd, &info);
    if (r < 0 || info.IsDirectory() || S_ISFIFO(info.mode) || S_ISSOCK(info.mode)) {
        fs_.Close(fd);
        return r < 0 ? Status::FromErrno(-r) : Status::Error(err::PathFileAccess);
    }
    s->fd = fd;
    s->position = 0;
    s->path = path;
    return Status::Ok();
}

Status FileSlots::OpenForReading(const std::string& path, int slot) {
    return Open(path, slot, O_RDONLY, 0);
}

Status FileSlots::OpenForWriting(const std::string& path, int slot) {
    return Open(path, slot, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

Status FileSlots::ProbeWritable(const std::string& target) {
    int probe = fs_.Open(target, O_WRONLY, 0);
    if (probe < 0)
        return Status::FromErrno(-probe);
    int r = fs_.Close(probe);
    return r < 0 ? Status::FromErrno(-r) : Status::Ok();
}

Status FileSlots::CreateReplacement(const std::string& target, int slot) {
    Slot* s = Use(slot);
    if (!s)
        return Status::Error(err::BadFileName);
    if (s->fd >= 0)
        return Status::Error(err::FileAlreadyOpen);
    // The system would take the path only up to a NUL: another file.
    if (target.find('\0') != std::string::npos)
        return Status::Error(err::FileNotFound);
    // A file without a name until it is complete: killed at any moment, the
    // join leaves nothing of it behind.
    int fd = fs_.OpenUnnamed(FolderOf(target), 0600);
    if (fd >= 0)
        return Adopt(*s, fd, target, {});
    if (!IsUnnamedRefused(-fd))
        return OpenError(fs_, -fd, target);
    // A file system without such files gets a hidden name of our own, made
    // exclusively: a name someone else holds stays theirs. A failed join
    // removes it; a join killed meanwhile leaves it, partly written, next to
    // the old file, which stays whole.
    TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = names.Next();
        fd = fs_.Open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd == -EEXIST)
            continue;
        if (fd < 0)
            return OpenError(fs_, -fd, candidate);
        return Adopt(*s, fd, target, candidate);
    }
    return Status::Error(err::PathFileAccess);
}

Status FileSlots::Adopt(Slot& s, int fd, const std::string& target, const std::string& temporary) {
    FileInfo info;
    int r = fs_.FileStat(fd, &info);
    if (r < 0 || !info.IsRegular()) {
        fs_.Close(fd);
        if (!temporary.empty())
            fs_.Unlink(temporary);
        return r < 0 ? Status::FromErrno(-r) : Status::Error(err::PathFileAccess);
    }
    s = Slot{};
    s.fd = fd;
    s.path = target;
    s.replacement = true;
    s.temporary = temporary;
    return Status::Ok();
}

Status FileSlots::PutInPlace(int slot, const std::string& target, const FileInfo& replaced) {
    Slot* s = Use(slot);
    if (!s || s->fd < 0 || !s->replacement)
        return Status::Error(err::BadFileName);
    // Giving back the room set aside cuts the file to its length, and cutting
    // a file takes its set-user-ID and set-group-ID bits away: first.
    if (s->reserved) {
        fs_.ReleaseReserve(s->fd);
        s->reserved = false;
    }
    if (Status status = KeepWhatTheOldFileHad(*s, target, replaced); !status)
        return status;
    if (Status status = Flush(slot); !status)
        return status;
    if (s->temporary.empty()) {
        if (Status status = Name(*s, target); !status)
            return status;
    }
    const std::string temporary = std::exchange(s->temporary, {});
    Status closed = Close(slot);
    int r = closed ? fs_.Rename(temporary, target) : 0;
    if (!closed || r < 0) {
        fs_.Unlink(temporary);
        return closed ? Status::FromErrno(-r) : closed;
    }
    // A folder that cannot be flushed keeps the old file or the new one after
    // a crash, both whole: nothing to report.
    FlushFolder(FolderOf(target));
    return Status::Ok();
}

Status FileSlots::PutInPlaceNew(int slot, const std::string& target) {
    Slot* s = Use(slot);
    if (!s || s->fd < 0 || !s->replacement)
        return Status::Error(err::BadFileName);
    if (s->reserved) {
        fs_.ReleaseReserve(s->fd);
        s->reserved = false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (int r = fs_.ChangeMode(s->fd, 0666 & ~mask); r < 0)
        return Status::FromErrno(-r);
    if (Status status = Flush(slot); !status)
        return status;
    if (int r = fs_.Link(s->fd, target); r < 0)
        return OpenError(fs_, -r, target);
    // Named: closing the slot must not take it away.
    const std::string temporary = std::exchange(s->temporary, {});
    Status closed = Close(slot);
    if (!temporary.empty())
        fs_.Unlink(temporary);
    FlushFolder(FolderOf(target));
    return closed;
}

Status FileSlots::Name(Slot& s, const std::string& target) {
    TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = names.Next();
        int r = fs_.Link(s.fd, candidate);
        if (r == -EEXIST)
            continue;
        if (r < 0)
            return Status::FromErrno(-r);
        s.temporary = candidate;
        return Status::Ok();
    }
    return Status::Error(err::PathFileAccess);
}

Status FileSlots::KeepWhatTheOldFileHad(Slot& s, const std::string& target,
                                        const FileInfo& replaced) {
    // Root may give the file any owner; a user may give it a group of its own.
    int r = fs_.ChangeOwner(s.fd, replaced.owner, replaced.group);
    if (r < 0 && IsNotAllowed(-r))
        r = fs_.ChangeOwner(s.fd, -1, replaced.group);
    if (r < 0 && !IsNotAllowed(-r))
        return Status::FromErrno(-r);
    FileInfo now;
    if (r = fs_.FileStat(s.fd, &now); r < 0)
        return Status::FromErrno(-r);
    const bool sameOwner = now.owner == replaced.owner && now.group == replaced.group;

    // Extended attributes, ACLs among them, where the file system and the
    // user allow them.
    std::vector<std::string> names;
    r = fs_.ListAttributes(target, &names);
    if (r < 0 && !IsNotAllowed(-r))
        return Status::FromErrno(-r);
    for (const std::string& name : names) {
        // File capabilities are privileges, like the set-user-ID bit.
        if (!sameOwner && name == "security.capability")
            continue;
        std::string value;
        r = fs_.GetAttribute(target, name, &value);
        if (r == 0)
            r = fs_.SetAttribute(s.fd, name, value);
        if (r < 0 && !IsNotAllowed(-r))
            return Status::FromErrno(-r);
    }

    // Not narrowed by the umask, unlike the mode given at creation. A file
    // whose owner or group changed would hand the new owner the old one's
    // rights: no set-user-ID or set-group-ID bit on it.
    r = fs_.ChangeMode(s.fd, replaced.mode & (sameOwner ? 07777u : 01777u));
    return r < 0 ? Status::FromErrno(-r) : Status::Ok();
}

void FileSlots::FlushFolder(const std::string& folder) {
    int fd = fs_.Open(folder, O_RDONLY | O_DIRECTORY, 0);
    if (fd >= 0) {
        fs_.Flush(fd);
        fs_.Close(fd);
    }
}

Status FileSlots::Length(int slot, std::int64_t* length) {
    FileInfo info;
    Status status = Info(slot, &info);
    if (status)
        *length = info.size;
    return status;
}

Status FileSlots::Info(int slot, FileInfo* info) {
    Slot* s = Use(slot);
    if (!s || s->fd < 0)
        return Status::Error(err::BadFileName);
    int r = fs_.FileStat(s->fd, info);
    return r < 0 ? Status::FromErrno(-r) : Status::Ok();
}

Status FileSlots::Read(int slot, std::size_t n, std::string* bytes) {
    bytes->clear();
    Slot* s = Use(slot);
    if (!s || s->fd < 0)
        return Status::Error(err::BadFileName);
    bytes->resize(n);
    std::size_t got = 0;
    while (got < n) {
        std::int64_t r = fs_.Read(s->fd, bytes->data() + got, n - got);
        if (r < 0) {
            bytes->resize(got);
            s->position += static_cast<std::int64_t>(got);
            return Status::FromErrno(static_cast<int>(-r));
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    bytes->resize(got);
    s->position += static_cast<std::int64_t>(got);
    return Status::Ok();
}

bool FileSlots::AtEnd(int slot) {
    Slot* s = Use(slot);
    if (!s || s->fd < 0)
        return true;
    FileInfo info;
    if (fs_.FileStat(s->fd, &info) < 0)
        return true;
    return s->position >= info.size;
}

Status FileSlots::Write(int slot, std::string_view bytes) {
    Slot* s = Use(slot);
    if (!s || s->fd < 0)
        return Status::Error(err::BadFileName);
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::int64_t r = fs_.Write(s->fd, bytes.data() + done, bytes.size() - done);
        if (r == 0)
            r = -ENOSPC;
        if (r < 0) {
            s->position += static_cast<std::int64_t>(done);
            return Status::FromErrno(static_cast<int>(-r));
        }
        done += static_cast<std::size_t>(r);
    }
    s->position += static_cast<std::int64_t>(done);
    return Status::Ok();
}

Status FileSlots::Copy(int from, int to, std::int64_t n, std::int64_t* copied) {
    *copied = 0;
    Slot* in = Use(from);
    Slot* out = Use(to);
    if (!in || !out || in->fd < 0 || out->fd < 0 || in == out) {
        return Status::Error(err::BadFileName);
    }
    std::int64_t remaining = n;
    if (copyMethod_ == CopyMethod::Auto) {
        while (remaining > 0) {
            std::int64_t r =
                fs_.CopyRange(in->fd, &in->position, out->fd,
                              static_cast<std::size_t>(std::min(remaining, kCopyRangeStep)));
            if (r < 0 && !IsRefusedCopy(r))
                return Status::FromErrno(static_cast<int>(-r));
            // A refusal, or no bytes (the end of the file, or a file the
            // kernel cannot copy from): read and write the rest instead.
            if (r <= 0)
                break;
            remaining -= r;
            *copied += r;
            out->position += r;
        }
        // The in-kernel copy moves its own offset, not the descriptor's.
        if (*copied > 0) {
            std::int64_t r = fs_.Seek(in->fd, in->position);
            if (r < 0)
                return Status::FromErrno(static_cast<int>(-r));
        }
    }
    if (remaining > 0) {
        std::int64_t more = 0;
        Status status = CopyReadWrite(*in, *out, remaining, &more);
        *copied += more;
        return status;
    }
    return Status::Ok();
}

Status FileSlots::CopyReadWrite(Slot& in, Slot& out, std::int64_t n, std::int64_t* copied) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(n, kCopyBuffer)));
    while (n > 0) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(n, buffer.size()));
        std::int64_t r = fs_.Read(in.fd, buffer.data(), want);
        if (r < 0)
            return Status::FromErrno(static_cast<int>(-r));
        if (r == 0)
            break;
        in.position += r;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(r)) {
            std::int64_t w =
                fs_.Write(out.fd, buffer.data() + done, static_cast<std::size_t>(r) - done);
            if (w == 0)
                w = -ENOSPC;
            if (w < 0) {
                out.position += static_cast<std::int64_t>(done);
                *copied += static_cast<std::int64_t>(done);
                return Status::FromErrno(static_cast<int>(-w));
            }
            done += static_cast<std::size_t>(w);
        }
        out.position += r;
        *copied += r;
        n -= r;
    }
    return Status::Ok();
}

void FileSlots::WillRead(int slot, std::int64_t n) {
    Slot* s = Use(slot);
    if (s && s->fd >= 0 && n > 0)
        fs_.WillRead(s->fd, s->position, n);
}

void FileSlots::Reserve(int slot, std::int64_t n) {
    Slot* s = Use(slot);
    if (s && s->fd >= 0 && n > 0 && fs_.Reserve(s->fd, s->position, n) == 0)
        s->reserved = true;
}

Status FileSlots::Flush(int slot) {
    Slot* s = Use(slot);
    if (!s || s->fd < 0)
        return Status::Error(err::BadFileName);
    // What reaches the disk is then the file as it will stay.
    if (s->reserved) {
        fs_.ReleaseReserve(s->fd);
        s->reserved = false;
    }
    int r = fs_.Flush(s->fd);
    return r < 0 ? Status::FromErrno(-r) : Status::Ok();
}

Status FileSlots::Close(int slot) {
    Slot* s = Use(slot);
    if (!s)
        return Status::Error(err::BadFileName);
    if (s->fd < 0)
        return Status::Ok();
    // Room set aside and not written would stay taken, out of sight; giving
    // it back changes no byte of the file, so a failure here is only lost room.
    if (s->reserved)
        fs_.ReleaseReserve(s->fd);
    int r = fs_.Close(s->fd);
    // A replacement closed before it was put in place is given up.
    if (!s->temporary.empty())
        fs_.Unlink(s->temporary);
    *s = Slot{};
    return r < 0 ? Status::FromErrno(-r) : Status::Ok();
}

void FileSlots::CloseAll() {
    Close(2);
    Close(1);
    fs_.FinishCopies();
}

}  // namespace fettafile
