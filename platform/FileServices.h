#pragma once

#include <cstdint>
#include <string>

#include "platform/Exists.h"
#include "platform/FileSlots.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"

namespace fettafile {

// What the split and join engine takes from the platform: the byte files in
// two slots (`files`), and the existence lookup and the other questions
// about paths, asked of the file system under the slots.
class FileServices {
public:
    explicit FileServices(FileSlots& files) : files(files) {}

    FileSlots& files;

    bool Exists(const std::string& path) { return ::fettafile::Exists(files.Fs(), path); }
    Status Describe(const std::string& path, FileInfo* info, bool followLinks) {
        return ::fettafile::Describe(files.Fs(), path, info, followLinks);
    }
    std::string ResolveLinks(const std::string& path) {
        return ::fettafile::ResolveLinks(files.Fs(), path);
    }
    bool IsFile(const std::string& path, const FileInfo& info) {
        return ::fettafile::IsFile(files.Fs(), path, info);
    }
    Status FreeRoom(const std::string& folder, std::uint64_t* bytes) {
        return ::fettafile::FreeRoom(files.Fs(), folder, bytes);
    }
};

}  // namespace fettafile
