#include "platform/Text.h"

#include <charconv>

namespace fettafile {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length in bytes of the character starting at text[i].
std::size_t CharacterLength(std::string_view text, std::size_t i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xF0 && lead < 0xF8 ? 4
                         : lead >= 0xE0                ? 3
                         : lead >= 0xC2                ? 2
                                                       : 1;
    if (i + length > text.size())
        return 1;
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(text[i + k])))
            return 1;
    }
    return length;
}

// Byte offset where the last n characters of text begin.
std::size_t StartOfLast(std::string_view text, std::size_t n) {
    std::size_t total = CharacterCount(text);
    if (n >= total)
        return 0;
    std::size_t skip = total - n;
    std::size_t i = 0;
    while (skip-- > 0)
        i += CharacterLength(text, i);
    return i;
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i))
        ++count;
    return count;
}

std::string_view LastCharacters(std::string_view text, std::size_t n) {
    return text.substr(StartOfLast(text, n));
}

std::string_view DropLastCharacters(std::string_view text, std::size_t n) {
    std::size_t total = CharacterCount(text);
    if (n >= total)
        return text.substr(0, 0);
    return text.substr(0, StartOfLast(text, n));
}

std::string_view FirstCharacters(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    while (n-- > 0 && i < text.size())
        i += CharacterLength(text, i);
    return text.substr(0, i);
}

std::string TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string ReadableSize(double bytes, SizeStyle style) {
    static const char* const kMessageUnits[] = {"byte", "KB", "MB", "GB", "TB", "PB", "EB"};
    static const char* const kProgressUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    const bool message = style == SizeStyle::Message;
    const char* const* units = message ? kMessageUnits : kProgressUnits;
    const int last = message ? 6 : 4;
    int unit = 0;
    while (bytes >= 1024.0 && unit < last) {
        bytes /= 1024.0;
        ++unit;
    }
    // to_chars rounds like printf but ignores the C library's locale.
    const int decimals = unit == 0 ? 0 : message ? 2 : 1;
    char text[64];
    auto end =
        std::to_chars(text, text + sizeof text, bytes, std::chars_format::fixed, decimals).ptr;
    std::string result(text, end);
    if (auto dot = result.find('.'); dot != std::string::npos)
        result[dot] = ',';
    return result + " " + units[unit];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace fettafile
