/*
 * Builds the temporary names of a case-only rename and reads them back. ParsePassingName takes a
 * name apart from the front: prefix, two numbers, then the rest, which may hold dashes itself.
 * IsPassingNameOf builds the name again from a candidate old name, so the cutting rule lives in
 * PassingName alone.
 */
#include "engine/passing_name.h"

#include <limits>

namespace {

constexpr std::string_view kPrefix = "zelumbar-";

// Splits off a decimal number ended by '-'; false for anything else, or one past `most`.
bool NumberAndDash(std::string_view& text, std::uint64_t most, std::uint64_t& number) {
    std::size_t at = 0;
    number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tested before the multiplication, which could overflow: with a most of 4294967295,
        // 429496729 still takes a 5 but not a 6.
        if (number > (most - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
        ++at;
    }
    if (at == 0 || at == text.size() || text[at] != '-') {
        return false;
    }
    text.remove_prefix(at + 1);
    return true;
}

} // namespace

std::string PassingName(std::string_view oldName, std::int64_t processId, std::uint32_t serial) {
    std::string passing =
        std::string(kPrefix) + std::to_string(processId) + "-" + std::to_string(serial) + "-";
    if (passing.size() + oldName.size() > kLongestName) {
        // With process 1234 and serial 1 the front takes 16 bytes, so a 250-byte old name loses
        // 11, or more up to the next character's start.
        const std::size_t over = passing.size() + oldName.size() - kLongestName;
        std::size_t cut = over;
        while (cut < oldName.size() && (static_cast<unsigned char>(oldName[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        // A name that is not UTF-8 may hold no character's start there: cut at the byte.
        if (cut == oldName.size()) {
            cut = over;
        }
        oldName.remove_prefix(cut);
    }
    passing += oldName;
    return passing;
}

bool ParsePassingName(std::string_view name, TPassingName& parsed) {
    if (name.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    std::string_view rest = name.substr(kPrefix.size());
    std::uint64_t processId = 0;
    std::uint64_t serial = 0;
    if (!NumberAndDash(rest, std::numeric_limits<std::int64_t>::max(), processId) ||
        !NumberAndDash(rest, std::numeric_limits<std::uint32_t>::max(), serial) || rest.empty()) {
        return false;
    }
    parsed.processId = static_cast<std::int64_t>(processId);
    parsed.serial = static_cast<std::uint32_t>(serial);
    // A view into the bytes behind name, valid only as long as they are.
    parsed.heldName = rest;
    return true;
}

bool IsPassingNameOf(std::string_view name, const TPassingName& parsed, std::string_view oldName) {
    // Cheap first: the name holds the old one, or its end.
    if (oldName.size() < parsed.heldName.size() ||
        oldName.substr(oldName.size() - parsed.heldName.size()) != parsed.heldName) {
        return false;
    }
    // A matching end is not enough: xa.jpg ends in a.jpg too, but would have been held whole.
    // Rebuilding also turns down numbers with leading zeros.
    return PassingName(oldName, parsed.processId, parsed.serial) == name;
}
