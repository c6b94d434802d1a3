#include "platform/core/Sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace Engine {

// OpenSSL's digest context, behind the header's opaque name.
struct Sha256::Context {
    EVP_MD_CTX* digest = nullptr;
};

namespace {

// A failure here means OpenSSL could not allocate or has no SHA-256: nothing a caller could mend.
void Check(int ok, const char* what) {
    if (ok != 1) {
        throw std::runtime_error(std::string("SHA-256: ") + what + " failed");
    }
}

EVP_MD_CTX* NewDigest() {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    if (digest == nullptr) {
        throw std::runtime_error("SHA-256: no memory for a digest");
    }
    return digest;
}

// OpenSSL's SHA-256, fetched once for the whole process: the name a digest starts from is otherwise
// looked up again among the providers at each start. The digests hash the game's own files, so the
// system's OpenSSL configuration (which could only pick providers and engines) is not read: the
// first digest of a run is not kept waiting on it. A fetched method is shared between threads.
const EVP_MD* Sha256Method() {
    static const EVP_MD* const method = [] {
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        if (fetched == nullptr) {
            throw std::runtime_error("SHA-256: OpenSSL offers no SHA-256");
        }
        return fetched;  // kept to the end of the process
    }();
    return method;
}

}  // namespace

void Sha256::Free::operator()(Context* owned) const {
    EVP_MD_CTX_free(owned->digest);
    delete owned;
}

Sha256::Sha256() : context(new Context) {
    context->digest = NewDigest();
    Check(EVP_DigestInit_ex(context->digest, Sha256Method(), nullptr), "starting a digest");
}

Sha256::Sha256(const Sha256& other) : context(new Context) {
    context->digest = NewDigest();
    Check(EVP_MD_CTX_copy_ex(context->digest, other.context->digest), "copying a digest");
}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        Sha256 copy(other);
        context = std::move(copy.context);
    }
    return *this;
}

Sha256::~Sha256() = default;

void Sha256::Add(const void* bytes, std::size_t size) {
    if (size > 0) {
        Check(EVP_DigestUpdate(context->digest, bytes, size), "adding bytes");
    }
}

Sha256::Digest Sha256::Finish() {
    Digest digest{};
    unsigned int size = 0;
    Check(EVP_DigestFinal_ex(context->digest, digest.data(), &size), "finishing a digest");
    return digest;
}

Sha256::Digest Sha256::Of(const void* bytes, std::size_t size) {
    Sha256 sha;
    sha.Add(bytes, size);
    return sha.Finish();
}

std::string Sha256::Hex(const Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace Engine
