// The name a file passes through on its way to another letter case of its name,
// zelumbar-<process>-<serial>-<old name>: made by the case-only rename, read back by the
// recovery after a crash between the two moves. One unit, so that both sides agree on the
// length at which the old name is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest name, in bytes, that the engine gives an entry.
constexpr std::size_t kLongestName = 255;

// Not hidden, and holding the old name, so that a file that has to stay there is found by it.
// The old name is cut at the front, at a character's start (at the byte, in a name that is not
// UTF-8 and has none there), where the whole would be longer than kLongestName.
std::string PassingName(std::string_view oldName, std::int64_t processId, std::uint32_t serial);

// What a passing name tells: the process that made it, its serial and what it holds of the old
// name (all of it, or its end when it was cut).
struct TPassingName {
    std::int64_t processId = 0;
    std::uint32_t serial = 0;
    std::string_view heldName;
};

// False unless `name` has the form PassingName makes.
bool ParsePassingName(std::string_view name, TPassingName& parsed);

// Whether `name`, read back as `parsed`, is the passing name PassingName gives `oldName`.
bool IsPassingNameOf(std::string_view name, const TPassingName& parsed, std::string_view oldName);

// On exFAT a rename to a name that needs more directory entries (a name entry holds 15 UTF-16
// units) moves the file's entries to free ones elsewhere in the folder, and the kernel writes
// the removal of the old ones and the new ones out in either order: a cut in between loses the
// file, and the next file's entries may already fill the old place. The short passing name
// needs no more entries than the old name, so both moves of a case-only rename stay in place:
// ~<process in base 36>-<attempt>~ and the end of the old name, cut at the front to fit.
std::string ShortPassingName(std::string_view oldName, std::int64_t processId,
                             std::uint32_t attempt);

// False unless `name` has the form ShortPassingName makes.
bool ParseShortPassingName(std::string_view name, TPassingName& parsed);

// Whether `name`, read back as `parsed`, is the short passing name ShortPassingName gives
// `oldName`.
bool IsShortPassingNameOf(std::string_view name, const TPassingName& parsed,
                          std::string_view oldName);
