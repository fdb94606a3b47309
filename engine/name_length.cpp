#include "engine/name_length.h"

#include <cstddef>

namespace {

// The bytes of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2) {
        return 0;
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF5 ? 4 : 0;
}

} // namespace

std::int64_t NameLength(std::string_view name, TNameUnit unit) {
    if (unit == nuBytes) {
        return static_cast<std::int64_t>(name.size());
    }
    std::int64_t units = 0;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = SequenceLength(lead);
        bool wellFormed = length > 0 && i + length <= name.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            wellFormed = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        }
        if (!wellFormed) {
            ++units;
            ++i;
            continue;
        }
        // Beyond the Basic Multilingual Plane a character takes a surrogate pair.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}
