#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Status.h"

namespace fettafile {

// Every part file starts with a 16-byte header: "SPLITIT", the part's index
// and the number of parts (decimal, at least three digits), and the last
// three characters of the split file's path as three Windows-1252 bytes.
inline constexpr std::size_t kHeaderLength = 16;
inline constexpr std::string_view kMagic = "SPLITIT";
// The unit in which the splitter decides where to cut and when to show
// progress, and in which the joiner copies.
inline constexpr std::int64_t kChunk = 10240;
// Three digits hold indexes 000 to 998, so a sequence has at most 999 parts.
inline constexpr int kMaxParts = 999;

// A number in the "000" format: at least three digits (7 -> "007").
std::string FormatIndex(std::int64_t value);

// Stores text in a 16-character header buffer: a shorter text is padded with
// spaces, a longer one cut after its 16th character.
std::string HeaderBuffer(std::string_view text);

// Reads a number the way header fields are read: spaces, tabs and line feeds
// are skipped wherever they stand; then an optional sign, digits, a decimal
// point and an exponent (E or D), or &H / &O with hexadecimal or octal
// digits; the first other character ends it, and no number reads as 0. The
// value is rounded to the nearest whole number (a half to the even one) and
// must fit 16 bits signed, else the result is an Overflow error.
Status ReadNumber(std::string_view text, std::int16_t* value);

class PartHeader {
public:
    // The header of part `index` of `count`, with the name tail given as its
    // three bytes.
    static PartHeader Make(std::int64_t index, std::int64_t count, std::string_view tailBytes);
    // The header buffer holding the first bytes of a file.
    static PartHeader FromBytes(std::string_view bytes);

    bool HasMagic() const;
    Status Index(std::int16_t* index) const;
    Status Count(std::int16_t* count) const;
    std::string TailBytes() const;  // characters 14-16, as they are
    const std::string& Bytes() const { return buffer_; }

private:
    explicit PartHeader(std::string buffer) : buffer_(std::move(buffer)) {}
    std::string buffer_;
};

// The cut rule, as the joiner checks it on each part it opens: every part
// but the last holds exactly the payload of part 000, which is a whole
// number of kilobytes (part sizes are chosen in kilobytes); the last holds at
// most that, a header-only last part included. What is wrong with a part of
// `length` bytes in all (header included), as the end of its box, or nothing
// when it keeps the rule. firstPayload is part 000's payload length.
std::optional<std::string> PartLengthProblem(std::int64_t index, std::int64_t count,
                                             std::int64_t length, std::int64_t firstPayload);

// --- Naming --------------------------------------------------------------
// The naming rule swaps the last three characters of a path: the split file
// C:/dati/foto.zip has the parts foto.000, foto.001, ... and the name tail
// "zip". Characters are UTF-8 characters, not bytes.

// A path without its last three characters; nullopt when the path has fewer
// than three characters.
std::optional<std::string> Stem(std::string_view path);
// stem + index in the "000" format.
std::string PartPath(std::string_view stem, std::int64_t index);

// The name tail of a split file's path as the three bytes its headers store,
// or the Italian message that refuses it (a character the Western European
// code page cannot hold).
struct TailResult {
    std::string bytes;
    std::string refusal;  // empty when bytes is valid
};
TailResult TailOf(std::string_view path);

// The joined path: stem + the tail read from a header, or the Italian message
// that refuses the tail (a path separator, NUL, a control character, or a
// byte the code page does not define).
struct JoinedPathResult {
    std::string path;
    std::string refusal;  // empty when path is valid
};
JoinedPathResult JoinedPath(std::string_view stem, std::string_view tailBytes);

}  // namespace fettafile
