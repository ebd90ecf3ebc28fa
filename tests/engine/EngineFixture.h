#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PartFormat.h"
#include "tests/support/ErrorBoxes.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/OutcomeBoxes.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"

namespace fettafile::testing {

// The header the splitter writes, as text.
inline std::string HeaderText(std::int64_t index, std::int64_t count, const std::string& tail) {
    return "SPLITIT" + FormatIndex(index) + FormatIndex(count) + tail;
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder);

// A folder of real files, the recording services over a file system that
// can be made to fail, and the promise every test checks on the way out:
// both slots closed and no descriptor left open, whatever the run did.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
        EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
        EXPECT_EQ(OpenDescriptorCount(), descriptors_);
    }

    std::string Path(const std::string& name) const { return dir / name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const { return NamesIn(dir.path()); }
    // The payloads of parts 000, 001, ... of stem, as far as they exist.
    std::vector<std::string> Payloads(const std::string& stem) const;

    TempDir dir;
    FaultyFileSystem fs;
    RecordingUiServices ui{fs};

private:
    int descriptors_ = OpenDescriptorCount();
};

// A file system whose free space is what the test says.
class SmallDisk : public FaultyFileSystem {
public:
    Status FreeSpace(const std::string& directory, std::uint64_t* bytes) override {
        Status status = FaultyFileSystem::FreeSpace(directory, bytes);
        if (status)
            *bytes = free;
        return status;
    }
    std::uint64_t free = 0;
};

}  // namespace fettafile::testing
