#pragma once

#include <map>
#include <string>

#include "platform/FileSystem.h"
#include "platform/posix/PosixCalls.h"

namespace fettafile {

// The file port on a POSIX system, over its system calls: open modes become
// open flags, errno values the program's errors (ErrnoTable), device and
// inode the file's identity. A file that replaces another is made without a
// name (O_TMPFILE) where the file system allows it, under a hidden name next
// to the old one otherwise; it takes the old file's owner, group, extended
// attributes, ACLs and permission bits as far as the user may set them
// (PosixReplacement.cpp).
class PosixFileSystem : public FileSystem {
public:
    explicit PosixFileSystem(PosixCalls& calls = SystemPosixCalls()) : calls_(calls) {}

    Status Open(const std::string& path, OpenMode mode, FileHandle* file) override;
    Status Read(FileHandle file, void* buffer, std::size_t count, std::size_t* got) override;
    Status Write(FileHandle file, const void* buffer, std::size_t count,
                 std::size_t* written) override;
    Status CopyRange(FileHandle in, std::int64_t* inOffset, FileHandle out, std::size_t count,
                     std::size_t* copied) override;
    void FinishCopies() override;
    Status Seek(FileHandle file, std::int64_t offset) override;
    Status Close(FileHandle file) override;
    Status Flush(FileHandle file) override;
    Status FlushFolder(const std::string& folder) override;
    Status StartWriteback(FileHandle file, std::int64_t offset, std::int64_t length) override;
    Status WaitWriteback(FileHandle file, std::int64_t offset, std::int64_t length) override;
    Status FileStat(FileHandle file, FileInfo* info) override;
    Status PathStat(const std::string& path, FileInfo* info, bool followLinks) override;
    Status FreeSpace(const std::string& folder, std::uint64_t* bytes) override;
    Status Remove(const std::string& path) override;
    Status ReadLink(const std::string& path, std::string* target) override;
    Status ListFolder(const std::string& folder, std::vector<std::string>* names) override;

    Status CreateReplacement(const std::string& target, FileHandle* file) override;
    Status PutInPlace(FileHandle file, const std::string& target) override;
    void DiscardReplacement(FileHandle file) override;

    void WillRead(FileHandle file, std::int64_t offset, std::int64_t length) override;
    void WontNeed(FileHandle file, std::int64_t offset, std::int64_t length) override;
    bool Reserve(FileHandle file, std::int64_t offset, std::int64_t length) override;
    void ReleaseReserve(FileHandle file) override;

    PosixCalls& Calls() { return calls_; }

private:
    // Takes fd as a replacement of target, named `temporary` ("" for a file
    // without a name), once it proves to be a regular file.
    Status Adopt(int fd, const std::string& temporary, FileHandle* file);
    // Flushes target's folder once a replacement has taken target's name.
    void KeepName(const std::string& target);

    PosixCalls& calls_;
    // The replacements made and not yet put in place or discarded, with
    // their hidden names ("" while a file has none).
    std::map<FileHandle, std::string> replacements_;
};

// The error of an open of path that failed with errno `code`: a missing file
// in a missing folder is "path not found", a name the file system refuses is
// a bad file name.
Status PosixOpenError(PosixCalls& calls, int code, const std::string& path);

// A flush's answers that mean the file (a pipe, a device, a file of some
// network or FUSE mounts) cannot be flushed, rather than that its bytes did
// not reach the disk.
bool IsRefusedFlush(int result);

// FileInfo from what stat told; `name` is the file's name when it is known.
FileInfo ToFileInfo(const PosixStat& st, const std::string& name = {});

}  // namespace fettafile
