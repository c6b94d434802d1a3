#include <gtest/gtest.h>

#include <string>

#include "platform/core/Sha256.h"

namespace {

std::string HexOf(const std::string& text, bool portable) {
    Engine::Sha256 sha(portable);
    sha.Add(text.data(), text.size());
    return Engine::Sha256::Hex(sha.Finish());
}

/// Both ways of computing it: the portable one and, where the processor has them, the SHA instructions.
class Sha256Test : public ::testing::TestWithParam<bool> {
protected:
    std::string HexOf(const std::string& text) { return ::HexOf(text, GetParam()); }
};

// The published examples of the standard, the padding's edge (55 and 56 bytes fill one block or
// spill into a second), and a long input.
TEST_P(Sha256Test, GivesTheStandardsDigests) {
    if (!GetParam() && !Engine::Sha256::Accelerated()) {
        GTEST_SKIP() << "this processor has no SHA instructions";
    }
    EXPECT_EQ(HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(HexOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(HexOf(std::string(55, 'a')),
              "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(HexOf(std::string(56, 'a')),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
    EXPECT_EQ(HexOf(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

INSTANTIATE_TEST_SUITE_P(Ways, Sha256Test, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return way.param ? std::string("Portable") : std::string("Instructions");
                         });

TEST(Sha256, BytesAddedInPiecesGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += static_cast<char>(i * 7);
    }
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                  std::size_t{65}, std::size_t{200}}) {
        Engine::Sha256 pieces(true);
        pieces.Add(text.data(), cut);
        pieces.Add(text.data() + cut, text.size() - cut);
        EXPECT_EQ(pieces.Finish(), Engine::Sha256::Of(text.data(), text.size())) << "cut at " << cut;
        Engine::Sha256 fast;
        fast.Add(text.data(), cut);
        fast.Add(text.data() + cut, text.size() - cut);
        EXPECT_EQ(fast.Finish(), Engine::Sha256::Of(text.data(), text.size())) << "cut at " << cut;
    }
}

}  // namespace
