#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/FileSystem.h"

namespace fettafile {

// The file port on Windows: the wide-character calls, every path turned into
// its \\?\ form first (platform/win32/WideText.h), so that names outside the
// code page, UNC paths, forward slashes and paths past 260 characters all
// open, and device names are refused before anything is written. Errors go
// through the one table of platform/win32/Win32Errors.h.
//
// A replacement is a hidden file next to its target, marked to be deleted
// when its last handle closes: a program killed while it writes one leaves
// nothing of it. PutInPlace lifts the mark, closes it and puts it in place
// with ReplaceFileW, which keeps the old file's attributes, security and
// named streams; over no file, with MoveFileExW. In the moment between the
// two a kill leaves the complete hidden file next to the intact old one.
//
// Flushing: FlushFileBuffers is all the system offers a program, for one
// file whole (on NTFS the file's name and size go with it, in the volume's
// journal); there is no writeback step and no flush of a folder, so those
// keep the port's defaults, and FileSlots flushes each file whole instead.
class Win32FileSystem : public FileSystem {
public:
    Status Open(const std::string& path, OpenMode mode, FileHandle* file) override;
    Status Read(FileHandle file, void* buffer, std::size_t count, std::size_t* got) override;
    Status Write(FileHandle file, const void* buffer, std::size_t count,
                 std::size_t* written) override;
    Status Seek(FileHandle file, std::int64_t offset) override;
    Status Close(FileHandle file) override;
    Status Flush(FileHandle file) override;
    Status FileStat(FileHandle file, FileInfo* info) override;
    Status FileShape(FileHandle file, FileInfo* info) override;
    Status PathStat(const std::string& path, FileInfo* info, bool followLinks) override;
    Status FreeSpace(const std::string& folder, std::uint64_t* bytes) override;
    Status Remove(const std::string& path) override;
    Status ReadLink(const std::string& path, std::string* target) override;
    Status ListFolder(const std::string& folder, std::vector<std::string>* names) override;
    Status CreateReplacement(const std::string& target, FileHandle* file) override;
    Status PutInPlace(FileHandle file, const std::string& target) override;
    void DiscardReplacement(FileHandle file) override;

private:
    // The hidden names of the replacements open now, by handle.
    std::mutex mutex_;
    std::map<FileHandle, std::wstring> replacements_;
};

}  // namespace fettafile
