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

// One line of the list: the old name and the reason.
QString RefusalListLine(const TRefusal& refusal);

// Every line of the list, one refused file a line, in the run's order.
QString RefusalListText(const std::vector<TRefusal>& refusals);
