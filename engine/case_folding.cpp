#include "engine/case_folding.h"

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// 0xFF never occurs in UTF-8, so an escaped byte cannot meet the encoding of a code point.
constexpr char kRawByteEscape = '\xFF';

} // namespace

void FoldName(std::string_view name, std::string& folded) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    // The ASCII start of the name in one pass, without a growth check for each byte: most
    // names are ASCII to their end.
    folded.resize(name.size());
    std::int32_t at = 0;
    for (; at < length && bytes[at] < 0x80; ++at) {
        const std::uint8_t byte = bytes[at];
        folded[static_cast<std::size_t>(at)] =
            static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
    }
    folded.resize(static_cast<std::size_t>(at));
    while (at < length) {
        const std::uint8_t byte = bytes[at];
        if (byte < 0x80) {
            // Within ASCII simple folding changes A to Z only.
            folded += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
            ++at;
            continue;
        }
        const std::int32_t start = at;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, at, length, codePoint);
        if (codePoint < 0) {
            for (std::int32_t raw = start; raw < at; ++raw) {
                folded += kRawByteEscape;
                folded += static_cast<char>(bytes[raw]);
            }
            continue;
        }
        const UChar32 foldedPoint = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
        char encoded[U8_MAX_LENGTH];
        std::int32_t encodedLength = 0;
        U8_APPEND_UNSAFE(encoded, encodedLength, foldedPoint);
        folded.append(encoded, static_cast<std::size_t>(encodedLength));
    }
}
