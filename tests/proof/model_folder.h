// A reference model of one folder under the rename rules, written apart from the engine: which
// names collide, what each run composes, and what a rename gives. The proof tests run the real
// engine on a real folder and compare it with this model.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The simple case folding of the letters the generated names use (letters of other scripts,
// and bytes that are no UTF-8, stand for themselves): a table of its own, not ICU's.
std::string ModelFold(std::string_view name);

// The runs, as the user starts them.
struct TModelRun {
    enum TKind { rkNumbered, rkReplaceExtensions, rkUpperExtensions, rkLowerExtensions };
    TKind kind = rkNumbered;
    std::string text; // the base text, or the new extension
    bool fromZero = false;
    bool twoDigit = false;
    bool useStartNumber = false;
    std::string startNumberText;
    // What the start number text stands for, known when the text was made.
    std::optional<std::int32_t> startNumber;
};

// The new name each run composes for the file at `index`; nothing for a name the run leaves
// alone. The numbered run also needs FromZero as the run's start leaves it (StartsFromZero).
std::optional<std::string> ComposedName(const TModelRun& run, std::int32_t index,
                                        std::string_view bareName);
bool StartsFromZero(const TModelRun& run);

enum TModelOutcome { moRenamed, moUnchanged, moTaken, moNotAllowed, moGone };

// One folder: every entry's name and content.
class TModelFolder {
public:
    // `caseInsensitive`: the folder is on exFAT, which finds a name in other letters of its own
    // upcase table and limits names to 255 UTF-16 units, not 255 bytes as ext4 does.
    TModelFolder(std::map<std::string, std::string> entries, bool caseInsensitive);

    // Renames `oldName` to `newName` by the rules the engine promises.
    TModelOutcome Rename(const std::string& oldName, std::string newName);
    const std::map<std::string, std::string>& Entries() const { return entries_; }
    // Whether the name finds a file, as the file system looks it up.
    bool Holds(const std::string& name) { return Find(name) != entries_.end(); }

    // Longer than the file system takes.
    bool TooLong(std::string_view name) const;

private:
    std::map<std::string, std::string>::iterator Find(const std::string& name);

    std::map<std::string, std::string> entries_;
    std::map<std::string, int> foldedCounts_; // how many entries fold to each folding
    bool caseInsensitive_;
};
