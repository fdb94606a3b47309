// A size as Russian file managers write it: «512 байт», «2 байта», «1,9 КБ», «12,3 МБ», «4,0 ГБ»,
// whatever the user's locale.
#pragma once

#include <QString>

#include <cstdint>

QString SizeText(std::int64_t bytes);
