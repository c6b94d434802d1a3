// libFuzzer's entry point for one target, chosen when it is built (THEGAME_FUZZ_TARGET).

#include <cstddef>
#include <cstdint>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return Fuzz::THEGAME_FUZZ_TARGET(data, size);
}
