#pragma once

// SHA-256 digests of bytes: a baked file proves with one that its data came from exactly the input a
// build reads now, without keeping the input whole. The digest is OpenSSL's.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace Engine {

/// A running SHA-256 (FIPS 180-4): Add the bytes in any pieces, then Finish once. A copy goes on from
/// where the original stood, so one pass can give the digest of a prefix and of the whole.
class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    Sha256(const Sha256& other);
    Sha256& operator=(const Sha256& other);
    Sha256(Sha256&&) noexcept = default;
    Sha256& operator=(Sha256&&) noexcept = default;
    ~Sha256();

    void Add(const void* bytes, std::size_t size);
    Digest Finish();

    /// The digest of `size` bytes at once.
    static Digest Of(const void* bytes, std::size_t size);
    /// Lower-case hex, for messages.
    static std::string Hex(const Digest& digest);

private:
    struct Context;
    struct Free {
        void operator()(Context* context) const;
    };
    std::unique_ptr<Context, Free> context;
};

}  // namespace Engine
