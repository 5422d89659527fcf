#include "report/lossy_utf8.hpp"

#include <cstdint>

namespace engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t length;   // bytes of the whole sequence; 0 for a byte that cannot start one
    std::uint8_t low;     // accepted range of the second byte
    std::uint8_t high;
};

LeadByte classify(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const LeadByte kind = classify(lead);
        if (kind.length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; the first one that does not ends the
        // ill-formed part and is looked at again as a possible start.
        std::size_t j = i + 1;
        bool complete = true;
        for (std::size_t k = 1; k < kind.length; ++k, ++j) {
            const std::uint8_t low = k == 1 ? kind.low : 0x80;
            const std::uint8_t high = k == 1 ? kind.high : 0xBF;
            if (j >= bytes.size() || static_cast<std::uint8_t>(bytes[j]) < low ||
                static_cast<std::uint8_t>(bytes[j]) > high) {
                complete = false;
                break;
            }
        }
        if (complete) {
            out.append(bytes.substr(i, kind.length));
        } else {
            out += kReplacement;
        }
        i = j;
    }
    return out;
}

std::string display_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace engine
