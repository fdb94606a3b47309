#include "window/open_dialog/natural_order.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <numeric>

void TSortKeys::Append(const TSortKeys& other) {
    const auto base = static_cast<std::uint32_t>(bytes.size());
    bytes += other.bytes;
    ends.reserve(ends.size() + other.ends.size());
    for (const std::uint32_t end : other.ends)
        ends.push_back(base + end);
}

void TNaturalCollator::TCloser::operator()(UCollator* collator) const {
    ucol_close(collator);
}

TNaturalCollator::TNaturalCollator() {
    // The interface's language, not the user's LANG: a select-all numbers the same files in
    // the same order on every machine. ICU's Russian order puts Cyrillic before Latin; the
    // secondary strength tells accents apart but not letter case.
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open("ru_RU", &status));
    if (U_FAILURE(status))
        collator_.reset(); // without ICU's data every key is empty: the order is by bytes
    if (!collator_)
        return;
    ucol_setAttribute(collator_.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator_.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator_.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
}

TNaturalCollator::~TNaturalCollator() = default;

void TNaturalCollator::AppendKey(std::string_view name, TSortKeys& keys) {
    const std::size_t start = keys.bytes.size();
    if (collator_) {
        // A UTF-16 name is at most as many units as the UTF-8 one has bytes.
        text_.resize(name.size());
        std::int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(text_.data(), static_cast<std::int32_t>(text_.size()), &length,
                             name.data(), static_cast<std::int32_t>(name.size()), 0xFFFD, nullptr,
                             &status);
        if (U_SUCCESS(status)) {
            // Most keys fit a guess of 4 bytes a letter; a longer one is asked for again.
            std::size_t room = 4 * static_cast<std::size_t>(length) + 16;
            for (;;) {
                keys.bytes.resize(start + room);
                const std::int32_t needed =
                    ucol_getSortKey(collator_.get(), text_.data(), length,
                                    reinterpret_cast<std::uint8_t*>(keys.bytes.data() + start),
                                    static_cast<std::int32_t>(room));
                if (needed <= 0) {
                    keys.bytes.resize(start);
                    break;
                }
                if (static_cast<std::size_t>(needed) <= room) {
                    keys.bytes.resize(start + static_cast<std::size_t>(needed));
                    break;
                }
                room = static_cast<std::size_t>(needed);
            }
        }
    }
    if (keys.bytes.size() == start)
        keys.bytes.push_back('\0');
    keys.ends.push_back(static_cast<std::uint32_t>(keys.bytes.size()));
}

namespace {

// An entry's place in the sort: the eight bytes of its key past the prefix all keys share,
// read as one number, decide most comparisons without touching the key itself; camera names
// (IMG_0000001.JPG and on) share a long prefix and differ just past it.
struct TSortItem {
    std::uint64_t head;
    std::uint32_t entry;
};

std::uint64_t HeadAt(const char* key, std::size_t size, std::size_t from) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head <<= 8;
        if (from + i < size)
            head |= static_cast<unsigned char>(key[from + i]);
    }
    return head;
}

} // namespace

std::int64_t SortForListing(std::vector<TFolderEntry>& entries, TSortKeys keys) {
    const std::size_t count = entries.size();
    const auto keyAt = [&](std::uint32_t i) {
        const std::uint32_t begin = i == 0 ? 0 : keys.ends[i - 1];
        return std::string_view(keys.bytes.data() + begin, keys.ends[i] - begin);
    };
    std::size_t shared = count == 0 ? 0 : keyAt(0).size();
    for (std::uint32_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view first = keyAt(0), key = keyAt(i);
        std::size_t same = 0;
        while (same < shared && same < key.size() && first[same] == key[same])
            ++same;
        shared = same;
    }

    std::vector<TSortItem> items(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view key = keyAt(i);
        items[i] = {HeadAt(key.data(), key.size(), shared), i};
    }
    // Folders first, each part in the order of the keys, then of the bytes.
    const auto filesBegin =
        std::stable_partition(items.begin(), items.end(),
                              [&](const TSortItem& item) { return entries[item.entry].isFolder; });
    const auto before = [&](const TSortItem& a, const TSortItem& b) {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads: the rest of the keys (past the heads; zero-ended), then the names.
        const std::string_view keyA = keyAt(a.entry), keyB = keyAt(b.entry);
        const std::size_t past = std::min({shared + 8, keyA.size(), keyB.size()});
        if (const int byKey = keyA.substr(past).compare(keyB.substr(past)))
            return byKey < 0;
        return entries[a.entry].name < entries[b.entry].name;
    };
    std::sort(items.begin(), filesBegin, before);
    std::sort(filesBegin, items.end(), before);
    const auto folderCount = static_cast<std::int64_t>(filesBegin - items.begin());
    keys = {};

    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].entry;
    items = {};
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
    return folderCount;
}
