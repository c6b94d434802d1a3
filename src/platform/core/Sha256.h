#pragma once

// SHA-256 digests of bytes: a baked file proves with one that its data came from exactly the input a
// build reads now, without keeping the input whole.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Engine {

/// A running SHA-256 (FIPS 180-4): Add the bytes in any pieces, then Finish once. On a processor with
/// the SHA instructions (x86-64) the blocks go through them, ten times as fast; the digest is the same.
class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    /// `portable`: never the SHA instructions (for tests that compare the two ways).
    explicit Sha256(bool portable = false);
    /// Whether this processor has the SHA instructions and they are used.
    static bool Accelerated();
    void Add(const void* bytes, std::size_t size);
    Digest Finish();

    /// The digest of `size` bytes at once.
    static Digest Of(const void* bytes, std::size_t size);
    /// Lower-case hex, for messages.
    static std::string Hex(const Digest& digest);

private:
    void Block(const unsigned char* block);
    void Blocks(const unsigned char* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state;
    std::array<unsigned char, 64> pending{};
    std::size_t pendingSize = 0;
    std::uint64_t totalBytes = 0;
    bool accelerated;
};

}  // namespace Engine
