/*
 * Reads an optional sign and decimal digits into a 64-bit value, then narrows it to 0..255.
 */
#include "cli/quality_value.hpp"

#include <string>

#include "error_texts.hpp"

namespace engine {

Result<std::uint8_t> parse_quality(std::string_view text) {
    if (text.empty()) return fail(std::string(texts::kIntegerEmpty));
    bool negative = false;
    std::string_view digits = text;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A sign with no digits, such as "+", is reported as an invalid digit rather than as empty.
    if (digits.empty()) return fail(std::string(texts::kIntegerInvalidDigit));

    // Digit by digit, so the first problem met from the left decides the reason, as a
    // 64-bit read reports it.
    constexpr std::int64_t kMax = INT64_MAX;
    constexpr std::int64_t kMin = INT64_MIN;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return fail(std::string(texts::kIntegerInvalidDigit));
        const int digit = c - '0';
        if (negative) {
            // Overflow is checked before each step, and negative values are built downward so the
            // 64-bit minimum stays reachable.
            if (value < (kMin + digit) / 10) return fail(std::string(texts::kIntegerTooSmall));
            value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10) return fail(std::string(texts::kIntegerTooLarge));
            value = value * 10 + digit;
        }
    }
    // Example: "-5" and "300" read without error but fail here, with the value and the range 0 to
    // 255 in the message.
    if (value < 0 || value > 255) {
        return fail(texts::fill(texts::kIntegerOutOfRange, std::to_string(value), "0", "255"));
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace engine
