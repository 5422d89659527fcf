#pragma once

#include <cerrno>
#include <cstdint>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "codec/encoders.hpp"
#include "error.hpp"
#include "error_texts.hpp"

namespace engine {

/// Runs an encoder; running out of memory fails the file with the encoder's own line
/// (`failed`, filled with the system's text for ENOMEM) instead of ending the run.
template <class Encode>
Result<Bytes> encode_or_fail(std::string_view failed, Encode&& encode) {
    try {
        return encode();
    } catch (const std::bad_alloc&) {
        return fail(texts::fill(failed, std::error_code(ENOMEM, std::generic_category()).message()));
    }
}

/// Lets an image's pixels go, memory and all, once an encoder holds them.
inline void release_pixels(DecodedImage& image) { std::vector<std::uint8_t>().swap(image.pixels); }

}  // namespace engine
