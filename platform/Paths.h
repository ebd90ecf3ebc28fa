#pragma once

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Status.h"

namespace fettafile {

// True for a character that separates a path's components on this system:
// '/', and on Windows '\\' as well.
constexpr bool IsPathSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// The separators IsPathSeparator knows, for find_last_of and its kin.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The last component of a path.
std::string NameOf(const std::string& path);

// The folder a path lies in ("." for a bare name, "/" for the root's files).
std::string FolderOf(const std::string& path);

// Describes the file a path names; followLinks false describes a symbolic
// link itself.
Status Describe(FileSystem& fs, const std::string& path, FileInfo* info, bool followLinks);

// The path a chain of symbolic links ends at: path itself when it is not a
// link or cannot be examined; the last link's target when it dangles.
std::string ResolveLinks(FileSystem& fs, const std::string& path);

// True when path names the file described by info (links followed).
bool IsFile(FileSystem& fs, const std::string& path, const FileInfo& info);

// The room, in bytes, the user running the program may still fill in folder.
Status FreeRoom(FileSystem& fs, const std::string& folder, std::uint64_t* bytes);

}  // namespace fettafile
