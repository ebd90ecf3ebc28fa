#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fettafile {

// Paths and texts are UTF-8. These count characters, not bytes; a byte that
// does not start a valid UTF-8 sequence counts as one character.
std::size_t CharacterCount(std::string_view text);
// The last n characters of text (all of it when it is shorter).
std::string_view LastCharacters(std::string_view text, std::size_t n);
// text without its last n characters (empty when it is shorter).
std::string_view DropLastCharacters(std::string_view text, std::size_t n);
// The first n characters of text.
std::string_view FirstCharacters(std::string_view text, std::size_t n);

// text without the spaces at its start and end (only ' ', as the field
// holding a path trims it).
std::string TrimSpaces(std::string_view text);

// The value of a hexadecimal digit in either case, or -1; the same in every
// locale.
int HexDigit(char c);

// How ReadableSize writes a byte count, in multiples of 1024: the
// free-space message's "812 byte", "39,06 KB", "1,25 GB", or the progress
// line's shorter "812 B", "39,1 KiB", "1,3 GiB".
enum class SizeStyle { Message, Progress };

// A byte count for people, with the Italian decimal comma and no grouping
// whatever the C library's locale.
std::string ReadableSize(double bytes, SizeStyle style);

// Conversions to and from the Western European code page (Windows-1252), one
// byte a character. Empty when a character has no place in the other form.
// By the code page's own table, the same on every system.
std::optional<std::string> ToWindows1252(std::string_view utf8);
std::optional<std::string> FromWindows1252(std::string_view bytes);

}  // namespace fettafile
