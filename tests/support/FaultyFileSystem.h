#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/PosixCalls.h"
#include "platform/posix/PosixFileSystem.h"

namespace fettafile::testing {

// The kinds of system call the POSIX file adapter makes.
enum class FsOp {
    Open,
    Read,
    Write,
    CopyRange,
    Seek,
    Close,
    Flush,
    FileStat,
    PathStat,
    FreeSpace,
    Rename,
    Unlink,
    ChangeMode,
    ReadLink,
    ListFolder,
    OpenUnnamed,
    Link,
    ChangeOwner,
    ListAttributes,
    GetAttribute,
    SetAttribute,
    StartWriteback,
    WaitWriteback,
};
inline constexpr int kFsOpCount = 23;

// A set of operation kinds, as a bit mask.
using FsOps = unsigned;
constexpr FsOps Ops(FsOp op) {
    return 1u << static_cast<unsigned>(op);
}
template <typename... More>
constexpr FsOps Ops(FsOp op, More... more) {
    return Ops(op) | Ops(more...);
}
inline constexpr FsOps kAllOps = (1u << kFsOpCount) - 1;

const char* FsOpName(FsOp op);

// One operation as it reached the layer.
struct FsCall {
    FsOp op = FsOp::Open;
    int fd = -1;           // the descriptor it worked on, -1 for path operations
    std::string path;      // the path it named, or the path fd was opened with
    bool writing = false;  // the file was opened for writing (or is the copy's target)
    int flags = 0;         // an open's flags
};

// System calls that pass to other ones, chosen calls failing with a real
// error code, the way a failing disk, a full disk or a refusing kernel would.
// It counts the calls of every kind, so that a test can run an operation
// once without faults to learn how many calls it makes and then fail each of
// them in turn. Calls may come from several threads (the program flushes
// files on a thread of its own); the faults and hooks see them one at a time.
class FaultyCalls : public PosixCalls {
public:
    explicit FaultyCalls(PosixCalls& inner = SystemPosixCalls()) : inner_(inner) {}
    FaultyCalls(const FaultyCalls&) = delete;
    FaultyCalls& operator=(const FaultyCalls&) = delete;

    // Makes the n-th call (counted from 1) among the kinds in `ops` fail with
    // `error` (a positive errno). Counting starts again from here; n = 0
    // removes the fault. A failing Close still closes the descriptor, as the
    // system does.
    void FailNth(FsOps ops, long n, int error);
    // Makes every call of the kinds in `ops` fail with `error`, from now on.
    void FailAlways(FsOps ops, int error);
    void ClearFaults();

    // Calls seen since the layer was made (or Reset), of the kinds in ops.
    long Calls(FsOps ops = kAllOps) const;
    const std::vector<FsCall>& Log() const { return log_; }
    void Reset();

    // Whether the fault of FailNth has been delivered, and to which call.
    bool Fired() const { return fired_; }
    const FsCall& FiredCall() const { return firedCall_; }

    // Runs before every call passes to the inner layer (not for a call that
    // is made to fail): lets a test change files under the program's feet.
    std::function<void(const FsCall&)> beforeCall;
    // Asked for every call: a positive errno makes that call fail with it.
    std::function<int(const FsCall&)> failWhen;

    int Open(const std::string& path, int flags, unsigned mode) override;
    int OpenUnnamed(const std::string& folder, unsigned mode) override;
    int Link(int fd, const std::string& path) override;
    std::int64_t Read(int fd, void* buffer, std::size_t count) override;
    std::int64_t Write(int fd, const void* buffer, std::size_t count) override;
    std::int64_t CopyRange(int inFd, std::int64_t* inOffset, int outFd, std::size_t count) override;
    void FinishCopies() override { inner_.FinishCopies(); }
    int Reserve(int fd, std::int64_t offset, std::int64_t length) override {
        return inner_.Reserve(fd, offset, length);
    }
    int ReleaseReserve(int fd) override { return inner_.ReleaseReserve(fd); }
    std::int64_t Seek(int fd, std::int64_t offset) override;
    int Close(int fd) override;
    int Flush(int fd) override;
    int StartWriteback(int fd, std::int64_t offset, std::int64_t length) override;
    int WaitWriteback(int fd, std::int64_t offset, std::int64_t length) override;
    int DropCached(int fd, std::int64_t offset, std::int64_t length) override {
        return inner_.DropCached(fd, offset, length);
    }
    int FileStat(int fd, PosixStat* info) override;
    int PathStat(const std::string& path, PosixStat* info, bool followLinks) override;
    int FreeSpace(const std::string& directory, std::uint64_t* bytes) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int ChangeMode(int fd, unsigned mode) override;
    int ChangeOwner(int fd, std::int64_t owner, std::int64_t group) override;
    int ListAttributes(const std::string& path, std::vector<std::string>* names) override;
    int GetAttribute(const std::string& path, const std::string& name, std::string* value) override;
    int SetAttribute(int fd, const std::string& name, const std::string& value) override;
    int ReadLink(const std::string& path, std::string* target) override;
    int ListFolder(const std::string& folder, std::vector<std::string>* names) override;

private:
    struct OpenFile {
        std::string path;
        bool writing = false;
    };
    FsCall Describe(FsOp op, int fd, const std::string& path = {}) const;
    // Records the call; returns the errno it must fail with, or 0.
    int Enter(const FsCall& call);

    PosixCalls& inner_;
    // Recursive: the hooks run under it and may ask for Calls or the log.
    mutable std::recursive_mutex mutex_;
    std::map<int, OpenFile> open_;
    std::vector<FsCall> log_;
    long calls_[kFsOpCount] = {};

    FsOps nthOps_ = 0;
    long nth_ = 0;
    long seen_ = 0;
    int nthError_ = 0;
    FsOps alwaysOps_ = 0;
    int alwaysError_ = 0;
    bool fired_ = false;
    FsCall firedCall_;
};

namespace detail {
struct FaultyCallsHolder {
    explicit FaultyCallsHolder(PosixCalls& inner) : calls(inner) {}
    FaultyCalls calls;
};
}  // namespace detail

// The program's file port (the POSIX adapter) over FaultyCalls: what tests
// hand the byte-file slots, the engine and the lookups. The faults are set
// and the calls counted as on FaultyCalls.
class FaultyFileSystem : private detail::FaultyCallsHolder, public PosixFileSystem {
public:
    explicit FaultyFileSystem(PosixCalls& inner = SystemPosixCalls())
        : FaultyCallsHolder(inner), PosixFileSystem(FaultyCallsHolder::calls) {}

    void FailNth(FsOps ops, long n, int error) { calls.FailNth(ops, n, error); }
    void FailAlways(FsOps ops, int error) { calls.FailAlways(ops, error); }
    void ClearFaults() { calls.ClearFaults(); }
    long Calls(FsOps ops = kAllOps) const { return calls.Calls(ops); }
    const std::vector<FsCall>& Log() const { return calls.Log(); }
    void Reset() { calls.Reset(); }
    bool Fired() const { return calls.Fired(); }
    const FsCall& FiredCall() const { return calls.FiredCall(); }
    std::function<void(const FsCall&)>& beforeCall = FaultyCallsHolder::calls.beforeCall;
    std::function<int(const FsCall&)>& failWhen = FaultyCallsHolder::calls.failWhen;
};

}  // namespace fettafile::testing
