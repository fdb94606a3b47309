// The rename primitive and the folder it works in: the one step of the engine that renames the
// user's files, through the table of system calls (system_calls.h) as every other part of the
// engine that touches a folder. A rename never replaces a file, and names that differ only in
// letter case count as the same name, whatever the file system underneath does.
#pragma once

#include "engine/folded_name_index.h"
#include "engine/holder_names.h"
#include "engine/run_report.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// One folder during one run: its directory descriptor and the folded names of its entries,
// read once when the folder is opened and kept up to date with the run's own renames.
class TRenameFolder {
public:
    // How the file system lets us rename without replacing; lowered once a way is refused.
    enum TNoReplaceWay { nwRenameFlag, nwLinkThenUnlink, nwCheckThenRename };

    // `folderPath` must be absolute; a folder that cannot be opened refuses every rename.
    // `firstWay` lets the tests try the fallbacks on any file system.
    explicit TRenameFolder(const std::string& folderPath, TNoReplaceWay firstWay = nwRenameFlag);
    // Takes over a folder opened by Open; when `folder` holds nothing, every rename is refused
    // with the errno `openError`.
    TRenameFolder(TFileDescriptor folder, int openError, TNoReplaceWay firstWay = nwRenameFlag);
    // Takes over `folder` with the entries its caller has just listed whole, `names`, for an
    // index of them without a second listing.
    TRenameFolder(TFileDescriptor folder, const std::vector<std::string>& names);
    // Takes over `folder`, whose entries fold to the names of `index`, and makes every call of
    // its renames through `calls`: a folder that a table stands in for (rename_preview.h).
    TRenameFolder(TFileDescriptor folder, TFoldedNameIndex index, const TSystemCalls& calls);

    // Opens the folder of the full path `folderPath`; on failure the descriptor holds nothing
    // and `error` is the errno. A path holding a NUL byte is refused: open() would stop there.
    static TFileDescriptor Open(const std::string& folderPath, int& error);
    // The folder of a chosen file as a run opens it: the one `held` since the choice when there
    // is one, else by `folderPath`; with its `status`. On failure the descriptor holds nothing
    // and `error` is the errno.
    static TFileDescriptor OpenChosen(const std::string& folderPath, const TFileDescriptor* held,
                                      struct stat& status, int& error);
    TRenameFolder(const TRenameFolder&) = delete;
    TRenameFolder& operator=(const TRenameFolder&) = delete;

    // Called once, just before the first rename in two steps (a placeholder, a second link, a
    // passing name): what a crash between the steps would leave must be findable afterwards.
    // With `journalEveryRename`, before the first rename of any kind: on a card whose renames
    // reach the medium only when it is synced, a cut before that leaves even one-step renames
    // to be told at the next start.
    std::function<void()> beforeFirstTwoStep;
    bool journalEveryRename = false;
    // The case-only rename passes through the short passing name (passing_name.h): on a file
    // system that moves a file's entries when its name gets longer (MovesLongerNames).
    bool shortPassingNames = false;
    // Whether no entry but the file itself held `newName` when the folder was read, or since
    // the run's own renames; `newName` as the rename would store it.
    bool NewNameFree(std::string_view oldName, std::string_view newName);
    // The errno with which the folder's medium went away, during the run or before the folder
    // was opened; 0 while it answers.
    int MediumGone() const;
    // Moves the entry `from` to `to` in the folder's way, never replacing, whatever its index
    // of names says: for putting right what an interrupted run left. 0 or the errno.
    int MoveNoReplace(const std::string& from, const std::string& to);

private:
    friend bool RenameInPlace(TRenameFolder& folder, std::string_view oldName,
                              std::string_view newName, TRefusal* refusal);

