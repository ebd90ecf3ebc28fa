/*
 * Checks an open-file request before it is shown and moves NUL-terminated paths in and out of its
 * buffers. Limits count characters, while the strings are cut at byte positions.
 */
#include "platform/OpenFileDialog.h"

#include "platform/Text.h"

namespace fettafile {

Status CheckRequest(const OpenFileRequest& request) {
    auto fits = [](const std::string& buffer, int max) {
        return max >= 0 && CharacterCount(buffer) >= static_cast<std::size_t>(max);
    };
    if (!fits(request.file, request.maxFile) || !fits(request.fileTitle, request.maxFileTitle) ||
        request.filter.empty() || request.filter.back() != '\0') {
        return Status::Error(err::InvalidCall);
    }
    return Status::Ok();
}

bool StoreInBuffer(std::string& buffer, int max, const std::string& path) {
    if (path.find('\0') != std::string::npos)
        return false;
    // A negative max is refused before the cast, which would make it a huge limit.
    const std::size_t length = CharacterCount(path);
    if (max < 0 || length + 1 > static_cast<std::size_t>(max))
        return false;
    const std::size_t replaced = FirstCharacters(buffer, length + 1).size();
    buffer = path + '\0' + buffer.substr(replaced);
    return true;
}

// Without a NUL, find gives npos and the whole buffer returns.
std::string TextBeforeNul(const std::string& buffer) {
    return buffer.substr(0, buffer.find('\0'));
}

}  // namespace fettafile
