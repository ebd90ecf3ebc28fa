#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Exists.h"
#include "platform/FileSlots.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/UserInterface.h"

namespace fettafile {

// What the split and join engine, and the windows, take from the platform,
// in one place: the user-interface port (message boxes, the caption), byte
// files in two slots, the existence lookup and the other questions about
// paths, the last three over one FileSystem.
class UiServices : public FileSlots {
public:
    explicit UiServices(UserInterface& user, FileSystem& fs = SystemFileSystem())
        : FileSlots(fs), user_(user) {}

    int MessageBox(const std::string& prompt, int style,
                   const std::optional<std::string>& title = std::nullopt) {
        return user_.MessageBox(prompt, style, title);
    }
    void SetCaption(const std::string& text) { user_.SetCaption(text); }
    void Refresh() { user_.Refresh(); }
    void Progress(std::int64_t done, std::int64_t total) { user_.Progress(done, total); }
    void Writing(const std::string& path, bool replaces) { user_.Writing(path, replaces); }
    int ErrorBox(const std::string& prompt, const std::string& title, const std::string& about) {
        return user_.ErrorBox(prompt, title, about);
    }

    bool Exists(const std::string& path) { return ::fettafile::Exists(Fs(), path); }

    Status Describe(const std::string& path, FileInfo* info, bool followLinks) {
        return ::fettafile::Describe(Fs(), path, info, followLinks);
    }
    std::string ResolveLinks(const std::string& path) {
        return ::fettafile::ResolveLinks(Fs(), path);
    }
    bool IsFile(const std::string& path, const FileInfo& info) {
        return ::fettafile::IsFile(Fs(), path, info);
    }
    Status FreeRoom(const std::string& folder, std::uint64_t* bytes) {
        return ::fettafile::FreeRoom(Fs(), folder, bytes);
    }

private:
    UserInterface& user_;
};

}  // namespace fettafile
