#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/Sha256.h"

namespace {
namespace THEGAME_FILE_ID {

std::string HexOf(const std::string& text) {
    Engine::Sha256 sha;
    sha.Add(text.data(), text.size());
    return Engine::Sha256::Hex(sha.Finish());
}

// The published examples of the standard, the padding's edge (55 and 56 bytes fill one block or
// spill into a second), and a long input.
TEST(Sha256, GivesTheStandardsDigests) {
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

TEST(Sha256, BytesAddedInPiecesGiveTheDigestOfTheWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += static_cast<char>(i * 7);
    }
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                  std::size_t{65}, std::size_t{200}}) {
        Engine::Sha256 pieces;
        pieces.Add(text.data(), cut);
        pieces.Add(text.data() + cut, text.size() - cut);
        EXPECT_EQ(pieces.Finish(), Engine::Sha256::Of(text.data(), text.size())) << "cut at " << cut;
    }
}

// The bake takes the digest of a tile's settings on the way to that of its whole input.
TEST(Sha256, ACopyGoesOnFromWhereTheOriginalStood) {
    Engine::Sha256 whole;
    whole.Add("abc", 3);
    Engine::Sha256 prefix = whole;
    whole.Add("def", 3);
    EXPECT_EQ(Engine::Sha256::Hex(prefix.Finish()), HexOf("abc"));
    EXPECT_EQ(Engine::Sha256::Hex(whole.Finish()), HexOf("abcdef"));

    Engine::Sha256 assigned;
    assigned.Add("xyz", 3);
    Engine::Sha256 started;
    started.Add("abc", 3);
    assigned = started;  // what it had is gone: it goes on from "abc"
    assigned.Add("def", 3);
    EXPECT_EQ(assigned.Finish(), Engine::Sha256::Of("abcdef", 6));
}

// Every digest starts from the one SHA-256 fetched for the process; workers baking tiles take
// digests at the same time as the main thread, each of its own input.
TEST(Sha256, DigestsTakenOnSeveralThreadsAtOnceAreEachRight) {
    std::vector<std::string> inputs;
    std::vector<Engine::Sha256::Digest> expected;
    for (int i = 0; i < 64; ++i) {
        inputs.push_back(std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26)));
        expected.push_back(Engine::Sha256::Of(inputs.back().data(), inputs.back().size()));
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> workers;
    for (std::size_t worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&, worker] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    Engine::Sha256 sha;
                    sha.Add(inputs[i].data(), inputs[i].size());
                    wrong[worker] += sha.Finish() != expected[i] ? 1 : 0;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
