#pragma once

// Shared by the reliability tests: parts written by hand, and a picture of a
// folder to show that nothing but the expected files changed.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/PartFormat.h"
#include "tests/support/TempDir.h"

namespace fettafile::testing {

// The part files of `data` cut into payloads of partBytes, as the splitter
// writes them (no header-only part), under stem; returns the count.
inline int WriteParts(const std::string& stem, const std::string& data, std::size_t partBytes,
                      const std::string& tail) {
    int count = static_cast<int>(data.size() / partBytes) + 1;
    for (int i = 0; i < count; ++i) {
        std::string payload =
            i * partBytes < data.size() ? data.substr(i * partBytes, partBytes) : std::string();
        WriteFile(PartPath(stem, i), PartHeader::Make(i, count, tail).Bytes() + payload);
    }
    return count;
}

// Every entry of a folder (not recursive): its content, or what it is.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename();
        std::error_code ec;
        if (entry.is_symlink(ec)) {
            entries[name] = "link:" + std::filesystem::read_symlink(entry.path(), ec).string();
        } else if (entry.is_directory(ec)) {
            entries[name] = "folder";
        } else {
            struct stat st {};
            ::stat(entry.path().c_str(), &st);
            entries[name] = ReadFile(entry.path()) + "|mode:" + std::to_string(st.st_mode & 07777);
        }
    }
    return entries;
}

// The entries of `after` that differ from `before` or are new, and those gone.
inline std::string Changes(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
    std::string changes;
    for (auto& [name, content] : after) {
        auto it = before.find(name);
        if (it == before.end()) {
            changes += "new:" + name + " ";
        } else if (it->second != content) {
            changes += "changed:" + name + " ";
        }
    }
    for (auto& [name, content] : before) {
        if (!after.count(name))
            changes += "gone:" + name + " ";
    }
    return changes;
}

}  // namespace fettafile::testing
