// The conversions to and from Windows-1252 through the C library's iconv.
#include <iconv.h>

#include "platform/Text.h"

namespace fettafile {

namespace {

std::optional<std::string> Convert(std::string_view input, const char* to, const char* from) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Windows-1252 to UTF-8 grows a byte to three at most ("€"), so four per byte is enough; the
    // extra 4 keep the buffer from being empty.
    std::string output(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    std::size_t r = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    ::iconv_close(cd);
    // An invalid, cut-off or unconvertible character fails the whole conversion; no partial text
    // is returned.
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    // For "€" to UTF-8, 8 bytes less 5 left over gives 3.
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

std::optional<std::string> ToWindows1252(std::string_view utf8) {
    return Convert(utf8, "WINDOWS-1252", "UTF-8");
}

std::optional<std::string> FromWindows1252(std::string_view bytes) {
    return Convert(bytes, "UTF-8", "WINDOWS-1252");
}

}  // namespace fettafile
