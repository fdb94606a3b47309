// The order of the open dialog's list, as file managers sort: folders first, then files; letter
// case ignored and digit runs compared by their value (IMG_2 before IMG_10), ties by the bytes.
#pragma once

#include "window/open_dialog/folder_entry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

// The sort keys of a run of names, in the names' order, in one block: a million keys are a few
// tens of megabytes, not a million allocations, and compare as plain bytes.
struct TSortKeys {
    std::string bytes;               // each key ends with a zero byte, found nowhere else in it
    std::vector<std::uint32_t> ends; // where each key ends in `bytes`, past its zero

    void Append(const TSortKeys& other);
};

// The collator of the interface's language, Russian, in numeric mode, ignoring case, whatever
// the user's locale (ICU's). One a thread: a collator is not shared between threads.
class TNaturalCollator {
public:
    TNaturalCollator();
    ~TNaturalCollator();
    TNaturalCollator(const TNaturalCollator&) = delete;
    TNaturalCollator& operator=(const TNaturalCollator&) = delete;

    // Appends the key of a name given as the bytes on disk (bytes that are not UTF-8 count as
    // replacement characters, as they are shown).
    void AppendKey(std::string_view name, TSortKeys& keys);

private:
    struct TCloser {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, TCloser> collator_;
    std::u16string text_; // the name in UTF-16, kept between calls
};

// Sorts the entries in place by their keys (one a entry, in the entries' order); gives the
// number of folders, which come first.
std::int64_t SortForListing(std::vector<TFolderEntry>& entries, TSortKeys keys);
