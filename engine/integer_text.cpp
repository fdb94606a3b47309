/*
 * Turns typed text into a signed 32-bit number. ParseIntegerText skips leading spaces and picks
 * the base by the prefix; both parsers gather digits in 64 bits and test the bound after each one,
 * so the sum cannot wrap. `value` is written on success only.
 */
#include "engine/integer_text.h"

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Takes no sign: the digits are the bit pattern itself, so "FFFFFFFF" gives -1. The bound is on
// the value, not on the number of digits, so leading zeros do no harm.
bool ParseHexadecimal(std::string_view digits, std::int32_t& value) {
    if (digits.empty()) {
        return false;
    }
    std::uint64_t pattern = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return false;
        }
        pattern = pattern * 16 + static_cast<std::uint64_t>(digit);
        if (pattern > 0xFFFFFFFFu) {
            return false;
        }
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    return true;
}

bool ParseDecimal(std::string_view text, std::int32_t& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        if (magnitude > limit) {
            return false;
        }
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Negated while unsigned, as int32_t has no +2147483648 to negate: 0 - 0x80000000 is
    // 0x80000000 again, which reads as -2147483648.
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
}

} // namespace

bool ParseIntegerText(std::string_view text, std::int32_t& value) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(start);
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') {
        return ParseHexadecimal(text.substr(1), value);
    }
    // A zero without the x stays decimal: "010" is 10.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseHexadecimal(text.substr(2), value);
    }
    return ParseDecimal(text, value);
}

EConvertError::~EConvertError() = default;
