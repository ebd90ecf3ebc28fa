/*
 * Carries out file operations by handing each to a PosixCalls layer and turning its answer, a
 * non-negative value or a negated errno, into a Status. A FileHandle here is the descriptor
 * itself, so Open's result goes straight into the later calls. Data calls put their byte count in
 * an out parameter, since a Status does not carry it. Flushes, writeback steps and in-kernel
 * copies have a third outcome, NotSupported, which tells a refusal from a real failure. Hints drop
 * their result.
 */
#include "platform/posix/PosixFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Paths.h"
#include "platform/posix/ErrnoTable.h"

namespace fettafile {

namespace {

// A NUL inside a path would end it there for the system, and the call would
// act on another file than the one named: no such path exists.
bool HasNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

// Any non-negative r becomes Ok, so a caller that needs the count must take it from r itself. A
// failure is negated back first: -2 is looked up as errno 2, ENOENT.
Status FromResult(std::int64_t r) {
    return r < 0 ? StatusFromErrno(static_cast<int>(-r)) : Status::Ok();
}

int Descriptor(FileHandle file) {
    return static_cast<int>(file);
}

// The in-kernel copy's answers that mean "not here, read and write instead".
bool IsRefusedCopy(std::int64_t r) {
    return r == -EXDEV || r == -EINVAL || r == -ENOSYS || r == -EOPNOTSUPP || r == -EBADF ||
           r == -EPERM || r == -ETXTBSY;
}

// The answer of a flush or a writeback step.
Status FlushResult(int r) {
    // The refusals are tested first, because FromResult alone would report them like a failure to
    // get the bytes to disk.
    return IsRefusedFlush(r) ? Status::FromFault(Fault::NotSupported) : FromResult(r);
}

}  // namespace

bool IsRefusedFlush(int result) {
    return result == -EINVAL || result == -ESPIPE || result == -ENOSYS || result == -EOPNOTSUPP;
}

// Without a name, as when FileStat calls this, hidden stays false even for a dot file. The kind
// comes from the type bits of st_mode, and what matches none of the tests, such as a pipe or a
// socket, is Other.
FileInfo ToFileInfo(const PosixStat& st, const std::string& name) {
    FileInfo info;
    info.id = {st.device, st.inode};
    const mode_t mode = static_cast<mode_t>(st.mode);
    info.kind = S_ISREG(mode)                    ? FileKind::Regular
                : S_ISDIR(mode)                  ? FileKind::Directory
                : S_ISLNK(mode)                  ? FileKind::Symlink
                : S_ISCHR(mode) || S_ISBLK(mode) ? FileKind::Device
                                                 : FileKind::Other;
    info.size = st.size;
    info.links = st.links;
    info.hidden = !name.empty() && name.front() == '.';
    return info;
}

// Expects a positive errno, so callers negate the result first. ENOENT alone does not tell whether
// the file or its folder is missing, hence the second look: for "a/b.txt", no folder "a" gives
// PathNotFound, while an existing "a" falls through to the plain ENOENT status. Links are
// followed, so a link to a folder counts as one.
Status PosixOpenError(PosixCalls& calls, int code, const std::string& path) {
    if (code == ENOENT) {
        PosixStat folder;
        if (calls.PathStat(FolderOf(path), &folder, true) < 0 || !S_ISDIR(folder.mode))
            return Status::Error(err::PathNotFound);
    }
    // A file system that refuses a name (a memory stick refusing "?", say).
    if (code == EINVAL)
        return Status::Error(err::BadFileName);
    return StatusFromErrno(code);
}

Status PosixFileSystem::Open(const std::string& path, OpenMode mode, FileHandle* file) {
    *file = kNoFile;
    if (HasNul(path))
        return Status::FromFault(Fault::NotFound);
    // O_NOCTTY keeps a terminal opened by path from becoming the process's controlling terminal.
    int flags = O_NOCTTY;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::WriteExisting:
            flags |= O_WRONLY;
            break;
        case OpenMode::Settle:
            // For writing, as some file systems (SMB shares) flush to the
            // server only through a descriptor that may write; a file its
            // owner may not write opens for reading, which Linux flushes.
            flags |= O_WRONLY;
            break;
        case OpenMode::Write:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::CreateNew:
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            break;
    }
    // The mode matters only when O_CREAT makes a file, and the umask narrows it: 0666 under umask
    // 022 gives 0644.
    int fd = calls_.Open(path, flags, 0666);
    // The access bits are cleared before O_RDONLY is added: it is 0 on Linux, so adding it alone
    // would leave O_WRONLY set.
    if (mode == OpenMode::Settle && fd == -EACCES)
        fd = calls_.Open(path, (flags & ~O_ACCMODE) | O_RDONLY, 0666);
    if (fd < 0)
        return PosixOpenError(calls_, -fd, path);
    *file = fd;
    return Status::Ok();
}

Status PosixFileSystem::Read(FileHandle file, void* buffer, std::size_t count, std::size_t* got) {
    const std::int64_t r = calls_.Read(Descriptor(file), buffer, count);
    *got = r < 0 ? 0 : static_cast<std::size_t>(r);
    // Ok with *got at 0 for a non-zero count is the end of the file, not an error.
    return FromResult(r);
}

