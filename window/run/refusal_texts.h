// The window's words for the files a run did not rename: the line on the finish page and the
// list behind «Подробнее…», each reason of the engine worded in Russian.
#pragma once

#include "engine/run_report.h"

#include <QString>

#include <cstdint>
#include <vector>

// "Не переименованы: 2 из 3"
QString RefusedLine(std::size_t refused, std::int32_t visited);

// Why one file kept its name, e.g. "имя «x1.txt» уже занято файлом «X1.TXT»".
QString RefusalReasonText(const TRefusal& refusal);

// One file and why it kept its name, on one line: the old name and the reason.
QString RefusalListLine(const TRefusal& refusal);

// The list: the refused files grouped by reason, the reasons in the order they first came,
// each a heading with its count ("Имя уже занято (2):") and its files under it, one a line, in
// the run's order, with the new name where the reason is about it. A card pulled mid-run gives
// one heading for thousands of files, not thousands of lines that say the same.
QString RefusalListText(const std::vector<TRefusal>& refusals);
