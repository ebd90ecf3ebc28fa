#include "platform/Exists.h"

#include <fnmatch.h>

#include <vector>

namespace fettafile {

namespace {

bool IsHidden(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

bool IsOrdinaryFile(FileSystem& fs, const std::string& path) {
    FileInfo info;
    return fs.PathStat(path, &info, true) == 0 && info.IsRegular();
}

// Makes fnmatch treat "[" and "\" as plain characters: only "*" and "?" are
// wildcards in a file pattern.
std::string Pattern(const std::string& name) {
    std::string pattern;
    for (char c : name) {
        if (c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// True when folder holds an ordinary, not hidden file whose name matches
// pattern (every name when pattern is empty).
bool FolderHolds(FileSystem& fs, const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    if (fs.ListFolder(folder.empty() ? "." : folder, &names) < 0)
        return false;
    for (const std::string& name : names) {
        if (IsHidden(name))
            continue;
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
            continue;
        std::string full =
            folder.empty() ? name : (folder.back() == '/' ? folder : folder + "/") + name;
        if (IsOrdinaryFile(fs, full))
            return true;
    }
    return false;
}

}  // namespace

bool Exists(FileSystem& fs, const std::string& path) {
    // A NUL ends the path for the system, which would look up another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (path.back() == '/')
        return FolderHolds(fs, path, {});
    auto slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find_first_of("*?") != std::string::npos)
        return FolderHolds(fs, folder, Pattern(name));
    if (IsHidden(name))
        return false;
    return IsOrdinaryFile(fs, path);
}

}  // namespace fettafile
