// SHA-256 through Windows' own cryptographic library (CNG, bcrypt.dll).
#include <windows.h>

#include <bcrypt.h>

#include <new>

#include "platform/Sha256.h"

namespace fettafile {

namespace {

// One provider for the program's life: opening it is the costly part.
BCRYPT_ALG_HANDLE Provider() {
    // A failed opening throws out of the initializer, so the static stays unset and the next call
    // tries again; concurrent first calls wait for one another.
    static BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(
                BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            throw std::bad_alloc();
        return handle;
    }();
    return provider;
}

BCRYPT_HASH_HANDLE Start() {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(Provider(), &hash, nullptr, 0, nullptr, 0, 0)))
        throw std::bad_alloc();
    return hash;
}

}  // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr)
            BCryptDestroyHash(hash);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->hash = Start();
}

// Defaulted here, where State is complete, as destroying it requires.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, std::size_t length) {
    // BCryptHashData takes at most 4 GiB at a time.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        // At most 1 GiB goes in one call, which fits ULONG's 32 bits: 2.5 GiB is hashed as 1, 1
        // and 0.5 GiB. A length of 0 never enters the loop.
        const ULONG piece = length > 0x40000000u ? 0x40000000u : static_cast<ULONG>(length);
        BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), piece, 0);
        bytes += piece;
        length -= piece;
    }
}

Sha256::Digest Sha256::Finish() {
    Digest digest{};
    BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    BCryptDestroyHash(state_->hash);
    // Cleared before Start, which can throw: State's destructor would otherwise destroy the same
    // hash twice. The new hash lets the object take another message.
    state_->hash = nullptr;
    state_->hash = Start();
    return digest;
}

}  // namespace fettafile
