// A folder as it was listed, standing in for it behind a table of system calls: the engine's own
// rename steps run against it and change only its copy of the names, so that they show what
// they would do to the folder without touching it (rename_preview.h). It answers as the folder's
// file system would while nothing else changes the folder: a name taken, a name longer than the
// folder takes (name_limit.h), a character that a FAT, exFAT or NTFS card cannot store, a file
// gone. It tells letter case apart, as ext4 does; the engine's own index of folded names does
// not, so that a card's case-insensitive look-ups change no outcome.
#pragma once

#include "engine/folded_name_index.h"
#include "engine/name_limit.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// The entries of one folder, read once, with the folded index of their names that a rename
// folder begins from, and what its file system takes.
struct TListedFolder {
    std::vector<std::string> names;
    // Where each name stands in `names`.
    std::unordered_map<std::string_view, std::uint32_t> positions;
    TFoldedNameIndex folded;
    TNameLimit limit;
    bool fatCharacters = false; // a card's rules of characters apply (card_names.h)
    int error = 0;              // the errno where the folder could not be opened or listed
};

// Lists the folder open as `folder` through the process's table; an empty listing with `error`
// set where it cannot be read to its end.
std::shared_ptr<const TListedFolder> ListFolder(int folder);

// Whether a folder on a file system with `fatCharacters` takes `name` as to its characters; the
// first character it refuses, or 0 where none is.
char CharacterRefused(std::string_view name, bool fatCharacters);

// One folder's copy of its names during one preview. Made, used and ended on one thread; the
// table's readdir may also be called on a helper thread of the listing (entry_names.h) while
// that thread waits for it.
class TFolderStandIn {
public:
    explicit TFolderStandIn(std::shared_ptr<const TListedFolder> listing);
    ~TFolderStandIn();
    TFolderStandIn(const TFolderStandIn&) = delete;
    TFolderStandIn& operator=(const TFolderStandIn&) = delete;

    // The table that answers for every stand-in, and a descriptor of this one's own for a
    // rename folder to take over; nothing is opened on disk through either.
    static const TSystemCalls& Calls();
    TFileDescriptor Descriptor() const;

    // Room for the names that `renames` renames change, made at once.
    void Reserve(std::size_t renames);
    // The file of the selection whose rename comes next: a name it takes is known as its.
    void SetCurrentFile(std::int32_t index) { currentFile_ = index; }
    // The file of the selection that gave an entry its name `name` by a rename; -1 for an
    // entry that is there as listed, or none.
    std::int32_t RenamedBy(std::string_view name) const;

    // The table's calls, for the stand-in that their descriptor names.
    int Rename(const char* from, const char* to, bool replace);
    int Link(const char* from, const char* to);
    int Unlink(const char* name);
    int Create(const char* name);
    int Status(const char* name, struct stat* status) const;
    // The names of the entries as a listing gives them: an entry a time, "" at the end.
    std::string_view EntryAt(std::size_t& cursor) const;

private:
    // What became of an entry whose name a rename has touched: the file it now names (0 for
    // none), whether it is empty, and the file of the selection whose rename gave it.
    struct TChanged {
        std::uint64_t file = 0;
        bool empty = false;
        std::int32_t renamedBy = -1;
    };
    // The file that `name` names now (0 for none), and whether it is one of the engine's own
    // empty placeholders.
    struct TEntry {
        std::uint64_t file;
        bool empty;
    };
    TEntry EntryOf(std::string_view name) const;
    void SetFile(std::string_view name, std::uint64_t file, bool empty);
    int RefusedNewName(std::string_view name) const;

    // Looked up by the views that the calls' names are, without a copy.
    struct TNameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>()(name);
        }
    };

    std::shared_ptr<const TListedFolder> listing_;
    // The changed names live as long as the preview, and go with it at once.
    std::pmr::monotonic_buffer_resource arena_;
    std::pmr::unordered_map<std::pmr::string, TChanged, TNameHash, std::equal_to<>> changed_{
        &arena_};
    std::vector<std::string_view> changedOrder_; // for the listing, in the order first changed
    std::uint64_t nextFile_;
    std::int32_t currentFile_ = -1;
    TFileDescriptor identity_; // an anonymous file of its own, which its table knows it by
    ino_t inode_ = 0;
};
