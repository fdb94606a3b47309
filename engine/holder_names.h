// Who holds a taken name: the folder's entries by folded name, spelt as on disk, so that a
// refusal can say "X1.TXT" where "x1.txt" was wanted. The folder's index keeps folded names only;
// this list is read only when a rename is first refused for a taken name, so a run without such
// refusals pays nothing for it, and is then kept up to date with the run's own renames.
#pragma once

#include "engine/system_calls.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class THolderNames {
public:
    // The entry that folds to `folded`, other than `self`, as spelt on disk; `wanted` itself
    // where it is there. Read from `folder` on the first call, and again on a miss once enough
    // look-ups have passed since the last reading that a reading costs each of them little.
    // Empty where none is found.
    std::string Find(const TSystemCalls& calls, int folder, const std::string& folded,
                     std::string_view self, std::string_view wanted);
    // The run moved the entry `from` to `to`; nothing to do before the first reading.
    void Moved(const std::string& fromFolded, std::string_view from, const std::string& toFolded,
               std::string_view to);
    // The folder changed in a way the run does not follow name by name: read it again when next
    // asked.
    void Forget() { read_ = false; }

private:
    void Read(const TSystemCalls& calls, int folder);
    std::string Lookup(const std::string& folded, std::string_view self,
                       std::string_view wanted) const;

    bool read_ = false;
    std::unordered_multimap<std::string, std::string> spelledByFolded_;
    std::size_t lookupsSinceRead_ = 0;
};
