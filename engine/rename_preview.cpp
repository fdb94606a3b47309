#include "engine/rename_preview.h"

#include "engine/extension_replacement.h"
#include "engine/integer_text.h"
#include "engine/rename_in_place.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

TRenamePreview::TRenamePreview(std::int32_t files)
    : files_(files),
      blocks_(static_cast<std::size_t>((files + kRowsPerBlock - 1) / kRowsPerBlock)) {}

const TPreviewRow& TRenamePreview::Row(std::int32_t index) const {
    // A row the walk never came to: a start number refused, or a selection cut short.
    static const TPreviewRow kNotComeTo;
    const std::unique_ptr<TPreviewRow[]>& block =
        blocks_[static_cast<std::size_t>(index / kRowsPerBlock)];
    return block ? block[index % kRowsPerBlock] : kNotComeTo;
}

TPreviewRow& TRenamePreview::Writable(std::int32_t index) {
    std::unique_ptr<TPreviewRow[]>& block =
        blocks_[static_cast<std::size_t>(index / kRowsPerBlock)];
    if (!block) {
        block = std::make_unique<TPreviewRow[]>(kRowsPerBlock);
    }
    return block[index % kRowsPerBlock];
}

std::string_view TRenamePreview::Keep(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > kTextChunk - textUsed_) {
        // A text longer than a chunk has one of its own.
        text_.push_back(std::make_unique<char[]>(std::max(text.size(), kTextChunk)));
        textUsed_ = 0;
    }
    char* kept = text_.back().get() + textUsed_;
    std::copy(text.begin(), text.end(), kept);
    textUsed_ += text.size();
    return {kept, text.size()};
}

void TRenamePreview::Finish(bool startNumberRefused) {
    startNumberRefused_ = startNumberRefused;
    Publish(Files());
    finished_.store(true, std::memory_order_release);
}

std::shared_ptr<const TListedFolder> TPreviewListings::Of(int folder, dev_t device, ino_t inode) {
    std::shared_ptr<const TListedFolder>& listing = listed_[{device, inode}];
    if (!listing) {
        listing = ListFolder(folder);
    }
    return listing;
}

namespace {

// Rows handed on at a time: a screenful first, at once, then enough that the hand-over costs
// each row little.
constexpr std::int32_t kFirstRows = 64;
constexpr std::int32_t kRowsPerProgress = 4096;

// The preview's folders for the walk: each the rename folder of a stand-in for its listing,
// made once per preview, and the rows it fills in as the walk tells it of each file.
class TPreviewFolders final : public TWalkFolders {
public:
    TPreviewFolders(const TSelection& selection, TPreviewListings& listings,
                    TRenamePreview& preview, TRunReport& report,
                    const std::function<bool()>& superseded, const std::function<void()>& progress)
        : selection_(selection), listings_(listings), preview_(preview), report_(report),
          superseded_(superseded), progress_(progress) {}

    void Visit(std::int32_t index) override {
        preview_.Publish(index);
        if (index == kFirstRows || (index > 0 && index % kRowsPerProgress == 0)) {
            progress_();
        }
        if (superseded_()) {
            report_.stopRequested.store(true);
        }
        // The rows say what the refusals would: the report need not keep them.
        report_.refusals.clear();
        current_ = index;
        preview_.Writable(index).outcome = poNoDot; // unless the walk comes to rename it
    }

    TRenameFolder& For(std::int32_t index, std::string_view folderPath) override {
        const TFileDescriptor* held = HeldFolderOf(selection_, index);
        if (last_ == nullptr || held != lastHeld_ || (held == nullptr && folderPath != lastPath_)) {
            lastHeld_ = held;
            lastPath_.assign(folderPath);
            last_ = &Open(held);
        }
        if (last_->standIn) {
            last_->standIn->SetCurrentFile(index);
        }
        return *last_->folder;
    }

    void Renamed(std::string_view bareName, std::string_view newName) override {
        TPreviewRow& row = preview_.Writable(current_);
        const std::string_view stored = StoredNewName(bareName, newName);
        row.outcome = stored == bareName ? poSameName : poRenamed;
        row.newName = preview_.Keep(stored);
        if (row.outcome == poRenamed) {
            preview_.CountRenamed();
        }
    }

