// What every run shares: the selection, the running total, the name functions and the walk.
//
//   TSelection --WalkSelection--> per file: raise ProcessedTotal, BareName (chosen_paths.h),
//              the run composes the new name --> RenameInPlace (rename_in_place.h),
//              the one step that renames a file
//
// The walk opens each folder once and, before its first rename in two steps (on a card, its first
// rename of any kind), writes the run's journal for it (folder_journal.h); before it returns, it
// makes every rename durable (durable_renames.h). It touches the file system through the table
// of system calls (system_calls.h), as the rename does.
#pragma once

#include "engine/chosen_paths.h"
#include "engine/run_report.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Files visited by all runs since the start: raised by one as the first step for every file.
extern std::int32_t ProcessedTotal;

// A bare name split at its last dot; dotPosition counts bytes from 1 and is 0 without a dot.
struct TNameSplit {
    std::int32_t dotPosition;
    std::string_view base;
    std::string_view extension;
};
TNameSplit SplitAtLastDot(std::string_view bareName);

class TRenameFolder;

// The folders a walk renames in, and what it tells them of each file: by default the run's own
// folders on disk, opened, journaled and made durable as the walk's header says; or folders
// that a table of calls stands in for, which rename nothing (rename_preview.h).
class TWalkFolders {
public:
    virtual ~TWalkFolders() = default;
    // The walk has come to the file at `index`; every file before it is done with.
    virtual void Visit(std::int32_t index) = 0;
    // The folder of the file at `index`, whose path names it as `folderPath`.
    virtual TRenameFolder& For(std::int32_t index, std::string_view folderPath) = 0;
    // The file that For was last asked about, `bareName`, has been renamed to `newName` (as
    // StoredNewName stores it), or kept its name as `refusal` says.
    virtual void Renamed(std::string_view bareName, std::string_view newName) = 0;
    virtual void Refused(const TRenameFolder& folder, const TRefusal& refusal) = 0;
};

// Visits the selection in order: counts each file, then renames it in its own folder to the
// name that `compose` gives, and notes in `report` what became of it. A refused rename is
// listed there and the walk goes on; a stop asked in `report` ends it before the next file.
// `folders`, when given, stands in for the run's own folders.
void WalkSelection(const TSelection& selection, TRunReport& report, const TComposeName& compose,
                   TWalkFolders* folders = nullptr);

// Appends the new extension, composed from the old one, to `newName`.
using TComposeExtension = std::function<void(std::string_view extension, std::string& newName)>;

// The walk of the extension runs: a bare name holding a dot keeps its base and gets, after its
// last dot, the extension that `compose` gives; a name without a dot is counted and left alone.
void WalkExtensions(const TSelection& selection, TRunReport& report,
                    const TComposeExtension& compose, TWalkFolders* folders = nullptr);

// The new name of one file in an extension run: its base, a dot and the extension `compose`
// gives; false for a name without a dot, which the run leaves alone.
bool ComposeExtensionName(std::string_view bareName, const TComposeExtension& compose,
                          std::string& newName);
