#include "window/open_dialog/size_text.h"

#include <QLocale>

QString SizeText(std::int64_t bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ", "ПБ"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1023,96 KiB rounds to «1024,0 КБ»: such a size is written in the next unit.
    while (value >= 1023.95 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    static const QLocale russian(QLocale::Russian);
    return russian.toString(value, 'f', 1) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}
