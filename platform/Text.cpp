#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>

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

std::optional<std::string> Convert(std::string_view input, const char* to, const char* from) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string output(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    std::size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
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

std::optional<std::string> ToWindows1252(std::string_view utf8) {
    return Convert(utf8, "WINDOWS-1252", "UTF-8");
}

std::optional<std::string> FromWindows1252(std::string_view bytes) {
    return Convert(bytes, "UTF-8", "WINDOWS-1252");
}

std::string TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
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
