// The conversion of a typed start number: decimal with an optional sign, or hexadecimal after
// "$", "x", "X", "0x" or "0X" read as a 32-bit pattern, after leading spaces. Nothing else:
// no locale, no tab, no octal, no trailing text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

// True and `value` set when the whole of `text` is one of the accepted forms.
bool ParseIntegerText(std::string_view text, std::int32_t& value);

// A text that does not convert; what() is "'<text>' is not a valid integer value".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Out of line, so that the class's virtual table is in this unit alone.
    ~EConvertError() override;
};
