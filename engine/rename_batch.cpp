#include "engine/rename_batch.h"

#include "engine/durable_renames.h"
#include "engine/file_system_kind.h"
#include "engine/folder_journal.h"
#include "engine/rename_in_place.h"
#include "engine/system_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

std::int32_t ProcessedTotal = 0;

TNameSplit SplitAtLastDot(std::string_view bareName) {
    const std::size_t dot = bareName.rfind('.');
    if (dot == std::string_view::npos) {
        return {0, bareName, {}};
    }
    return {static_cast<std::int32_t>(dot + 1), bareName.substr(0, dot), bareName.substr(dot + 1)};
}

namespace {

// The folders of one run, each opened and read once, however the selection mixes them. A
// folder is what it is, not how its path is spelt: F, F/ and a symbolic link to F are one
// folder with one index of its names. A folder that comes to a rename in two steps gets its
// journal first, with the renames planned there from the current file on; so does a folder on
// a card, before its first rename of any kind (durable_renames.h). When the run ends, every
// folder it renamed in is made durable, each card synced once, and only then does its journal
// go, unless the run left something there between two steps: then it stays, for the next start
// with the card in; and so it does where the sync fails.
class TRunFolders final : public TWalkFolders {
public:
    TRunFolders(const TSelection& selection, const TComposeName& compose, TRunReport& report)
        : selection_(selection), compose_(compose), report_(report) {}
    ~TRunFolders() {
        report_.writingToCard.store(true);
        for (auto& [folder, state] : states_) {
            const bool journaled = state.journal.Written();
            if (!state.renamed && !journaled) {
                continue;
            }
            const int error = state.way == dwCardSync
                                  ? SyncCard(state, true)
                                  : MakeRenamesDurable(state.handle.Get(), dwFolderSync);
            if (error != 0) {
                report_.syncError.store(error);
            }
            if (state.journal.End(error)) {
                report_.journalKept.store(true);
            }
        }
        report_.writingToCard.store(false);
    }
    TRunFolders(const TRunFolders&) = delete;
    TRunFolders& operator=(const TRunFolders&) = delete;

    // Only a run's own walk counts its files: folders that a table stands in for rename none.
    void Visit(std::int32_t index) override {
        // Unsigned, so that even the 2^31st file cannot overflow.
        ProcessedTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(ProcessedTotal) + 1u);
        current_ = index;
    }

    // The folder of the file at `folderPath`, or, when given, the one held since the choice.
    TRenameFolder& For(std::int32_t index, std::string_view folderPath) override {
        const TFileDescriptor* held = HeldFolderOf(selection_, index);
        if (last_ != nullptr && held == lastHeld_ && (held != nullptr || folderPath == lastPath_)) {
            return *last_;
        }
        lastPath_.assign(folderPath);
        lastHeld_ = held;
        TRenameFolder*& folder = held != nullptr ? byHeld_[held] : byPath_[lastPath_];
        if (folder == nullptr) {
            folder = Open(lastPath_, held);
        }
        last_ = folder;
        const auto state = states_.find(folder);
        lastState_ = state != states_.end() ? &state->second : nullptr;
        return *last_;
    }

    // The last folder that For gave has renamed a file: on a card, synced every few seconds.
    void Renamed(std::string_view, std::string_view) override {
        if (lastState_ == nullptr) {
            return;
        }
        lastState_->renamed = true;
        if (lastState_->way == dwCardSync) {
            SyncCard(*lastState_, false);
        }
    }

    // The rename in `folder` was refused as `refusal` says: what it may have left between two
    // steps keeps the folder's journal.
    void Refused(const TRenameFolder& folder, const TRefusal& refusal) override {
        const auto found = states_.find(&folder);
        if (found != states_.end()) {
            found->second.journal.Refused(refusal);
        }
    }

private:
    // A folder of the run: a descriptor of its own for the sync, how its renames are made
    // durable, whether the run renamed anything there, and its journal.
    struct TFolderState {
        TFileDescriptor handle;
        dev_t device = 0;
        TDurableWay way = dwCardSync;
        bool renamed = false;
        TFolderJournal journal;
    };

    // A card's sync, and when it was last made, shared by every folder of the run on it.
    struct TCard {
        std::int64_t syncedAt = 0;
        bool renamedSince = false;
        int error = 0; // of the last sync
    };

    // Syncs the card of `state`'s folder where it has renames not yet synced: at the end of the
    // run (`last`), or once CardSyncInterval has passed since the last sync. 0 or the errno of
    // the card's last sync.
    int SyncCard(TFolderState& state, bool last) {
        TCard& card = cards_[state.device];
        if (!last) {
            if (!card.renamedSince) {
                card.renamedSince = true;
                if (card.syncedAt == 0) {
                    card.syncedAt = MonotonicNanoseconds();
                }
            }
            if (MonotonicNanoseconds() - card.syncedAt < syncInterval_) {
                return card.error;
            }
        } else if (!card.renamedSince && card.syncedAt != 0) {
            return card.error; // synced already, by another folder of the card
        }
        const bool wasWriting = report_.writingToCard.exchange(true);
        card.error = MakeRenamesDurable(state.handle.Get(), dwCardSync);
        report_.writingToCard.store(wasWriting);
        card.syncedAt = MonotonicNanoseconds();
        card.renamedSince = false;
        return card.error;
    }

