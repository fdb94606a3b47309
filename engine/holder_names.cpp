#include "engine/holder_names.h"

#include "engine/case_folding.h"
#include "engine/entry_names.h"
#include "engine/system_calls.h"
#include "handles/directory_stream.h"

namespace {

// A miss reads the folder again only once the look-ups since the last reading pay for it at
// this many entries each: 100 000 refusals in a 100 000-entry folder cost 64 readings at most.
constexpr std::size_t kEntriesPerLookup = 64;

} // namespace

// Where the listing fails, the refusal only goes without its holder.
void THolderNames::Read(const TSystemCalls& calls, int folder) {
    read_ = true;
    lookupsSinceRead_ = 0;
    spelledByFolded_.clear();
    const TDirectoryStream entries = TDirectoryStream::Duplicate(folder, calls.fdopendir);
    if (!entries.Valid()) {
        return;
    }
    entries.Rewind(); // the copy shares the position where the folder's first reading ended
    std::string folded;
    ForEachEntryName(
        entries.Get(),
        [&](std::string_view name) {
            FoldName(name, folded);
            spelledByFolded_.emplace(folded, name);
        },
        calls);
}

std::string THolderNames::Lookup(const std::string& folded, std::string_view self,
                                 std::string_view wanted) const {
    std::string holder;
    const auto [first, last] = spelledByFolded_.equal_range(folded);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == wanted) {
            return entry->second;
        }
        if (holder.empty() && entry->second != self) {
            holder = entry->second;
        }
    }
    return holder;
}

std::string THolderNames::Find(const TSystemCalls& calls, int folder, const std::string& folded,
                               std::string_view self, std::string_view wanted) {
    const bool readNow = !read_;
    if (readNow) {
        Read(calls, folder);
    }
    std::string holder = Lookup(folded, self, wanted);
    ++lookupsSinceRead_;
    if (holder.empty() && !readNow &&
        lookupsSinceRead_ * kEntriesPerLookup > spelledByFolded_.size()) {
        Read(calls, folder); // another program may have put it there since
        holder = Lookup(folded, self, wanted);
    }
    return holder;
}

void THolderNames::Moved(const std::string& fromFolded, std::string_view from,
                         const std::string& toFolded, std::string_view to) {
    if (!read_) {
        return;
    }
    const auto [first, last] = spelledByFolded_.equal_range(fromFolded);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == from) {
            spelledByFolded_.erase(entry);
            break;
        }
    }
    spelledByFolded_.emplace(toFolded, to);
}
