// The window's words for the files a run did not rename: the line on the finish page and the
// list behind «Подробнее…», each reason of the engine worded in Russian.
#pragma once

#include "engine/run_report.h"

#include <QString>

#include <cstdint>
#include <vector>

// "Не переименованы: 2 из 3"
QString RefusedLine(std::size_t refused, std::int32_t visited);

// Why one file kept its name, e.g. "имя «Foto1.txt» уже занято".
QString RefusalReasonText(const TRefusal& refusal);

// One line of the list: the old name and the reason.
QString RefusalListLine(const TRefusal& refusal);

// The first `shown` lines of the list, then how many more there are, so that the box stays
// small for any number of refusals.
QString RefusalListText(const std::vector<TRefusal>& refusals, std::size_t shown);
