// What the change-name or the change-extension run would do to the chosen files, worked out
// while the user types: the run itself (RenameNumbered, ReplaceExtensions, the walk and
// RenameInPlace) over folders that their listings stand in for (folder_stand_in.h), so that the
// preview cannot part from the run. Nothing on disk is renamed, and ProcessedTotal is not raised.
// What it shows is what the run does as long as nothing else changes the folder meanwhile.
#pragma once

#include "engine/folder_stand_in.h"
#include "engine/numbered_renaming.h"
#include "engine/run_report.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

enum TPreviewOutcome : std::uint8_t {
    poPending,        // not worked out yet
    poRenamed,        // the file becomes newName
    poSameName,       // its new name is the name it has
    poNoDot,          // an extension run leaves a name without a dot alone
    poTakenByOther,   // an entry that the run does not rename holds newName: `detail`
    poTakenByEarlier, // the file at `earlierFile` takes newName first
    poTooLong,        // newName is longer than the folder takes
    poCharacter,      // the folder's card cannot store the character `detail` of newName
    poRefused,        // refused for `reason` (and `systemError`), as the run's refusals say
};

// One file of the preview. Its texts are held by the preview (TRenamePreview::Keep).
struct TPreviewRow {
    std::string_view newName; // as the rename would store it, or as the run meant to give it
    std::string_view detail;
    std::int32_t earlierFile = -1;
    TRefusalReason reason = rfOtherError;
    int systemError = 0;
    TPreviewOutcome outcome = poPending;
};

enum TPreviewRun : std::uint8_t { prNumbered, prReplaceExtensions };

// The run that the enter button would start, with the text and options as they stand now.
struct TPreviewAsk {
    TPreviewRun run = prNumbered;
    std::string text;
    TNumberingOptions options;
};

// The rows of one preview, one for each chosen file in the run's order: written by the thread
// that works them out, and read by another up to Done(). They are kept in blocks, each made as
// the walk comes to it, so that a new preview costs nothing before its first rows, whatever the
// number of files, and no block ever moves while another thread reads it.
class TRenamePreview {
public:
    explicit TRenamePreview(std::int32_t files);

    std::int32_t Files() const { return files_; }
    // The rows before this one are worked out and no longer change.
    std::int32_t Done() const { return done_.load(std::memory_order_acquire); }
    const TPreviewRow& Row(std::int32_t index) const;
    // Once every row is done: the files the run would give a new name, and whether it would
    // refuse its start number instead of touching any file.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    std::int32_t Renamed() const { return renamed_; }
    bool StartNumberRefused() const { return startNumberRefused_; }

    // For the thread that works the rows out. Keep gives a copy of `text` that the preview
    // holds, where it never moves while it lives.
    TPreviewRow& Writable(std::int32_t index);
    std::string_view Keep(std::string_view text);
    void Publish(std::int32_t done) { done_.store(done, std::memory_order_release); }
    void CountRenamed() { ++renamed_; }
    void Finish(bool startNumberRefused);

private:
    static constexpr std::int32_t kRowsPerBlock = 4096;
    static constexpr std::size_t kTextChunk = 256 * 1024;

    std::int32_t files_;
    // As many as the rows need, made empty: only the blocks themselves are made as they come.
    std::vector<std::unique_ptr<TPreviewRow[]>> blocks_;
    // The rows' texts, one after another in chunks: a few allocations for a million names, and
    // as few to free when the preview goes.
    std::vector<std::unique_ptr<char[]>> text_;
    std::size_t textUsed_ = kTextChunk;
    std::atomic<std::int32_t> done_{0};
    std::int32_t renamed_ = 0;
    bool startNumberRefused_ = false;
    std::atomic<bool> finished_{false};
};

// The folders that previews have listed, each read once, the first time a preview comes to
// it; for one thread at a time.
class TPreviewListings {
public:
    std::shared_ptr<const TListedFolder> Of(int folder, dev_t device, ino_t inode);

private:
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<const TListedFolder>> listed_;
};

// Works `preview` out for `selection` and `ask`: row by row, calling `progress` every so many
// rows; ends early, unfinished, where `superseded` says so before a file.
void PreviewRenames(const TSelection& selection, const TPreviewAsk& ask, TPreviewListings& listings,
                    TRenamePreview& preview, const std::function<bool()>& superseded,
                    const std::function<void()>& progress);
