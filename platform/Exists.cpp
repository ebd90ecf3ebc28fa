#include "platform/Exists.h"

#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/Text.h"

namespace fettafile {

namespace {

// A regular file (links followed) that is not hidden.
bool IsOrdinaryFile(FileSystem& fs, const std::string& path) {
    FileInfo info;
    return fs.PathStat(path, &info, true) && info.IsRegular() && !info.hidden;
}

// A file pattern's match: "*" stands for any run of characters and "?" for
// one character, every other character for itself. By hand rather than
// fnmatch, whose "?" takes one byte or one character depending on the C
// library's locale; here it is one UTF-8 character everywhere.
bool Matches(std::string_view pattern, std::string_view name) {
    auto charAt = [&name](std::size_t i) { return FirstCharacters(name.substr(i), 1).size(); };
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += charAt(n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // Let the last "*" take one more character, and try again after it.
            p = star + 1;
            resume += charAt(resume);
            n = resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// True when folder holds an ordinary, not hidden file whose name matches
// pattern (every name when pattern is empty).
bool FolderHolds(FileSystem& fs, const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    if (!fs.ListFolder(folder.empty() ? "." : folder, &names))
        return false;
    for (const std::string& name : names) {
        if (!pattern.empty() && !Matches(pattern, name))
            continue;
        std::string full =
            folder.empty() ? name : (IsPathSeparator(folder.back()) ? folder : folder + "/") + name;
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
    if (IsPathSeparator(path.back()))
        return FolderHolds(fs, path, {});
    auto slash = path.find_last_of(kPathSeparators);
    std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find_first_of("*?") != std::string::npos)
        return FolderHolds(fs, folder, name);
    return IsOrdinaryFile(fs, path);
}

}  // namespace fettafile