    TRenameFolder* Open(const std::string& folderPath, const TFileDescriptor* held) {
        int error = 0;
        struct stat status;
        TFileDescriptor opened = TRenameFolder::OpenChosen(folderPath, held, status, error);
        if (!opened.Valid()) {
            refused_.push_back(std::make_unique<TRenameFolder>(TFileDescriptor(), error));
            return refused_.back().get();
        }
        auto& folder = byIdentity_[{status.st_dev, status.st_ino}];
        if (!folder) {
            TFileDescriptor handle = opened.Duplicate();
            folder = std::make_unique<TRenameFolder>(std::move(opened), 0);
            TFolderState& state = states_[folder.get()];
            state.handle = std::move(handle);
            state.device = status.st_dev;
            const std::int64_t kind = FileSystemKindOf(state.handle.Get());
            state.way = DurableWayOfKind(kind);
            folder->shortPassingNames = MovesLongerNames(kind);
            if (state.way == dwCardSync) {
                folder->journalEveryRename = true;
                if (syncInterval_ == 0) {
                    syncInterval_ = CardSyncInterval();
                }
            }
            // Nothing stops the run where the journal cannot be written: its renames are as
            // safe without, only what a crash leaves is not put right by itself.
            folder->beforeFirstTwoStep = [this, renameFolder = folder.get(), &state, folderPath,
                                          status] {
                if (const int error =
                        state.journal.Write(*renameFolder, state.handle.Get(), folderPath, status,
                                            selection_, compose_, current_);
                    error != 0) {
                    report_.journalError = error;
                }
            };
        }
        return folder.get();
    }

    std::map<std::pair<dev_t, ino_t>, std::unique_ptr<TRenameFolder>> byIdentity_;
    std::vector<std::unique_ptr<TRenameFolder>> refused_;
    std::unordered_map<std::string, TRenameFolder*> byPath_;
    std::unordered_map<const TFileDescriptor*, TRenameFolder*> byHeld_;
    std::string lastPath_;
    const TFileDescriptor* lastHeld_ = nullptr;
    TRenameFolder* last_ = nullptr;
    const TSelection& selection_;
    const TComposeName& compose_;
    TRunReport& report_;
    std::int32_t current_ = 0;
    std::map<const TRenameFolder*, TFolderState> states_;
    TFolderState* lastState_ = nullptr;
    std::map<dev_t, TCard> cards_;
    std::int64_t syncInterval_ = 0;
};

} // namespace

namespace {

void Walk(const TSelection& selection, TRunReport& report, const TComposeName& compose,
          TWalkFolders& folders) {
    std::string newName;
    TRefusal refusal;
    const auto held = static_cast<std::int64_t>(selection.paths.size());
    for (std::int32_t i = 0; i < selection.count && i < held; ++i) {
        if (report.stopRequested.load(std::memory_order_relaxed)) {
            break;
        }
        folders.Visit(i);
        report.visited.store(i + 1, std::memory_order_relaxed);
        const std::string& path = selection.paths[static_cast<std::size_t>(i)];
        if (i + 1 < held) {
            // The kernel's work in a rename pushes the next path out of the caches too.
            __builtin_prefetch(selection.paths[static_cast<std::size_t>(i) + 1].data());
        }
        const std::string_view bareName = BareName(path);
        newName.clear();
        if (!compose(i, bareName, newName)) {
            continue;
        }
        TRenameFolder& folder = folders.For(i, FolderOf(path, bareName));
        if (RenameInPlace(folder, bareName, newName, &refusal)) {
            ++report.renamed;
            folders.Renamed(bareName, newName);
        } else {
            folders.Refused(folder, refusal);
            if (const int gone = folder.MediumGone(); gone != 0) {
                report.mediumGone.store(gone, std::memory_order_relaxed);
            }
            report.refusals.push_back(std::move(refusal));
            refusal = TRefusal();
        }
    }
}

} // namespace

void WalkSelection(const TSelection& selection, TRunReport& report, const TComposeName& compose,
                   TWalkFolders* folders) {
    if (folders != nullptr) {
        Walk(selection, report, compose, *folders);
        return;
    }
    TRunFolders own(selection, compose, report);
    Walk(selection, report, compose, own);
}

bool ComposeExtensionName(std::string_view bareName, const TComposeExtension& compose,
                          std::string& newName) {
    const TNameSplit split = SplitAtLastDot(bareName);
    if (split.dotPosition == 0) {
        return false;
    }
    newName = split.base;
    newName += '.';
    compose(split.extension, newName);
    return true;
}

void WalkExtensions(const TSelection& selection, TRunReport& report,
                    const TComposeExtension& compose, TWalkFolders* folders) {
    WalkSelection(
        selection, report,
        [&](std::int32_t, std::string_view bareName, std::string& newName) {
            return ComposeExtensionName(bareName, compose, newName);
        },
        folders);
}
