/*
 * Gives the files of a selection numbered names. RenameNumbered settles the first number, then
 * WalkSelection calls back with a file's index, which is added to it. The start text is converted
 * before the walk, so a bad one throws before any file is reached.
 */
#include "engine/numbered_renaming.h"

namespace {

// Two's complement wrap, without the undefined behaviour of signed overflow.
std::int32_t WrappingSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

// With `twoDigit`, 7 gives "07" and 12 stays "12".
std::string NumberText(std::int32_t number, bool twoDigit) {
    std::string text = twoDigit && number <= 9 ? "0" : "";
    text += std::to_string(number);
    return text;
}

// A start of 0 gives 1, or 0 with FromZero; a start above 0 is used as it is.
std::int32_t FirstNumber(const TNumberingOptions& options, std::int32_t start) {
    return options.FromZero || start > 0 ? start : WrappingSum(start, 1);
}

void ComposeNumberedName(std::string_view baseText, std::int32_t number, bool twoDigit,
                         std::string_view bareName, std::string& newName) {
    newName = baseText;
    newName += NumberText(number, twoDigit);
    newName += '.';
    newName += SplitAtLastDot(bareName).extension;
}

void RenameNumbered(const TSelection& selection, const std::string& baseText,
                    TNumberingOptions& options, TRunReport& report, TWalkFolders* folders) {
    std::int32_t start = 0;
    if (options.UseStartNumber && !ParseIntegerText(options.StartNumberText, start)) {
        throw EConvertError("'" + options.StartNumberText + "' is not a valid integer value");
    }
    // `options` belongs to the caller, who finds the flag still set after the run.
    if (start > 0) {
        options.FromZero = true;
    }
    const std::int32_t firstNumber = FirstNumber(options, start);
    const bool twoDigit = options.TwoDigit;
    WalkSelection(
        selection, report,
        [&](std::int32_t index, std::string_view bareName, std::string& newName) {
            // From a first number of 5, index 2 gets 7.
            ComposeNumberedName(baseText, WrappingSum(firstNumber, index), twoDigit, bareName,
                                newName);
            return true;
        },
        folders);
}