Status PosixFileSystem::Write(FileHandle file, const void* buffer, std::size_t count,
                              std::size_t* written) {
    std::int64_t r = calls_.Write(Descriptor(file), buffer, count);
    // A write that takes nothing has found no room.
    if (r == 0 && count > 0)
        r = -ENOSPC;
    *written = r < 0 ? 0 : static_cast<std::size_t>(r);
    // A short write is Ok too: with 1000 of 4096 bytes taken, *written is 1000 and the caller has
    // to send the rest.
    return FromResult(r);
}

Status PosixFileSystem::CopyRange(FileHandle in, std::int64_t* inOffset, FileHandle out,
                                  std::size_t count, std::size_t* copied) {
    const std::int64_t r = calls_.CopyRange(Descriptor(in), inOffset, Descriptor(out), count);
    *copied = r < 0 ? 0 : static_cast<std::size_t>(r);
    // Tested before FromResult, so that the caller can tell "copy by reading and writing" from a
    // copy that failed.
    if (IsRefusedCopy(r))
        return Status::FromFault(Fault::NotSupported);
    return FromResult(r);
}

void PosixFileSystem::FinishCopies() {
    calls_.FinishCopies();
}

Status PosixFileSystem::Seek(FileHandle file, std::int64_t offset) {
    return FromResult(calls_.Seek(Descriptor(file), offset));
}

Status PosixFileSystem::Close(FileHandle file) {
    return FromResult(calls_.Close(Descriptor(file)));
}

Status PosixFileSystem::Flush(FileHandle file) {
    return FlushResult(calls_.Flush(Descriptor(file)));
}

Status PosixFileSystem::FlushFolder(const std::string& folder) {
    if (HasNul(folder))
        return Status::FromFault(Fault::NotFound);
    // O_DIRECTORY makes the open fail if the path names something other than a folder.
    const int fd = calls_.Open(folder, O_RDONLY | O_DIRECTORY, 0);
    // A folder the user may write but not read cannot be opened to flush it.
    if (fd == -EACCES || fd == -EPERM)
        return Status::Ok();
    if (fd < 0)
        return StatusFromErrno(-fd);
    Status status = FlushResult(calls_.Flush(fd));
    calls_.Close(fd);
    // Unlike Flush, this hides NotSupported: a folder that cannot be flushed counts as done, while
    // real errors still come back.
    return status.fault() == Fault::NotSupported ? Status::Ok() : status;
}

Status PosixFileSystem::StartWriteback(FileHandle file, std::int64_t offset, std::int64_t length) {
    return FlushResult(calls_.StartWriteback(Descriptor(file), offset, length));
}

Status PosixFileSystem::WaitWriteback(FileHandle file, std::int64_t offset, std::int64_t length) {
    return FlushResult(calls_.WaitWriteback(Descriptor(file), offset, length));
}

Status PosixFileSystem::FileStat(FileHandle file, FileInfo* info) {
    PosixStat st;
    const int r = calls_.FileStat(Descriptor(file), &st);
    if (r == 0)
        *info = ToFileInfo(st);
    return FromResult(r);
}

Status PosixFileSystem::PathStat(const std::string& path, FileInfo* info, bool followLinks) {
    if (HasNul(path))
        return Status::FromFault(Fault::NotFound);
    PosixStat st;
    // With followLinks the details are the target's, but hidden still goes by the last name in
    // path, the link's own.
    const int r = calls_.PathStat(path, &st, followLinks);
    if (r == 0)
        *info = ToFileInfo(st, NameOf(path));
    return FromResult(r);
}

Status PosixFileSystem::FreeSpace(const std::string& folder, std::uint64_t* bytes) {
    return FromResult(calls_.FreeSpace(folder, bytes));
}

Status PosixFileSystem::Remove(const std::string& path) {
    // There is no NUL check here: PosixCalls itself answers -ENOENT for such a path.
    return FromResult(calls_.Unlink(path));
}

Status PosixFileSystem::ReadLink(const std::string& path, std::string* target) {
    return FromResult(calls_.ReadLink(path, target));
}

Status PosixFileSystem::ListFolder(const std::string& folder, std::vector<std::string>* names) {
    return FromResult(calls_.ListFolder(folder, names));
}

void PosixFileSystem::WillRead(FileHandle file, std::int64_t offset, std::int64_t length) {
    calls_.WillRead(Descriptor(file), offset, length);
}

void PosixFileSystem::WontNeed(FileHandle file, std::int64_t offset, std::int64_t length) {
    calls_.DropCached(Descriptor(file), offset, length);
}

bool PosixFileSystem::Reserve(FileHandle file, std::int64_t offset, std::int64_t length) {
    // True means only that the layer answered 0. The default PosixCalls::Reserve does so without
    // setting anything aside, so a later write can still run out of room.
    return calls_.Reserve(Descriptor(file), offset, length) == 0;
}

void PosixFileSystem::ReleaseReserve(FileHandle file) {
    calls_.ReleaseReserve(Descriptor(file));
}

FileSystem& SystemFileSystem() {
    // Built on the first call, which C++ makes safe between threads. Every caller gets this one
    // object and so shares its table of pending replacements.
    static PosixFileSystem system;
    return system;
}

}  // namespace fettafile
