/*
 * Derives both spellings of the probe from one lower-case name, and recognises a probe by lowering
 * the text, parsing it and building the name again from the parsed numbers.
 */
#include "engine/case_probe.h"

#include "engine/passing_name.h"

namespace {

constexpr std::string_view kProbe = "case-probe";

std::string Lowered(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        // ASCII letters only, 'A' 65 to 'a' 97, whatever the locale; digits, hyphens and bytes
        // above 0x7F stay as they are.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return lower;
}

} // namespace

std::string CaseProbeName(std::int64_t processId, std::uint32_t serial) {
    return PassingName(kProbe, processId, serial);
}

std::string UpperCaseProbeName(std::int64_t processId, std::uint32_t serial) {
    std::string upper = CaseProbeName(processId, serial);
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return upper;
}

namespace {

// The process of a name that CaseProbeName makes, spelt in either letter case.
bool ProbeProcess(std::string_view name, std::int64_t& processId) {
    const std::string lower = Lowered(name);
    TPassingName parsed;
    // The rebuilt name must equal the text, so one that parses but is not a probe's is turned
    // away, and processId is then left unwritten.
    if (!ParsePassingName(lower, parsed) ||
        lower != CaseProbeName(parsed.processId, parsed.serial)) {
        return false;
    }
    processId = parsed.processId;
    return true;
}

} // namespace

bool IsCaseProbeOf(std::string_view name, std::int64_t processId) {
    std::int64_t madeBy = 0;
    return ProbeProcess(name, madeBy) && madeBy == processId;
}

bool IsCaseProbe(std::string_view name) {
    std::int64_t madeBy = 0;
    return ProbeProcess(name, madeBy);
}
