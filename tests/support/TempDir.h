#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fettafile::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// Writes bytes to a file, replacing it.
void WriteFile(const std::string& path, std::string_view bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// n bytes of a repeatable pseudo-random pattern.
std::string PatternBytes(std::size_t n, std::uint32_t seed = 1);
// How many file descriptors the process has open now.
int OpenDescriptorCount();

}  // namespace fettafile::testing
