/*
 * Each call is described as an FsCall, passed through Enter, and then either answered with a
 * negative errno or forwarded to inner_. Enter does the counting and logging, and picks between
 * the armed faults and the hooks. Open and OpenUnnamed record each new descriptor in open_, Close
 * erases it, and Describe looks it up in between, so a call that carries only a number can still
 * be reported with its path. Faults, counters, log and table share one mutex, which most methods
 * release before the inner call.
 */
#include "tests/support/FaultyFileSystem.h"

#include <fcntl.h>

namespace fettafile::testing {

// The two writeback kinds, which the names tell apart by their argument, are separate so that each
// can be made to fail alone. A value outside the enum falls through to "?".
const char* FsOpName(FsOp op) {
    switch (op) {
        case FsOp::Open:
            return "open";
        case FsOp::Read:
            return "read";
        case FsOp::Write:
            return "write";
        case FsOp::CopyRange:
            return "copy_file_range";
        case FsOp::Seek:
            return "lseek";
        case FsOp::Close:
            return "close";
        case FsOp::Flush:
            return "fsync";
        case FsOp::FileStat:
            return "fstat";
        case FsOp::PathStat:
            return "stat";
        case FsOp::FreeSpace:
            return "statvfs";
        case FsOp::Rename:
            return "rename";
        case FsOp::Unlink:
            return "unlink";
        case FsOp::ChangeMode:
            return "fchmod";
        case FsOp::ReadLink:
            return "readlink";
        case FsOp::ListFolder:
            return "readdir";
        case FsOp::OpenUnnamed:
            return "open(O_TMPFILE)";
        case FsOp::Link:
            return "linkat";
        case FsOp::ChangeOwner:
            return "fchown";
        case FsOp::ListAttributes:
            return "listxattr";
        case FsOp::GetAttribute:
            return "getxattr";
        case FsOp::SetAttribute:
            return "fsetxattr";
        case FsOp::StartWriteback:
            return "sync_file_range(WRITE)";
        case FsOp::WaitWriteback:
            return "sync_file_range(WAIT)";
    }
    return "?";
}

// Counts only calls of the kinds in ops, from this moment: with Ops(FsOp::Write) and n = 3, two
// writes pass, the third fails and the fourth passes again. An earlier n-th fault is replaced,
// while the totals that Calls reports are left alone.
void FaultyCalls::FailNth(FsOps ops, long n, int error) {
    std::lock_guard lock(mutex_);
    // An empty mask matches no call, so n = 0 or less disarms the fault.
    nthOps_ = n > 0 ? ops : 0;
    nth_ = n;
    seen_ = 0;
    nthError_ = error;
    fired_ = false;
}

void FaultyCalls::FailAlways(FsOps ops, int error) {
    std::lock_guard lock(mutex_);
    alwaysOps_ = ops;
    alwaysError_ = error;
}

// The hooks beforeCall and failWhen stay set, and so do the log and the totals; Fired goes back to
// false.
void FaultyCalls::ClearFaults() {
    FailNth(0, 0, 0);
    FailAlways(0, 0);
}

long FaultyCalls::Calls(FsOps ops) const {
    std::lock_guard lock(mutex_);
    long total = 0;
    for (int i = 0; i < kFsOpCount; ++i) {
        // Bit i belongs to the kind whose enum value is i, as in Ops: a mask of 3 adds up Open (0)
        // and Read (1).
        if (ops & (1u << i))
            total += calls_[i];
    }
    return total;
}

// Armed faults stay armed, and the n-th one starts counting again from 1. open_ is kept too,
// because its descriptors are still open and later calls need their paths.
void FaultyCalls::Reset() {
    std::lock_guard lock(mutex_);
    log_.clear();
    for (long& c : calls_)
        c = 0;
    seen_ = 0;
    fired_ = false;
}

// A path given by the caller wins over the one in the table. A descriptor that open_ doesn't hold
// gives an empty path and writing false.
FsCall FaultyCalls::Describe(FsOp op, int fd, const std::string& path) const {
    std::lock_guard lock(mutex_);
    FsCall call{op, fd, path, false};
    auto it = open_.find(fd);
    if (fd >= 0 && it != open_.end()) {
        if (call.path.empty())
            call.path = it->second.path;
        call.writing = it->second.writing;
    }
    return call;
}

// The order decides which error is delivered: the n-th fault, then the lasting one, then failWhen.
// The call is counted and logged before any of them, so failed calls show up in Calls and Log as
// well.
int FaultyCalls::Enter(const FsCall& call) {
    std::lock_guard lock(mutex_);
    unsigned bit = Ops(call.op);
    ++calls_[static_cast<int>(call.op)];
    log_.push_back(call);
    if (nthOps_ & bit) {
        // seen_ keeps growing past nth_, so the fault is delivered once and later calls pass this
        // test.
        if (++seen_ == nth_) {
            fired_ = true;
            firedCall_ = call;
            return nthError_;
        }
    }
    if (alwaysOps_ & bit)
        return alwaysError_;
    // Both hooks run with the mutex held: other threads' calls wait for them, and a hook that
    // makes a call through this object enters here again on the same thread.
    if (failWhen) {
        if (int error = failWhen(call))
            return error;
    }
    if (beforeCall)
        beforeCall(call);
    return 0;
}

int FaultyCalls::Open(const std::string& path, int flags, unsigned mode) {
    // The access mode is a field of its own within the flags, so it is masked out before the
    // comparison: O_RDWR | O_CREAT counts as writing, O_RDONLY | O_CLOEXEC doesn't.
    FsCall call{FsOp::Open, -1, path, (flags & O_ACCMODE) != O_RDONLY, flags};
    if (int e = Enter(call))
        return -e;
    // Opening and recording happen under one lock, paired with Close, so that a reused number
    // can't have its new entry erased by the close of the old file.
    std::lock_guard lock(mutex_);
    int fd = inner_.Open(path, flags, mode);
    if (fd >= 0)
        open_[fd] = {path, call.writing};
    return fd;
}

int FaultyCalls::OpenUnnamed(const std::string& folder, unsigned mode) {
    FsCall call{FsOp::OpenUnnamed, -1, folder, true};
    if (int e = Enter(call))
        return -e;
    std::lock_guard lock(mutex_);
    int fd = inner_.OpenUnnamed(folder, mode);
    // There is no file name yet, so the folder stands in for it. Link doesn't change this entry:
    // later calls on the descriptor still report the folder.
    if (fd >= 0)
        open_[fd] = {folder, true};
    return fd;
}

int FaultyCalls::Link(int fd, const std::string& path) {
    // The descriptor supplies the writing flag; the path reported is the new name, not the one in
    // the table.
    FsCall call = Describe(FsOp::Link, fd);
    call.path = path;
    if (int e = Enter(call))
        return -e;
    return inner_.Link(fd, path);
}

std::int64_t FaultyCalls::Read(int fd, void* buffer, std::size_t count) {
    if (int e = Enter(Describe(FsOp::Read, fd)))
        return -e;
    return inner_.Read(fd, buffer, count);
}

std::int64_t FaultyCalls::Write(int fd, const void* buffer, std::size_t count) {
    if (int e = Enter(Describe(FsOp::Write, fd)))
        return -e;
    return inner_.Write(fd, buffer, count);
}

std::int64_t FaultyCalls::CopyRange(int inFd, std::int64_t* inOffset, int outFd,
                                    std::size_t count) {
    // Only the target is described, so a hook that filters by path sees the file written to and
    // not the source.
    FsCall call = Describe(FsOp::CopyRange, outFd);
    if (int e = Enter(call))
        return -e;
    return inner_.CopyRange(inFd, inOffset, outFd, count);
}

std::int64_t FaultyCalls::Seek(int fd, std::int64_t offset) {
    if (int e = Enter(Describe(FsOp::Seek, fd)))
        return -e;
    return inner_.Seek(fd, offset);
}

int FaultyCalls::Close(int fd) {
    // Described before the entry goes, or the log would have no path for the close.
    FsCall call = Describe(FsOp::Close, fd);
    int e = Enter(call);
    // The descriptor is released whatever close answers; under the lock, so
    // that no other thread's open takes its number in between.
    std::lock_guard lock(mutex_);
    int r = inner_.Close(fd);
    open_.erase(fd);
    // An injected error hides the inner answer, though the inner close has already run.
    return e ? -e : r;
}

int FaultyCalls::Flush(int fd) {
    if (int e = Enter(Describe(FsOp::Flush, fd)))
        return -e;
    return inner_.Flush(fd);
}

int FaultyCalls::StartWriteback(int fd, std::int64_t offset, std::int64_t length) {
    if (int e = Enter(Describe(FsOp::StartWriteback, fd)))
        return -e;
    return inner_.StartWriteback(fd, offset, length);
}

int FaultyCalls::WaitWriteback(int fd, std::int64_t offset, std::int64_t length) {
    if (int e = Enter(Describe(FsOp::WaitWriteback, fd)))
        return -e;
    return inner_.WaitWriteback(fd, offset, length);
}

int FaultyCalls::FileStat(int fd, PosixStat* info) {
    if (int e = Enter(Describe(FsOp::FileStat, fd)))
        return -e;
    return inner_.FileStat(fd, info);
}

int FaultyCalls::PathStat(const std::string& path, PosixStat* info, bool followLinks) {
    // followLinks isn't part of the record: calls that follow links and calls that don't count as
    // the same kind.
    if (int e = Enter(Describe(FsOp::PathStat, -1, path)))
        return -e;
    return inner_.PathStat(path, info, followLinks);
}

int FaultyCalls::FreeSpace(const std::string& directory, std::uint64_t* bytes) {
    if (int e = Enter(Describe(FsOp::FreeSpace, -1, directory)))
        return -e;
    return inner_.FreeSpace(directory, bytes);
}

int FaultyCalls::Rename(const std::string& from, const std::string& to) {
    // The record carries the destination, so a fault chosen by path must match the new name.
    FsCall call{FsOp::Rename, -1, to, true};
    if (int e = Enter(call))
        return -e;
    (void)from;
    return inner_.Rename(from, to);
}

int FaultyCalls::Unlink(const std::string& path) {
    // Built by hand because Describe, given no descriptor, would leave writing false.
    if (int e = Enter(FsCall{FsOp::Unlink, -1, path, true}))
        return -e;
    return inner_.Unlink(path);
}

int FaultyCalls::ChangeMode(int fd, unsigned mode) {
    if (int e = Enter(Describe(FsOp::ChangeMode, fd)))
        return -e;
    return inner_.ChangeMode(fd, mode);
}

int FaultyCalls::ChangeOwner(int fd, std::int64_t owner, std::int64_t group) {
    if (int e = Enter(Describe(FsOp::ChangeOwner, fd)))
        return -e;
    return inner_.ChangeOwner(fd, owner, group);
}

int FaultyCalls::ListAttributes(const std::string& path, std::vector<std::string>* names) {
    if (int e = Enter(Describe(FsOp::ListAttributes, -1, path)))
        return -e;
    return inner_.ListAttributes(path, names);
}

int FaultyCalls::GetAttribute(const std::string& path, const std::string& name,
                              std::string* value) {
    // The attribute's name isn't recorded; a hook can choose by file only.
    if (int e = Enter(Describe(FsOp::GetAttribute, -1, path)))
        return -e;
    return inner_.GetAttribute(path, name, value);
}

int FaultyCalls::SetAttribute(int fd, const std::string& name, const std::string& value) {
    if (int e = Enter(Describe(FsOp::SetAttribute, fd)))
        return -e;
    return inner_.SetAttribute(fd, name, value);
}

int FaultyCalls::ReadLink(const std::string& path, std::string* target) {
    if (int e = Enter(Describe(FsOp::ReadLink, -1, path)))
        return -e;
    return inner_.ReadLink(path, target);
}

int FaultyCalls::ListFolder(const std::string& folder, std::vector<std::string>* names) {
    if (int e = Enter(Describe(FsOp::ListFolder, -1, folder)))
        return -e;
    return inner_.ListFolder(folder, names);
}

}  // namespace fettafile::testing
