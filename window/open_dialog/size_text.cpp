#include "window/open_dialog/size_text.h"

#include <QLocale>

namespace {

// «1 байт», «2 байта», «5 байт»: the Russian plural by the last two digits.
QString ByteCount(std::int64_t bytes) {
    const std::int64_t lastTwo = bytes % 100;
    const std::int64_t last = bytes % 10;
    const bool fewForm = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return QStringLiteral("%1 %2").arg(bytes).arg(fewForm ? QStringLiteral("байта")
                                                          : QStringLiteral("байт"));
}

} // namespace

QString SizeText(std::int64_t bytes) {
    if (bytes < 1024)
        return ByteCount(bytes);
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
