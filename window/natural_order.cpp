/*
 * Sorts a folder's entries through an index: the collation keys stay in the entries' first order
 * while only 32-bit positions move, and the entries are then moved once each into their places.
 */
#include "natural_order.h"

#include <algorithm>
#include <numeric>

QCollator NaturalCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

std::int64_t SortForListing(std::vector<TFolderEntry>& entries) {
    const QCollator collator = NaturalCollator();
    // One key per name: comparing keys is a byte compare, far cheaper than a collation per pair.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const TFolderEntry& entry : entries)
        keys.push_back(collator.sortKey(entry.shownName));
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    // Names that collate as equal, such as "a.jpg" and "A.jpg", fall through to their bytes, which
    // put "A.jpg" first, so the order does not depend on how the folder was read.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (entries[a].isFolder != entries[b].isFolder)
            return entries[a].isFolder;
        if (const int byKey = keys[a].compare(keys[b]))
            return byKey < 0;
        return entries[a].name < entries[b].name;
    });
    keys = {};
    std::vector<TFolderEntry> sorted;
    sorted.reserve(entries.size());
    for (std::uint32_t index : order)
        sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
    // The folders stand first, so this count is also the index of the first file.
    return std::count_if(entries.begin(), entries.end(),
                         [](const TFolderEntry& entry) { return entry.isFolder; });
}
