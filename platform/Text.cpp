/*
 * Handles UTF-8 text by characters, converts it to and from Windows-1252, and writes byte counts
 * for people. CharacterLength is the base of the counting and cutting functions: they step through
 * the text by its result, so a cut falls between characters and a stray byte counts as one.
 * DecodeAt builds on the same lengths but refuses malformed sequences, which makes the conversion
 * to Windows-1252 fail as a whole where the counting functions carry on.
 */
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace fettafile {

namespace {

// Continuation bytes have the top bits 10, that is 0x80 to 0xBF.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length in bytes of the character starting at text[i].
std::size_t CharacterLength(std::string_view text, std::size_t i) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The four-byte range must be tested before the plain >= 0xE0, which would otherwise claim it.
    // Leads 0xC0 and 0xC1 could only begin overlong forms, so they count as single bytes.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xF0 && lead < 0xF8 ? 4
                         : lead >= 0xE0                ? 3
                         : lead >= 0xC2                ? 2
                                                       : 1;
    // A sequence cut off by the end of the text counts byte by byte: E2 82 alone is two
    // characters. The returned length therefore never carries a caller's index past text.size().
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
    // Lengths are known only from the lead byte, so the text is walked from the front twice, once
    // to count and once to skip. For "perché" and n = 2, total is 6, skip is 4, and the result is
    // byte 4, where "hé" begins.
    std::size_t total = CharacterCount(text);
    if (n >= total)
        return 0;
    std::size_t skip = total - n;
    std::size_t i = 0;
    while (skip-- > 0)
        i += CharacterLength(text, i);
    return i;
}

// The characters of Windows-1252 at 0x80 to 0x9F; 0 where the code page has
// none. Every other byte is the Unicode character of the same number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes are the longest form needed here: the largest value FromWindows1252 passes
        // in is 0x2122. 0x20AC, for example, becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character starting at text[i] and its length, or nullopt for a byte
// that starts no valid UTF-8 sequence.
std::optional<char32_t> DecodeAt(std::string_view text, std::size_t i, std::size_t* length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    *length = CharacterLength(text, i);
    if (lead < 0x80)
        return lead;
    // A length of 1 for a byte of 0x80 or more is how CharacterLength marks a broken sequence.
    if (*length == 1)
        return std::nullopt;
    // The shift leaves just the lead's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t c = lead & (0x7F >> *length);
    for (std::size_t k = 1; k < *length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // A character written longer than it needs is no valid UTF-8.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the sequence length. E0 80 AF decodes to 0x2F, below the 0x800 three
    // bytes require, and is refused; so are the surrogates D800 to DFFF, which are not characters.
    if (c < kLeast[*length] || (c >= 0xD800 && c < 0xE000))
        return std::nullopt;
    return c;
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
    // The size test ends the walk when the text has fewer than n characters, so all of it is
    // returned.
    while (n-- > 0 && i < text.size())
        i += CharacterLength(text, i);
    return text.substr(0, i);
}

std::optional<std::string> ToWindows1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const auto c = DecodeAt(utf8, i, &length);
        if (!c)
            return std::nullopt;
        i += length;
        if (*c < 0x80 || (*c >= 0xA0 && *c <= 0xFF)) {
            out += static_cast<char>(*c);
            continue;
        }
        // What is left must be one of the characters the code page keeps at 0x80 to 0x9F. The
        // position in the table gives the byte: 0x201A stands at index 2 and becomes 0x82.
        const auto* found = std::find(std::begin(kHighControls), std::end(kHighControls), *c);
        if (*c == 0 || found == std::end(kHighControls))
            return std::nullopt;
        out += static_cast<char>(0x80 + (found - std::begin(kHighControls)));
    }
    return out;
}

std::optional<std::string> FromWindows1252(std::string_view bytes) {
    std::string out;
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0) {
            c = kHighControls[b - 0x80];
            // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character, and one of them fails the
            // whole conversion.
            if (c == 0)
                return std::nullopt;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // Once a non-space has been found, the search from the end must find one too. For "  a b " the
    // ends are 2 and 4, giving three characters.
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string ReadableSize(double bytes, SizeStyle style) {
    static const char* const kMessageUnits[] = {"byte", "KB", "MB", "GB", "TB", "PB", "EB"};
    static const char* const kProgressUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    const bool message = style == SizeStyle::Message;
    const char* const* units = message ? kMessageUnits : kProgressUnits;
    const int last = message ? 6 : 4;
    int unit = 0;
    // The unit is chosen before rounding, so 1048575 bytes read "1024,00 KB" and not "1,00 MB". At
    // the last unit the number simply grows: 4096 TiB stay "4096,0 TiB" in the progress style.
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
