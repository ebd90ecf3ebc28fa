#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace fettafile {

// A file the system has open for the program: a descriptor on POSIX, a
// HANDLE on Windows, held as a number. kNoFile is never a real one.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// How a file is opened.
enum class OpenMode {
    Read,           // an existing file, for reading; nothing is created
    WriteExisting,  // an existing file, for writing, its bytes as they are
    Write,          // for writing: created when missing, emptied when it exists
    CreateNew,      // for writing, a new file: Fault::Exists when the name is taken
    // An existing file written before, opened again only to wait for its
    // bytes and flush them: for writing where the user may, else with the
    // least the system asks for that (a file created read-only, under a
    // umask of 0222, is still its owner's to flush).
    Settle,
};

// Which file a name leads to. Two names with the same identity are the same
// file (a hard link, a symbolic link, another spelling): device and inode on
// POSIX, volume serial number and file index on Windows.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

enum class FileKind {
    Regular,
    Directory,
    Symlink,  // only when links are not followed
    Device,   // a character or block device: it takes and gives bytes like a file
    Other,    // a named pipe, a socket
};

struct FileInfo {
    FileId id;
    FileKind kind = FileKind::Other;
    std::int64_t size = 0;
    std::uint64_t links = 1;  // the names the file has
    // Hidden from a folder's listing: a name starting with "." on POSIX, the
    // hidden or system attribute on Windows.
    bool hidden = false;
    bool IsRegular() const { return kind == FileKind::Regular; }
    bool IsDirectory() const { return kind == FileKind::Directory; }
    bool IsSymlink() const { return kind == FileKind::Symlink; }
};

// The file port: every file operation of the program goes through it, in the
// program's own terms. Each system has one adapter (platform/posix,
// platform/win32) that maps the system's error codes to the program's error
// numbers, Italian descriptions and faults (Status) in one table; tests put a
// layer under it that fails chosen operations.
//
// Paths are UTF-8. A path holding a NUL names no file: Fault::NotFound, and
// the system is not asked.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Never waits for the other end of a named pipe or a device.
    virtual Status Open(const std::string& path, OpenMode mode, FileHandle* file) = 0;
    // *got < count only at the end of the file.
    virtual Status Read(FileHandle file, void* buffer, std::size_t count, std::size_t* got) = 0;
    // May write fewer bytes than count; the caller goes on with the rest.
    virtual Status Write(FileHandle file, const void* buffer, std::size_t count,
                         std::size_t* written) = 0;
    // Copy inside the system from in at *inOffset (advanced by the bytes
    // copied) to out's position; it may copy fewer than count bytes.
    // Fault::NotSupported means "not here, use Read/Write".
    virtual Status CopyRange(FileHandle in, std::int64_t* inOffset, FileHandle out,
                             std::size_t count, std::size_t* copied) {
        (void)in, (void)inOffset, (void)out, (void)count;
        *copied = 0;
        return Status::FromFault(Fault::NotSupported);
    }
    // Gives back what copies inside the system keep between calls.
    virtual void FinishCopies() {}
    // Moves the position of file to offset from its start.
    virtual Status Seek(FileHandle file, std::int64_t offset) = 0;
    virtual Status Close(FileHandle file) = 0;
    // Data and metadata reach the disk. Fault::NotSupported where the file
    // cannot be flushed (a pipe, a device, some network or FUSE mounts).
    virtual Status Flush(FileHandle file) = 0;
    // Makes the names in folder last: a file just created or renamed there
    // keeps its name after a crash. Where the system offers no such flush,
    // or the folder cannot be opened to flush it, it does nothing.
    virtual Status FlushFolder(const std::string& folder) {
        (void)folder;
        return Status::Ok();
    }
    // Writing to the disk in steps while a file is written, so that its
    // final Flush has little left to do. StartWriteback has the system begin
    // writing file's bytes in [offset, offset + length) to the disk and
    // returns without waiting; WaitWriteback returns once they are there
    // (their bytes only: the file's size and name need Flush). Length 0
    // runs to the end of the file.
    // Fault::NotSupported where the system or the file has no such steps.
    virtual Status StartWriteback(FileHandle file, std::int64_t offset, std::int64_t length) {
        (void)file, (void)offset, (void)length;
        return Status::FromFault(Fault::NotSupported);
    }
    virtual Status WaitWriteback(FileHandle file, std::int64_t offset, std::int64_t length) {
        (void)file, (void)offset, (void)length;
        return Status::FromFault(Fault::NotSupported);
    }
    virtual Status FileStat(FileHandle file, FileInfo* info) = 0;
    // FileStat without the identity (info->id stays zero): the kind, size,
    // links and visibility, for the many looks that need no more. Systems
    // where the identity costs a question to the volume answer it faster.
    virtual Status FileShape(FileHandle file, FileInfo* info) { return FileStat(file, info); }
    // followLinks false describes a symbolic link itself.
    virtual Status PathStat(const std::string& path, FileInfo* info, bool followLinks) = 0;
    // The room the user running the program may fill in folder (quotas and
    // the blocks kept for the system counted where they apply). UINT64_MAX
    // where the file system cannot promise an estimate.
    virtual Status FreeSpace(const std::string& folder, std::uint64_t* bytes) = 0;
    virtual Status Remove(const std::string& path) = 0;
    // The target of a symbolic link, as stored in it.
    virtual Status ReadLink(const std::string& path, std::string* target) = 0;
    // The names a folder holds, "." and ".." left out, in no set order.
    virtual Status ListFolder(const std::string& folder, std::vector<std::string>* names) = 0;

    // Replacing a file whole, or writing a new one that nobody sees half
    // written. CreateReplacement opens for writing a new, empty file in
    // target's folder that takes target's name only in PutInPlace: a file
    // without a name where the system has such files, a hidden name next to
    // target otherwise. Target may exist or not; it stays as it is until
    // PutInPlace.
    virtual Status CreateReplacement(const std::string& target, FileHandle* file) = 0;
    // Gives file what target has now, when it exists (owner, group,
    // permissions, extended attributes and ACLs on POSIX; attributes,
    // security and streams on Windows), flushes it, closes it and puts it in
    // target's place in one step, then makes the new name last. On failure
    // file is closed and gone, and target is as it was.
    virtual Status PutInPlace(FileHandle file, const std::string& target) = 0;
    // Closes a replacement that is not to be put in place; nothing of it
    // stays where the system allows it.
    virtual void DiscardReplacement(FileHandle file) = 0;

    // Hints: a layer or a system without them loses only speed.
    // File will be read in order from offset on, length bytes or more.
    virtual void WillRead(FileHandle file, std::int64_t offset, std::int64_t length) {
        (void)file, (void)offset, (void)length;
    }
    // File's bytes in [offset, offset + length) (length 0: to the end) are
    // on the disk and will not be read again soon: the system may drop them
    // from its cache rather than other programs' data.
    virtual void WontNeed(FileHandle file, std::int64_t offset, std::int64_t length) {
        (void)file, (void)offset, (void)length;
    }
    // Sets aside disk room for length bytes of file from offset on, its size
    // as it is; true when it did.
    virtual bool Reserve(FileHandle file, std::int64_t offset, std::int64_t length) {
        (void)file, (void)offset, (void)length;
        return false;
    }
    // Gives back the room Reserve set aside past the end of file's data.
    virtual void ReleaseReserve(FileHandle file) { (void)file; }
};

// The adapter of the system the program runs on.
FileSystem& SystemFileSystem();

}  // namespace fettafile
