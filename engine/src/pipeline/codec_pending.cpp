// Stand-ins until the decoder and the lossy encoders land; removed when they do.
#include "codec/decode.hpp"
#include "codec/encoders.hpp"

namespace engine {

Result<DecodedImage> decode_image(const std::filesystem::path&) {
    return fail("Format error decoding image: no decoder in this build");
}
Result<Bytes> encode_jpeg(const DecodedImage&, std::uint8_t, CompressionPreset) { return fail("no JPEG encoder in this build"); }
Result<Bytes> encode_webp(const DecodedImage&, std::uint8_t, CompressionPreset) { return fail("no WebP encoder in this build"); }
Result<Bytes> encode_avif(const DecodedImage&, std::uint8_t, CompressionPreset) { return fail("no AVIF encoder in this build"); }

}  // namespace engine
