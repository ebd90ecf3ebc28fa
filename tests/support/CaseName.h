#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace fettafile::testing {

// A test name for one row of a table of cases, from the text that tells the
// row apart: letters and digits kept, every other run of bytes one '_'.
// Rows told apart by data rather than a name put their place in the table
// first, so that two texts alike but for punctuation stay two names.
inline std::string CaseName(std::string_view text) {
    std::string name;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80)
            name += static_cast<char>(c);
        else if (name.empty() || name.back() != '_')
            name += '_';
    }
    return name.empty() ? "_" : name;
}

inline std::string CaseName(std::size_t index, std::string_view text) {
    return std::to_string(index) + "_" + CaseName(text);
}

}  // namespace fettafile::testing