    // Reads the folder's names into the index; a folder that cannot be listed refuses all.
    void ReadNames();
    // The steps of RenameInPlace. False, with `refusal` filled, where the folder or the old name
    // refuses any rename before a call is made.
    bool Takes(std::string_view oldName, std::string_view newName, TRefusal* refusal);
    // Moves oldName_ to newName_ by the way that fits; 0 or the errno, noting a gone volume.
    int Move(bool caseOnly);
    // The name of an empty placeholder that the move could not remove, now in the index.
    std::string TakeEmptyLeft();
    // Refuses the move that failed with `error`; where it left the file under another name, the
    // index learns it.
    bool RefuseMove(int error, std::string_view oldName, std::string_view wantedName,
                    TRefusal* refusal, std::string holderName, std::string emptyLeftAs);
    // The reason for a move that failed with `error`: a "gone" file still under its old name
    // was refused its new name.
    TRefusalReason MoveRefusalReason(int error) const;
    int UnlinkOldName(const std::string& from, const std::string& to);
    int RenameOntoPlaceholder(const std::string& from, const std::string& to);
    int CreatePlaceholder(const std::string& name);
    void TwoStepsAhead();
    int MoveCaseOnly(const std::string& from, const std::string& to);
    int ChangeCase(const std::string& from, const std::string& to);
    int LearnCaseInPlace();

    // Every call of the folder's renames goes through this table: the process's own, unless a
    // table stands in for the folder.
    const TSystemCalls& calls_ = SystemCalls;
    TFileDescriptor descriptor_;
    // Why the folder refuses every rename (errno of the open or of the listing); 0 when open.
    int folderError_ = 0;
    TNoReplaceWay way_;
    // Learnt once a run: the process's id for the passing names, that a case-only rename has
    // met the file itself under its new name (the folder ignores letter case), and that the
    // file system makes placeholders by an exclusive open only.
    pid_t processId_;
    bool ignoresCase_ = false;
    // Whether a plain rename changes the letter case of an entry in place in this folder, safely:
    // learnt once, after the folder is known to ignore letter case (LearnCaseInPlace).
    enum TCaseInPlace { ciUnknown, ciInPlace, ciPassing };
    TCaseInPlace caseInPlace_ = ciUnknown;
    bool placeholderByOpen_ = false;
    bool twoStepsTaken_ = false;
    // The errno of a rename that found the folder's volume gone; every later rename is
    // refused with it, without a call.
    int volumeGone_ = 0;
    TFoldedNameIndex index_;
    THolderNames holders_;
    std::string oldFolded_;
    std::string newFolded_;
    std::string oldName_;
    std::string newName_;
    // The name a rename left the file under when it could bring it neither on nor back; with
    // leftUnderOldNameToo_, a second name of the file, whose old name could not be removed.
    std::string leftAs_;
    bool leftUnderOldNameToo_ = false;
    // An empty placeholder of the rename that could not be removed and stays under this name.
    std::string emptyLeftAs_;
};

// Whether a rename refused with `systemError` (0: by the engine itself) has left nothing between
// two steps, where the refusal names no entry it left: the file system said no before anything
// changed, a full card included, or the file kept its old name through an I/O error.
bool IsCleanRefusal(int systemError);

// The name that RenameInPlace gives a file asked to become `newName`: without the dots and
// spaces at its end, unless it is `oldName` unchanged.
std::string_view StoredNewName(std::string_view oldName, std::string_view newName);

// Renames the entry `oldName` of `folder` to `newName`, both bare names; true when it is done.
// Dots and spaces at the end of a `newName` that differs from `oldName` are dropped first. Refused,
// with the file left as it was: a name taken by another entry (letter case not counting), an empty
// name, "." or "..", a name holding '/' or a NUL byte, a name the file system does not take, an old
// name that is gone. When the file keeps its name, `refusal` (if given) is filled with why, and
// with the name the file was left under should it be neither the old nor the new one, and with
// the name of an empty placeholder of its own that it could not remove.
bool RenameInPlace(TRenameFolder& folder, std::string_view oldName, std::string_view newName,
                   TRefusal* refusal = nullptr);
