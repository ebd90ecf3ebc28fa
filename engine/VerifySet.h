#pragma once

// A check of a whole set of parts that writes nothing: what a join of it
// would find, part by part.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileServices.h"

namespace fettafile {

enum class PartState {
    Ok,
    Missing,        // no file under the part's name
    Unreadable,     // there, but it cannot be read
    NotAPart,       // no "SPLITIT" at its start
    OutOfSequence,  // its index is not its place
    WrongLength,    // against the cut rule
    Damaged,        // its bytes are not those of its line in the hash file
};

// The Italian word for a state, as fettafile-cli prints it.
const char* PartStateText(PartState state);

struct PartReport {
    std::int64_t index = 0;
    std::string path;
    PartState state = PartState::Ok;
    std::string detail;  // why, for a state other than Ok
};

struct SetReport {
    // Why the set cannot be looked at part by part (its first part is not
    // one, the count cannot be read, the hash file is refused), else empty.
    std::string refusal;
    std::vector<PartReport> parts;
    std::string joinedPath;
    std::int64_t joinedSize = 0;  // the payloads of the parts, added up
    std::string hashPath;
    bool hashed = false;  // the parts were checked against a hash file
    // A join would give the split file's bytes (as far as headers and lengths
    // tell, without a hash file).
    bool good = false;
};

// Reads the header and the length of every part of the set whose first part
// is firstPart, and with a hash file beside them every byte; writes nothing.
SetReport VerifySet(FileServices& ui, const std::string& firstPart);

}  // namespace fettafile
