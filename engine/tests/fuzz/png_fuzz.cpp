// libFuzzer target over the PNG reader and optimiser; the property is in png_fuzz_check.hpp.
// Every crasher it finds is kept in crashers/ and replayed by the unit suite.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "png_fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const char* broken = engine::png::fuzz::check(std::span<const std::uint8_t>(data, size))) {
        std::fprintf(stderr, "%s\n", broken);
        std::abort();
    }
    return 0;
}
