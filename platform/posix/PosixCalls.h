#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fettafile {

// What stat tells of a file.
struct PosixStat {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    unsigned mode = 0;  // st_mode: type and permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t links = 0;  // the names the file has
    bool IsRegular() const;
    bool IsDirectory() const;
    bool IsSymlink() const;
};

// The system calls behind the POSIX file adapter (PosixFileSystem). The
// adapter goes through this interface so that tests can put a layer under it
// that fails chosen calls with real error codes.
//
// Every call returns a non-negative value on success (a descriptor, a byte
// count or 0) and the negated errno on failure. A path holding a NUL names
// no file: -ENOENT, and the system is not asked.
class PosixCalls {
public:
    virtual ~PosixCalls() = default;

    // Never waits for the other end of a named pipe (O_NONBLOCK is added).
    virtual int Open(const std::string& path, int flags, unsigned mode) = 0;
    // A new file without a name in folder, open for writing (O_TMPFILE):
    // it vanishes when closed unless Link gives it one. -EOPNOTSUPP, -EISDIR
    // or -EINVAL: the file system (or the kernel) has no such files.
    virtual int OpenUnnamed(const std::string& folder, unsigned mode) = 0;
    // Gives the open file fd the name path, which must not exist yet.
    virtual int Link(int fd, const std::string& path) = 0;
    virtual std::int64_t Read(int fd, void* buffer, std::size_t count) = 0;
    virtual std::int64_t Write(int fd, const void* buffer, std::size_t count) = 0;
    // In-kernel copy from inFd at *inOffset (advanced by the bytes copied)
    // to outFd's position; it may copy fewer than count bytes. -EXDEV,
    // -EINVAL, -ENOSYS, -EOPNOTSUPP mean "not here, use Read/Write".
    virtual std::int64_t CopyRange(int inFd, std::int64_t* inOffset, int outFd,
                                   std::size_t count) = 0;
    // Gives back what in-kernel copies keep from one call to the next (a
    // pipe); the next copy makes it again.
    virtual void FinishCopies() {}
    // Moves the position of fd (SEEK_SET semantics); returns the new position.
    virtual std::int64_t Seek(int fd, std::int64_t offset) = 0;
    virtual int Close(int fd) = 0;
    virtual int Flush(int fd) = 0;  // data and metadata reach the disk
    // Starts writing fd's bytes in [offset, offset + length) to the disk and
    // returns without waiting (sync_file_range). -EINVAL, -ESPIPE: not for
    // this file.
    virtual int StartWriteback(int fd, std::int64_t offset, std::int64_t length) {
        (void)fd, (void)offset, (void)length;
        return -ENOSYS;
    }
    // Writes fd's bytes in [offset, offset + length) to the disk and waits
    // until they are there, with those already on their way.
    virtual int WaitWriteback(int fd, std::int64_t offset, std::int64_t length) {
        (void)fd, (void)offset, (void)length;
        return -ENOSYS;
    }
    virtual int FileStat(int fd, PosixStat* info) = 0;
    // followLinks false describes a symbolic link itself.
    virtual int PathStat(const std::string& path, PosixStat* info, bool followLinks) = 0;
    // The room the user running the program may fill in directory: the
    // blocks the file system keeps for root (or its reserved user and group)
    // count when the program may use them. UINT64_MAX where the file system
    // cannot promise an estimate (compressing or copy-on-write ones).
    virtual int FreeSpace(const std::string& directory, std::uint64_t* bytes) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Unlink(const std::string& path) = 0;
    virtual int ChangeMode(int fd, unsigned mode) = 0;
    // Sets the owner and the group of fd; -1 leaves one as it is.
    virtual int ChangeOwner(int fd, std::int64_t owner, std::int64_t group) = 0;
    // The names of the extended attributes of path (ACLs among them).
    virtual int ListAttributes(const std::string& path, std::vector<std::string>* names) = 0;
    virtual int GetAttribute(const std::string& path, const std::string& name,
                             std::string* value) = 0;
    virtual int SetAttribute(int fd, const std::string& name, const std::string& value) = 0;
    // The target of a symbolic link, as stored in it.
    virtual int ReadLink(const std::string& path, std::string* target) = 0;
    // The names a folder holds, "." and ".." left out, in no set order.
    virtual int ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;
    // Sets aside disk room for length bytes of fd from offset on, leaving its
    // size as it is, so that writing there allocates nothing more. A hint:
    // a layer or file system without it loses only speed.
    virtual int Reserve(int fd, std::int64_t offset, std::int64_t length) {
        (void)fd, (void)offset, (void)length;
        return 0;
    }
    // Gives back the room Reserve set aside past the end of fd's data.
    virtual int ReleaseReserve(int fd) {
        (void)fd;
        return 0;
    }
    // A hint that fd will be read in order from offset on, length bytes or
    // more, so the system can read ahead in large requests. Changes nothing
    // in the file; a layer that does not pass it on loses only speed.
    virtual int WillRead(int fd, std::int64_t offset, std::int64_t length) {
        (void)fd, (void)offset, (void)length;
        return 0;
    }
    // A hint that fd's bytes in [offset, offset + length) (length 0: to the
    // end) will not be read again soon: clean pages among them leave the
    // cache. Changes nothing in the file.
    virtual int DropCached(int fd, std::int64_t offset, std::int64_t length) {
        (void)fd, (void)offset, (void)length;
        return 0;
    }
};

// The operating system itself.
class RealPosixCalls : public PosixCalls {
public:
    int Open(const std::string& path, int flags, unsigned mode) override;
    int OpenUnnamed(const std::string& folder, unsigned mode) override;
    int Link(int fd, const std::string& path) override;
    std::int64_t Read(int fd, void* buffer, std::size_t count) override;
    std::int64_t Write(int fd, const void* buffer, std::size_t count) override;
    std::int64_t CopyRange(int inFd, std::int64_t* inOffset, int outFd, std::size_t count) override;
    void FinishCopies() override;
    std::int64_t Seek(int fd, std::int64_t offset) override;
    int Close(int fd) override;
    int Flush(int fd) override;
    int StartWriteback(int fd, std::int64_t offset, std::int64_t length) override;
    int WaitWriteback(int fd, std::int64_t offset, std::int64_t length) override;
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
    int WillRead(int fd, std::int64_t offset, std::int64_t length) override;
    int DropCached(int fd, std::int64_t offset, std::int64_t length) override;
    int Reserve(int fd, std::int64_t offset, std::int64_t length) override;
    int ReleaseReserve(int fd) override;
};

RealPosixCalls& SystemPosixCalls();

}  // namespace fettafile
