#include "window/open_dialog/natural_order.h"

#include <algorithm>
#include <numeric>

QCollator NaturalCollator() {
    // The interface's language, not the user's LANG: a select-all numbers the same files in
    // the same order on every machine. ICU's Russian order puts Cyrillic before Latin.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

std::int64_t SortForListing(std::vector<TFolderEntry>& entries, TSortKeys keys) {
    // Keys compare as bytes, far cheaper than a collation per pair of names.
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (entries[a].isFolder != entries[b].isFolder)
            return entries[a].isFolder;
        if (const int byKey = keys[a]->compare(*keys[b]))
            return byKey < 0;
        return entries[a].name < entries[b].name;
    });
    keys = {};
    // Puts each entry in its place by following the cycles of the order, without a second
    // vector of entries.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        TFolderEntry held = std::move(entries[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            entries[at] = std::move(entries[from]);
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        entries[at] = std::move(held);
        order[at] = static_cast<std::uint32_t>(at);
    }
    return std::count_if(entries.begin(), entries.end(),
                         [](const TFolderEntry& entry) { return entry.isFolder; });
}
