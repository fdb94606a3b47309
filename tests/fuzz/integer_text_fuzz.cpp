// The start number conversion against a reference of its own: the text's form is recognised
// first, and its value then read from the digits after the leading zeros.
#include "engine/integer_text.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Empty text is refused, so a prefix or a sign with no digits after it is not a number.
bool AllOf(std::string_view text, bool (*digit)(char)) {
    for (const char c : text) {
        if (!digit(c)) {
            return false;
        }
    }
    return !text.empty();
}

bool Decimal(char c) {
    return c >= '0' && c <= '9';
}

bool Hexadecimal(char c) {
    return Decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The last digit is kept even when it is zero, so "000" becomes "0" and not empty text.
std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits;
}

// Skips leading spaces, tries the hexadecimal prefixes, then an optionally signed decimal. A sign
// is taken only on the decimal path, so "-0x1" gives no value.
std::optional<std::int32_t> Reference(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.substr(0, prefix.size()) == prefix &&
            AllOf(text.substr(prefix.size()), Hexadecimal)) {
            const std::string_view digits = WithoutLeadingZeros(text.substr(prefix.size()));
            // Eight hexadecimal digits fill 32 bits exactly, and the casts below keep the bit
            // pattern: "$FFFFFFFF" gives -1. Leading zeros are already gone, so they do not count
            // towards the limit.
            if (digits.size() > 8) {
                return std::nullopt;
            }
            // strtoul needs a terminating null, which a string_view does not promise.
            const std::string copy(digits);
            return static_cast<std::int32_t>(
                static_cast<std::uint32_t>(std::strtoul(copy.c_str(), nullptr, 16)));
        }
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!AllOf(text, Decimal)) {
        return std::nullopt;
    }
    const std::string_view digits = WithoutLeadingZeros(text);
    // INT32_MAX has ten digits, so longer text is out of range, and what remains cannot overflow
    // strtoll.
    if (digits.size() > 10) {
        return std::nullopt;
    }
    const std::int64_t magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
    // The sign is applied in 64 bits before the range check, so "-2147483648" is accepted while
    // "2147483648" is refused.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::int32_t value = 12345;
    const bool converts = ParseIntegerText(text, value);
    const std::optional<std::int32_t> expected = Reference(text);
    // Both sides must agree on whether the text converts before the values are compared, so the
    // optional is read only when it holds one.
    if (converts != expected.has_value() || (converts && value != *expected)) {
        std::abort();
    }
    return 0;
}
