// The case folding of names: of well-formed UTF-8, ICU's simple folding of each code point
// (decoded here by a decoder of our own), folded again it stays as it is, and Latin letters in
// either case give one folding; of any bytes, a byte outside UTF-8 comes out escaped and alone.
#include "engine/case_folding.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The code points of well-formed UTF-8 (Unicode's table 3-7), or false.
bool Decode(const std::string& bytes, std::vector<char32_t>& points) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        int length = 0;
        char32_t point = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (at + static_cast<std::size_t>(length) > bytes.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(point);
        at += static_cast<std::size_t>(length);
    }
    return true;
}

void Encode(char32_t point, std::string& out) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    std::string folded;
    FoldName(name, folded);
    std::vector<char32_t> points;
    const bool wellFormed = Decode(name, points);
    // 0xFF never occurs in UTF-8: it marks an escaped byte, and only that.
    Require(wellFormed == (folded.find('\xFF') == std::string::npos));
    std::string again;
    if (wellFormed) {
        std::string expected;
        for (const char32_t point : points) {
            Encode(
                static_cast<char32_t>(u_foldCase(static_cast<UChar32>(point), U_FOLD_CASE_DEFAULT)),
                expected);
        }
        Require(folded == expected);
        FoldName(folded, again);
        Require(again == folded);
        std::string upper = name;
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        FoldName(upper, again);
        Require(again == folded);
    }
    // A stray byte after the name is escaped on its own and changes nothing before it.
    FoldName(name + "\xFF", again);
    Require(again == folded + "\xFF\xFF");
    return 0;
}
