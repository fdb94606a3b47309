// The names of a folder's entries, read on a thread of its own while the caller works on the
// names read so far: in a folder of 100 000 entries on tmpfs the kernel's listing takes some
// 0.45 µs an entry and the folding and indexing of a name another 0.2, which then pass within
// the listing's own time instead of after it.
#pragma once

#include "engine/system_calls.h"

#include <dirent.h>
#include <functional>
#include <string_view>

// Calls `take` on the calling thread with the name of every entry of `entries` but "." and "..",
// in the order the folder lists them. The readdir calls go through `calls`, the table of system
// calls unless a folder's own table stands in for it,
// one after another as ever, on a helper thread once the folder turns out to hold more than a
// batch of entries, and while the caller is in ForEachEntryName only. Gives 0, or the errno
// where the list could not be read to its end (the names before it were taken).
int ForEachEntryName(DIR* entries, const std::function<void(std::string_view)>& take,
                     const TSystemCalls& calls = SystemCalls);
