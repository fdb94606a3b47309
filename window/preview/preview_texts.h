// The name page's words for what the run would do: the line of counts under the controls and,
// for each file, its new name or why it keeps its name.
#pragma once

#include "engine/rename_preview.h"

#include <QString>

#include <cstdint>
#include <string>

// "Будет переименовано: 3 из 4"; the first number is "…" while it is being worked out.
QString PreviewCountsLine(std::int32_t renamed, std::int32_t files);
QString PendingCountsLine(std::int32_t files);

// What becomes of the file `bareName` of `row`: its new name, or "остаётся: " and why.
// `earlierName` is the name, before the run, of the file that takes the name first.
QString PreviewRowText(const TPreviewRow& row, const std::string& bareName,
                       const std::string& earlierName);

// Whether the file of `row` keeps its name.
bool KeepsItsName(const TPreviewRow& row);

// The row of a run that would refuse its start number before it touched any file.
QString StartNumberRefusedText();
