// The change-name run: every selected file becomes the typed base text, a running number, a dot
// and its old extension.
#pragma once

#include "engine/integer_text.h"
#include "engine/rename_batch.h"

#include <cstdint>
#include <string>

struct TNumberingOptions {
    bool FromZero = false;
    bool TwoDigit = false;
    bool UseStartNumber = false;
    std::string StartNumberText;
};

// The decimal text of `number`, with a "0" in front of any number of 9 or less under `twoDigit`.
std::string NumberText(std::int32_t number, bool twoDigit);

// The number of the first file: the start number (`start`, 0 when it is off) or the one after
// it; a start above 0 counts from itself, as FromZero does.
std::int32_t FirstNumber(const TNumberingOptions& options, std::int32_t start);

// The new bare name of a file of the change-name run: the base text, its number, a dot and the
// extension of `bareName`.
void ComposeNumberedName(std::string_view baseText, std::int32_t number, bool twoDigit,
                         std::string_view bareName, std::string& newName);

// Throws EConvertError before touching any file when the start number is on and does not
// convert. A start number above 0 turns `options.FromZero` on, and it stays on.
// `folders`, when given, stands in for the run's own (WalkSelection).
void RenameNumbered(const TSelection& selection, const std::string& baseText,
                    TNumberingOptions& options, TRunReport& report,
                    TWalkFolders* folders = nullptr);
