#include "png/compress_png.hpp"

namespace engine {

Result<std::vector<std::uint8_t>> compress_png(const DecodedImage&, CompressionPreset) {
    return fail("PNG output is not available in this build");
}

}  // namespace engine
