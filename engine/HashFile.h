#pragma once

// The hash file of a set of parts: one line for each part and one for the
// split file, in the format sha256sum writes and checks, next to the parts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Outcome.h"
#include "platform/FileServices.h"

namespace fettafile {

// The hash file of the set whose first part is firstPart: foto.000 has
// foto.000.sha256.
std::string HashFilePath(std::string_view firstPart);

// One line as sha256sum writes it: the digest, two spaces and the name; a
// name holding a backslash or a line feed is escaped, and the line then
// starts with a backslash.
std::string HashLine(std::string_view hexDigest, std::string_view name);

// The digests of a hash file by the names its lines give, or the Italian
// message that refuses it (a line that is not in sha256sum's format, a name
// given twice).
struct HashList {
    std::map<std::string, std::string> digests;  // name -> lower-case hex
    std::string refusal;                         // empty when digests is valid
};
HashList ParseHashFile(std::string_view text, const std::string& hashPath);

// The digest each part of a set must have, from the hash file's lines; or
// the message that refuses the file: a line for a file that is not in the
// set, a part or the joined file without a line. Lines go with the parts by
// their number: a line names part i when its name is the lines' stem and i
// in three digits (parts 0 to count-1, and the header-only part the
// splitter may leave at index count), and the joined file when it is the
// lines' stem and the joined name's last three characters. The lines' stem
// is the set's own when a line names a part by it; for a set renamed with
// its hash file, the old one its lines share.
struct SetDigests {
    std::vector<std::string> parts;  // by index, 0 to count-1
    std::string joined;              // the joined file's digest
    std::string refusal;
};
SetDigests DigestsOfSet(const HashList& list, const std::string& hashPath, const std::string& stem,
                        std::int64_t count, const std::string& joinedPath);

// Reads the hash file at hashPath through slot 1 into *text; *found false
// (and no failure) when there is none.
Outcome ReadHashFile(FileServices& ui, const std::string& hashPath, bool* found, std::string* text);

// The box of a part whose bytes are not those of its line in the hash file.
std::string DamagedPartText(const std::string& part, const std::string& hashPath);

}  // namespace fettafile
