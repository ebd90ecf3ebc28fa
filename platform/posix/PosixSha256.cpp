// SHA-256 through OpenSSL's libcrypto.
#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace fettafile {

// The context is freed with its State. EVP_MD_CTX_free accepts null, so a State whose allocation
// failed can be destroyed too.
struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

namespace {

void Start(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    if (state_->context == nullptr)
        throw std::bad_alloc();
    // If this throws, state_ is already a finished member and is destroyed, which frees the
    // context.
    Start(state_->context);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, std::size_t length) {
    if (length > 0)
        EVP_DigestUpdate(state_->context, data, length);
}

Sha256::Digest Sha256::Finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest.data(), &length);
    // A finalised context takes no more data until it is initialised again; this leaves the object
    // ready for the next message.
    Start(state_->context);
    return digest;
}
}  // namespace fettafile
