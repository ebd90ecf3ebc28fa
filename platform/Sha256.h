#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace fettafile {

// SHA-256 from the system's own cryptographic library (OpenSSL's libcrypto
// on Linux, which uses the processor's SHA instructions where it has them).
// Feed it bytes with Update, in as many pieces as convenient; Finish gives
// the digest and starts over.
class Sha256 {
public:
    static constexpr std::size_t kDigestLength = 32;
    using Digest = std::array<unsigned char, kDigestLength>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t length);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    Digest Finish();

    // The digest in lower-case hexadecimal, as sha256sum writes it.
    static std::string Hex(const Digest& digest);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fettafile