    void Refused(const TRenameFolder&, const TRefusal& refusal) override {
        TPreviewRow& row = preview_.Writable(current_);
        row.newName = preview_.Keep(StoredNewName(refusal.bareName, refusal.newName));
        row.reason = refusal.reason;
        row.systemError = refusal.systemError;
        row.outcome = poRefused;
        if (refusal.reason == rfNameTaken) {
            const std::int32_t earlier =
                last_->standIn ? last_->standIn->RenamedBy(refusal.holderName) : -1;
            row.outcome = earlier >= 0 ? poTakenByEarlier : poTakenByOther;
            row.earlierFile = earlier;
            row.detail = preview_.Keep(refusal.holderName);
        } else if (refusal.reason == rfNameNotAllowed && refusal.systemError == ENAMETOOLONG) {
            row.outcome = poTooLong;
        } else if (refusal.reason == rfNameNotAllowed && last_->listing) {
            if (const char refused = CharacterRefused(row.newName, last_->listing->fatCharacters);
                refused != 0) {
                row.outcome = poCharacter;
                row.detail = preview_.Keep(std::string_view(&refused, 1));
            }
        }
    }

private:
    // One folder of the preview. The stand-in goes first, and its descriptors with it, before
    // the rename folder closes its own.
    struct TFolder {
        std::unique_ptr<TRenameFolder> folder;
        std::shared_ptr<const TListedFolder> listing;
        std::unique_ptr<TFolderStandIn> standIn;
    };

    // The folder as the run would open it: the one held since the choice, or by its path.
    TFolder& Open(const TFileDescriptor* held) {
        int error = 0;
        struct stat status;
        TFileDescriptor opened = TRenameFolder::OpenChosen(lastPath_, held, status, error);
        if (!opened.Valid()) {
            return Refusing(error);
        }
        TFolder& folder = byIdentity_[{status.st_dev, status.st_ino}];
        if (!folder.folder) {
            folder.listing = listings_.Of(opened.Get(), status.st_dev, status.st_ino);
            if (folder.listing->error != 0) {
                // As the run's folder that cannot list its names: it refuses every rename.
                folder.folder =
                    std::make_unique<TRenameFolder>(TFileDescriptor(), folder.listing->error);
                return folder;
            }
            folder.standIn = std::make_unique<TFolderStandIn>(folder.listing);
            folder.standIn->Reserve(static_cast<std::size_t>(selection_.count));
            folder.folder = std::make_unique<TRenameFolder>(
                folder.standIn->Descriptor(), folder.listing->folded, TFolderStandIn::Calls());
        }
        return folder;
    }

    // A folder that the run could not open or list either: it refuses every rename with `error`.
    TFolder& Refusing(int error) {
        refusing_.push_back(std::make_unique<TFolder>());
        refusing_.back()->folder = std::make_unique<TRenameFolder>(TFileDescriptor(), error);
        return *refusing_.back();
    }

    const TSelection& selection_;
    TPreviewListings& listings_;
    TRenamePreview& preview_;
    TRunReport& report_;
    const std::function<bool()>& superseded_;
    const std::function<void()>& progress_;
    std::map<std::pair<dev_t, ino_t>, TFolder> byIdentity_;
    std::vector<std::unique_ptr<TFolder>> refusing_;
    TFolder* last_ = nullptr;
    const TFileDescriptor* lastHeld_ = nullptr;
    std::string lastPath_;
    std::int32_t current_ = 0;
};

} // namespace

void PreviewRenames(const TSelection& selection, const TPreviewAsk& ask, TPreviewListings& listings,
                    TRenamePreview& preview, const std::function<bool()>& superseded,
                    const std::function<void()>& progress) {
    TRunReport report;
    TPreviewFolders folders(selection, listings, preview, report, superseded, progress);
    bool startNumberRefused = false;
    try {
        if (ask.run == prNumbered) {
            // The run's own copy of the options: a start number above 0 changes FromZero.
            TNumberingOptions options = ask.options;
            RenameNumbered(selection, ask.text, options, report, &folders);
        } else {
            ReplaceExtensions(selection, ask.text, report, &folders);
        }
    } catch (const EConvertError&) {
        startNumberRefused = true;
    }
    if (!report.stopRequested.load()) {
        preview.Finish(startNumberRefused);
    }
}
