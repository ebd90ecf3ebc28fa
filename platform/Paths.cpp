#include "platform/Paths.h"

namespace fettafile {

namespace {

// A path that does not count from the current folder: "/..." (and on
// Windows "\\...", "C:\\..." or "C:/...").
bool IsAbsolute(const std::string& path) {
    if (!path.empty() && IsPathSeparator(path.front()))
        return true;
#ifdef _WIN32
    return path.size() > 2 && path[1] == ':' && IsPathSeparator(path[2]);
#else
    return false;
#endif
}

}  // namespace

std::string NameOf(const std::string& path) {
    auto slash = path.find_last_of(kPathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return path.substr(0, 1);
#ifdef _WIN32
    // A drive's root keeps its separator: "C:\\".
    if (slash == 2 && path[1] == ':')
        return path.substr(0, 3);
#endif
    return path.substr(0, slash);
}

Status Describe(FileSystem& fs, const std::string& path, FileInfo* info, bool followLinks) {
    return fs.PathStat(path, info, followLinks);
}

std::string ResolveLinks(FileSystem& fs, const std::string& path) {
    std::string current = path;
    // The system gives up after 40 links; so do we, and let the open report it.
    for (int hops = 0; hops < 40; ++hops) {
        FileInfo info;
        if (!fs.PathStat(current, &info, false) || !info.IsSymlink())
            return current;
        std::string target;
        if (!fs.ReadLink(current, &target) || target.empty())
            return current;
        current = IsAbsolute(target) ? target : FolderOf(current) + "/" + target;
    }
    return path;
}

bool IsFile(FileSystem& fs, const std::string& path, const FileInfo& info) {
    FileInfo other;
    return fs.PathStat(path, &other, true) && other.id == info.id;
}

Status FreeRoom(FileSystem& fs, const std::string& folder, std::uint64_t* bytes) {
    return fs.FreeSpace(folder, bytes);
}

}  // namespace fettafile
