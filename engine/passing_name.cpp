/*
 * Builds and reads back two forms of a temporary name: a long one with decimal numbers, cut to a
 * byte limit, and a short one with base 36 numbers, cut to the old name's count of 15-unit
 * entries. The parsers take the numbers off the front and leave the rest as heldName, a view into
 * the name passed in, whose storage must outlive the parsed result. The two matching checks
 * rebuild the name from an old one and the parsed numbers, so they follow the builders' cutting
 * rules by themselves.
 */
#include "engine/passing_name.h"

#include "engine/name_length.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::string_view kPrefix = "zelumbar-";

// Splits off a decimal number ended by '-'; false for anything else, or one past `most`.
bool NumberAndDash(std::string_view& text, std::uint64_t most, std::uint64_t& number) {
    std::size_t at = 0;
    number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tested before multiplying, so the number cannot wrap: with most 4294967295 and 429496729
        // read so far, a 5 passes and a 6 is refused.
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

constexpr std::string_view kDigits36 = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string Base36(std::uint64_t number) {
    std::string text;
    // The lowest digit comes first, hence the insertion at the front: 71 gives "z", then "1z". The
    // test at the end lets 0 give "0", not an empty text.
    do {
        text.insert(text.begin(), kDigits36[number % 36]);
        number /= 36;
    } while (number != 0);
    return text;
}

// Splits off a number in base 36 (lower-case digits, no leading zero) ended by `end`.
bool Base36AndEnd(std::string_view& text, char end, std::uint64_t most, std::uint64_t& number) {
    std::size_t at = 0;
    number = 0;
    while (at < text.size() && kDigits36.find(text[at]) != std::string_view::npos) {
        const auto digit = static_cast<std::uint64_t>(kDigits36.find(text[at]));
        // A lone "0" passes but "01" does not, so each value has one spelling, the one Base36
        // writes.
        if ((at == 1 && number == 0) || number > (most - digit) / 36) {
            return false;
        }
        number = number * 36 + digit;
        ++at;
    }
    if (at == 0 || at == text.size() || text[at] != end) {
        return false;
    }
    text.remove_prefix(at + 1);
    return true;
}

bool ContinuesACharacter(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

constexpr std::size_t kUnitsPerNameEntry = 15;

} // namespace

std::string ShortPassingName(std::string_view oldName, std::int64_t processId,
                             std::uint32_t attempt) {
    std::string passing =
        "~" + Base36(static_cast<std::uint64_t>(processId)) + "-" + Base36(attempt) + "~";
    const auto units = static_cast<std::size_t>(NameLength(oldName, nuUtf16Units));
    // Rounded up: 20 units need 2 entries and give room for 30.
    const std::size_t entries = (units + kUnitsPerNameEntry - 1) / kUnitsPerNameEntry;
    const std::size_t room = std::max<std::size_t>(entries, 1) * kUnitsPerNameEntry;
    // Whole characters off the front until the name fits the old one's entries; at least one
    // character of it stays, where the prefix alone would not leave room.
    std::size_t cut = 0;
    // The prefix is ASCII, so its bytes count as UTF-16 units. For process 71, attempt 0, "~1z-0~"
    // takes 6 of the 15 units of "holiday-001.jpg", and the cut leaves "y-001.jpg".
    while (passing.size() +
               static_cast<std::size_t>(NameLength(oldName.substr(cut), nuUtf16Units)) >
           room) {
        std::size_t next = cut + 1;
        while (next < oldName.size() &&
               ContinuesACharacter(static_cast<unsigned char>(oldName[next]))) {
            ++next;
        }
        if (next >= oldName.size()) {
            break;
        }
        cut = next;
    }
    passing += oldName.substr(cut);
    return passing;
}

bool ParseShortPassingName(std::string_view name, TPassingName& parsed) {
    if (name.empty() || name.front() != '~') {
        return false;
    }
    std::string_view rest = name.substr(1);
    std::uint64_t processId = 0;
    std::uint64_t attempt = 0;
    if (!Base36AndEnd(rest, '-', std::numeric_limits<std::int64_t>::max(), processId) ||
        !Base36AndEnd(rest, '~', std::numeric_limits<std::uint32_t>::max(), attempt) ||
        rest.empty()) {
        return false;
    }
    // The limit given to the parser keeps this cast from turning negative.
    parsed.processId = static_cast<std::int64_t>(processId);
    parsed.serial = static_cast<std::uint32_t>(attempt);
    parsed.heldName = rest;
    return true;
}

bool IsShortPassingNameOf(std::string_view name, const TPassingName& parsed,
                          std::string_view oldName) {
    if (oldName.size() < parsed.heldName.size() ||
        oldName.substr(oldName.size() - parsed.heldName.size()) != parsed.heldName) {
        return false;
    }
    // A match does not single out one old name: "day-001.jpg" and "holiday-001.jpg" are both cut
    // to "y-001.jpg" behind "~1z-0~".
    return ShortPassingName(oldName, parsed.processId, parsed.serial) == name;
}

std::string PassingName(std::string_view oldName, std::int64_t processId, std::uint32_t serial) {
    std::string passing =
        std::string(kPrefix) + std::to_string(processId) + "-" + std::to_string(serial) + "-";
    if (passing.size() + oldName.size() > kLongestName) {
        const std::size_t over = passing.size() + oldName.size() - kLongestName;
        // A 14-byte prefix and a 250-byte name are 9 bytes over. Where byte 9 is inside a
        // character the cut moves on to the next one, so the result may be shorter than the limit.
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
    // A name shorter than the prefix fails here too, which keeps the substr below in range.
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
    parsed.heldName = rest;
    return true;
}

bool IsPassingNameOf(std::string_view name, const TPassingName& parsed, std::string_view oldName) {
    // Cheap first: the name holds the old one, or its end.
    if (oldName.size() < parsed.heldName.size() ||
        oldName.substr(oldName.size() - parsed.heldName.size()) != parsed.heldName) {
        return false;
    }
    // NumberAndDash accepts leading zeros, so "071" reads as 71; the rebuilt name has "71" and the
    // comparison refuses it.
    return PassingName(oldName, parsed.processId, parsed.serial) == name;
}
