#pragma once

// Edits of the texts the tests load: a file made faulty in one place.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace TestSupport {

// The text with the first `from` replaced by `to`; a `from` that is not there fails the test, so
// that a test of a faulty text cannot pass on the unchanged one.
inline std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "not in the text: " << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace TestSupport
