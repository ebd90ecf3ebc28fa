/*
 * Reads a test's folder back as sorted names and as part contents without their headers.
 */
#include "tests/engine/EngineFixture.h"

#include <algorithm>
#include <filesystem>

namespace fettafile::testing {

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> EngineTest::Payloads(const std::string& stem) const {
    std::vector<std::string> payloads;
    // Stops at the first gap: with 000, 001 and 003 present, two payloads come back.
    for (std::int64_t i = 0;; ++i) {
        std::string part = PartPath(stem, i);
        if (!std::filesystem::exists(part))
            break;
        payloads.push_back(ReadFile(part).substr(kHeaderLength));
    }
    return payloads;
}

}  // namespace fettafile::testing
