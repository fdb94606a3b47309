// The file-name box's reading of typed names: any text is read without a crash, and names
// quoted by QuoteFileNames read back as themselves. The input's first byte splits the rest
// into names at each occurrence of itself.
#include "window/open_dialog/file_name_text.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The names that QuoteFileNames can hand over: not empty, with no quote that ends one early.
bool Quotable(const QString& name) {
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i + 1 < name.size(); ++i)
        if (name[i] == QLatin1Char('"') && name[i + 1].isSpace())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& name : ParseFileNames(text))
        if (name.isEmpty())
            std::abort();
    if (text.isEmpty())
        return 0;
    const QChar separator = text[0];
    QStringList names;
    for (const QString& name : text.mid(1).split(separator))
        if (Quotable(name))
            names << name;
    if (ParseFileNames(QuoteFileNames(names)) != names)
        std::abort();
    return 0;
}
