#include "engine/rename_in_place.h"

#include "engine/case_folding.h"
#include "engine/case_probe.h"
#include "engine/durable_renames.h"
#include "engine/entry_names.h"
#include "engine/passing_name.h"
#include "engine/system_calls.h"
#include "handles/directory_stream.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // memchr, not a loop of two comparisons a byte: this runs twice for every file.
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Windows does not store dots and spaces at the end of a name; neither do we.
std::string_view WithoutTrailingDotsAndSpaces(std::string_view name) {
    const std::size_t end = name.find_last_not_of(". ");
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// What an entry is, whatever it is named.
struct TIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TIdentity&) const = default;
};

bool IdentityOf(const TSystemCalls& calls, int descriptor, const char* name, TIdentity& identity) {
    struct stat status;
    if (calls.fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    identity = {status.st_dev, status.st_ino};
    return true;
}

bool Exists(const TSystemCalls& calls, int descriptor, const char* name) {
    TIdentity ignored;
    return IdentityOf(calls, descriptor, name, ignored);
}

// True where the dots and spaces that end `name` play no part in a lookup (vfat): `name` and
// the name without them are one entry. Two lookups, made for such names only.
bool LookedUpWithoutItsEnd(const TSystemCalls& calls, int descriptor, std::string_view name) {
    const std::string_view shorter = WithoutTrailingDotsAndSpaces(name);
    if (shorter.size() == name.size() || shorter.empty()) {
        return false;
    }
    TIdentity asGiven;
    TIdentity asShorter;
    return IdentityOf(calls, descriptor, std::string(name).c_str(), asGiven) &&
           IdentityOf(calls, descriptor, std::string(shorter).c_str(), asShorter) &&
           asGiven == asShorter;
}

// Removes `name`, which was ours a moment ago, unless it is known to be another file now; true
// when `name` no longer stands for our own entry. Left: a file put there between the check and
// the unlink, two calls apart, is removed; and one put there when the check itself fails (an
// I/O error), since our own must not stay twice.
bool RemoveIfStill(const TSystemCalls& calls, int descriptor, const char* name,
                   const TIdentity& identity) {
    TIdentity now;
    if (IdentityOf(calls, descriptor, name, now) ? now == identity : errno != ENOENT) {
        return calls.unlinkat(descriptor, name, 0) == 0;
    }
    return true;
}

// Whether a file system that ignores letter case could take `a` and `b` for one name. Case
// folding and canonical decomposition touch letters only: names whose digits, dots, hyphens,
// underscores and spaces differ are two names everywhere, and so are ASCII names that differ in
// more than letter case. Lets the common numbered rename skip a look-up of its old name.
bool MayBeOneName(std::string_view a, std::string_view b) {
    const auto isMark = [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ' ';
    };
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    bool ascii = true;
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        while (i < a.size() && !isMark(a[i])) {
            ascii &= static_cast<unsigned char>(a[i++]) < 0x80;
        }
        while (j < b.size() && !isMark(b[j])) {
            ascii &= static_cast<unsigned char>(b[j++]) < 0x80;
        }
        if (i == a.size() || j == b.size()) {
            break;
        }
        if (a[i++] != b[j++]) {
            return false;
        }
    }
    if (i != a.size() || j != b.size()) {
        return false;
    }
    if (!ascii || a.size() != b.size()) {
        return !ascii;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (lower(a[k]) != lower(b[k])) {
            return false;
        }
    }
    return true;
}

// Whether `a` and `b` differ, and only in the letter case of Latin letters: every file system that
// ignores letter case takes those for one name. Other letters it may fold otherwise than the
// index does (exFAT tells ǆ from ǅ) and then hold as two entries, one of which a plain rename
// would replace.
bool DifferInLatinCaseOnly(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size() || a == b) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] &&
            (lower(a[i]) != lower(b[i]) || lower(a[i]) < 'a' || lower(a[i]) > 'z')) {
            return false;
        }
    }
    return true;
}

// Whether the folder lists `a` and `b`, spelt exactly so: the listing shows a name as stored,
// where a look-up would fold it. False when the list cannot be read to its end.
bool ListsSpellings(const TSystemCalls& calls, int descriptor, const std::string& a,
                    const std::string& b, bool& listsA, bool& listsB) {
    const TDirectoryStream entries = TDirectoryStream::Duplicate(descriptor, calls.fdopendir);
    if (!entries.Valid()) {
        return false;
    }
    entries.Rewind(); // the copy shares the folder's position
    listsA = false;
    listsB = false;
    return ForEachEntryName(
               entries.Get(),
               [&](std::string_view name) {
                   listsA |= a == name;
                   listsB |= b == name;
               },
               calls) == 0;
}

// Adds the folded name of every entry of the folder to `index`; gives 0, or the errno where the
// list could not be read to its end.
int ReadFoldedNames(const TSystemCalls& calls, int descriptor, TFoldedNameIndex& index,
                    std::string& scratch) {
    const TDirectoryStream entries = TDirectoryStream::Duplicate(descriptor, calls.fdopendir);
    if (!entries.Valid()) {
        return errno != 0 ? errno : EIO;
    }
    return ForEachEntryName(
        entries.Get(),
        [&](std::string_view name) {
            FoldName(name, scratch);
            index.Add(scratch);
        },
        calls);
}

} // namespace

TFileDescriptor TRenameFolder::Open(const std::string& folderPath, int& error) {
    // Only a full path names the folder without help from the current directory.
    if (folderPath.empty() || folderPath.front() != '/' ||
        folderPath.find('\0') != std::string::npos) {
        error = EINVAL;
        return TFileDescriptor();
    }
    TFileDescriptor folder(
        SystemCalls.openat(AT_FDCWD, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    error = folder.Valid() ? 0 : errno;
    return folder;
}

TFileDescriptor TRenameFolder::OpenChosen(const std::string& folderPath,
                                          const TFileDescriptor* held, struct stat& status,
                                          int& error) {
    TFileDescriptor opened;
    if (held != nullptr) {
        // "." of the held folder is that folder again, found without its path.
        opened.Reset(SystemCalls.openat(held->Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        error = opened.Valid() ? 0 : errno;
    } else {
        opened = Open(folderPath, error);
    }
    if (opened.Valid() && SystemCalls.fstat(opened.Get(), &status) != 0) {
        error = errno;
        opened.Reset();
    }
    return opened;
}

TRenameFolder::TRenameFolder(const std::string& folderPath, TNoReplaceWay firstWay)
    : way_(firstWay), processId_(getpid()) {
    descriptor_ = Open(folderPath, folderError_);
    ReadNames();
}

TRenameFolder::TRenameFolder(TFileDescriptor folder, int openError, TNoReplaceWay firstWay)
    : descriptor_(std::move(folder)), folderError_(openError), way_(firstWay),
      processId_(getpid()) {
    ReadNames();
}

TRenameFolder::TRenameFolder(TFileDescriptor folder, const std::vector<std::string>& names)
    : descriptor_(std::move(folder)), way_(nwRenameFlag), processId_(getpid()) {
    for (const std::string& name : names) {
        FoldName(name, newFolded_);
        index_.Add(newFolded_);
    }
}

TRenameFolder::TRenameFolder(TFileDescriptor folder, TFoldedNameIndex index,
                             const TSystemCalls& calls)
    : calls_(calls), descriptor_(std::move(folder)), way_(nwRenameFlag), processId_(getpid()),
      index_(std::move(index)) {}

void TRenameFolder::ReadNames() {
    if (!descriptor_.Valid()) {
        return;
    }
    if (const int error = ReadFoldedNames(calls_, descriptor_.Get(), index_, newFolded_);
        error != 0) {
        // Without the list of names no collision could be seen: refuse every rename instead.
        folderError_ = error;
        descriptor_.Reset();
    }
}

// Gives 0 or the errno of the failure; `to` is never replaced. The rename flag is atomic. The
// two fallbacks are not, against another program changing the folder in the same instant:
// their comments say what is left.
int TRenameFolder::MoveNoReplace(const std::string& from, const std::string& to) {
    const int folder = descriptor_.Get();
    if (way_ == nwRenameFlag) {
        if (calls_.renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
            return 0;
        }
        if (errno != EINVAL) {
            return errno;
        }
        way_ = nwLinkThenUnlink; // the file system does not know the flag (exFAT through FUSE)
    }
    TwoStepsAhead();
    if (way_ == nwLinkThenUnlink) {
        // The link itself never replaces: it fails on a taken name.
        if (calls_.linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
            return UnlinkOldName(from, to);
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) {
            return errno;
        }
        way_ = nwCheckThenRename; // no hard links here either
    }
    return RenameOntoPlaceholder(from, to);
}

// The file is under both names now. The old name is removed only while it still names the
// very file that was linked: a file another program has put there since stays. Left: a file
// put under the old name between the check and the unlink, two calls apart, is removed.
int TRenameFolder::UnlinkOldName(const std::string& from, const std::string& to) {
    const int folder = descriptor_.Get();
    TIdentity linked;
    TIdentity old;
    if (!IdentityOf(calls_, folder, to.c_str(), linked)) {
        const int error = errno;
        // Our own link of a moment ago; where it cannot be removed, the file is under both names.
        if (error != ENOENT && calls_.unlinkat(folder, to.c_str(), 0) != 0 && errno != ENOENT) {
            leftAs_ = to;
            leftUnderOldNameToo_ = true;
        }
        return error;
    }
    if (!IdentityOf(calls_, folder, from.c_str(), old)) {
        // Gone already, moved by another program: the file is under the new name alone.
        const int error = errno;
        if (error == ENOENT) {
            return 0;
        }
        if (!RemoveIfStill(calls_, folder, to.c_str(), linked)) {
            leftAs_ = to; // and perhaps still under the old name: the report names the second
            leftUnderOldNameToo_ = true;
        }
        return error;
    }
    if (!(old == linked)) {
        return 0; // another file holds the old name; ours is under the new one
    }
    if (calls_.unlinkat(folder, from.c_str(), 0) == 0) {
        return 0;
    }
    const int error = errno;
    if (!RemoveIfStill(calls_, folder, to.c_str(), linked)) { // back to the old name alone
        // Neither name can be removed: the file stays under both, and the report says so.
        leftAs_ = to;
        leftUnderOldNameToo_ = true;
    }
    return error;
}

// Without the flag and without hard links, the new name is first created empty and
// exclusively: a taken name fails there, and the exclusive create asks the file system itself
// where the kernel would trust its cache. Measured on exFAT through FUSE: once a file has been
// moved away from a name, a plain look-up of another letter case of that name still finds the
// stale alias for a while, under an inode number of its own (FUSE numbers names, not files, so
// device and inode cannot tell that alias from another file); the exclusive create asks the
// file system, which answers truly. mknodat creates without opening: one round trip to a FUSE
// file system where open and close take three. The rename then replaces only that placeholder,
// found still an empty file of its own just before. Left: a file that another program moves
// over the placeholder between that look-up and the rename, two calls apart, is replaced, and
// so is an empty one moved there between the create and the look-up; meanwhile the placeholder
// shows as an empty file under the new name. Three calls a file.
int TRenameFolder::RenameOntoPlaceholder(const std::string& from, const std::string& to) {
    const int folder = descriptor_.Get();
    // Where the file system may take both names for one, a gone old name would find the
    // placeholder itself, and the rename would take it onto itself and succeed. Left: an old
    // name removed between this check and the rename, with the placeholder then left there.
    if (MayBeOneName(from, to) && !Exists(calls_, folder, from.c_str())) {
        return errno;
    }
    if (const int error = CreatePlaceholder(to); error != 0) {
        return error;
    }
    struct stat status;
    if (calls_.fstatat(folder, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return EEXIST; // removed by another program: not ours to use any more
        }
        // Ours must not stay where none can tell; where it must, the report says so.
        if (calls_.unlinkat(folder, to.c_str(), 0) != 0 && errno != ENOENT) {
            emptyLeftAs_ = to;
        }
        return error;
    }
    if (!S_ISREG(status.st_mode) || status.st_size != 0) {
        return EEXIST; // another program has put a file there
    }
    const TIdentity own{status.st_dev, status.st_ino};
    if (calls_.renameat(folder, from.c_str(), folder, to.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    if (!RemoveIfStill(calls_, folder, to.c_str(), own)) {
        emptyLeftAs_ = to;
    }
    return error;
}

// Gives 0 or the errno. A file system that makes no nodes (EPERM, ENOSYS, EOPNOTSUPP) is asked
// for an exclusive open from then on, which every one that creates files answers.
int TRenameFolder::CreatePlaceholder(const std::string& name) {
    const int folder = descriptor_.Get();
    if (!placeholderByOpen_) {
        if (calls_.mknodat(folder, name.c_str(), S_IFREG | 0600, 0) == 0) {
            return 0;
        }
        if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) {
            return errno;
        }
        placeholderByOpen_ = true;
    }
    TFileDescriptor placeholder(calls_.openat(
        folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return placeholder.Valid() ? 0 : errno;
}

// A case-insensitive file system finds `to` as the file itself, so the rename is refused as
// taken, or the kernel takes it as a rename onto itself and does nothing. Going through a name
// of our own changes the letter case there. Both moves are no-replace moves of the folder's way
// like any other, never a plain rename trusting the index: a name that the file system reports
// taken is never overwritten, even where it cannot tell a stale alias of the file itself from
// another file. The file is then brought back, and stays under the passing name (visible,
// holding its old name, and reported) only when another program has taken the old name too or
// the file system fails both moves. Left: the windows of the way used, twice.
int TRenameFolder::MoveCaseOnly(const std::string& from, const std::string& to) {
    static std::uint32_t serial = 0;
    TwoStepsAhead();
    std::string passing;
    int error = EEXIST;
    for (std::uint32_t attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        passing = shortPassingNames ? ShortPassingName(from, processId_, attempt)
                                    : PassingName(from, processId_, ++serial);
        error = MoveNoReplace(from, passing);
    }
    if (error != 0) {
        return error;
    }
    error = MoveNoReplace(passing, to);
    if (error != 0 && MoveNoReplace(passing, from) != 0) {
        leftAs_ = passing;
    }
    return error;
}

// The case-only rename of `from` to `to` in a folder that ignores letter case; 0 or the errno.
// One plain rename where the file system changes the letter case in place: there the old and the
// new name are one entry, the rename renames whatever entry the old name finds (ours, or one
// another program has put there meanwhile, as every way would), no other entry can hold the new
// name while that one does, and a gone old name fails. Nothing is replaced, nothing is left to
// put right after a cut, and the journal has nothing to record. Elsewhere the passing name.
int TRenameFolder::ChangeCase(const std::string& from, const std::string& to) {
    if (!DifferInLatinCaseOnly(from, to)) {
        return MoveCaseOnly(from, to);
    }
    if (caseInPlace_ == ciUnknown) {
        if (const int error = LearnCaseInPlace(); error != 0) {
            return error;
        }
    }
    if (caseInPlace_ != ciInPlace) {
        return MoveCaseOnly(from, to);
    }
    const int folder = descriptor_.Get();
    return calls_.renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

namespace {

// What became of the case probe held open under `upper` and renamed plainly to it.
struct TProbeRename {
    bool listsLower = true;
    bool listsUpper = false;
    bool renamed = false;
    bool listed = false;
    int renameError = 0;
    TIdentity held; // the file the handle under `upper` holds
};

// Holds the probe, made as `lower` and found as `own`, open under `upper` and, while that is still
// an empty regular file, renames `lower` to `upper` plainly and lists the folder; the handle is
// closed before this returns.
TProbeRename RenameProbeHeld(const TSystemCalls& calls, int folder, const std::string& lower,
                             const std::string& upper, const TIdentity& own) {
    TProbeRename probe;
    probe.held = own;
    const TFileDescriptor handle(
        calls.openat(folder, upper.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (handle.Valid() && calls.fstatat(handle.Get(), "", &status, AT_EMPTY_PATH) == 0 &&
        S_ISREG(status.st_mode) && status.st_size == 0) {
        probe.held = {status.st_dev, status.st_ino};
        probe.renamed = calls.renameat(folder, lower.c_str(), folder, upper.c_str()) == 0;
        probe.renameError = probe.renamed ? 0 : errno;
        probe.listed = probe.renamed && ListsSpellings(calls, folder, lower, upper,
                                                       probe.listsLower, probe.listsUpper);
    }
    return probe;
}

// Removes the probe's file `left` while it is still `identity`, empty; 0 when it is gone, another
// program's now, or removed, else the errno of the unlink. Where the check itself fails (an I/O
// error), ours must not stay unseen: removed all the same.
int RemoveProbe(const TSystemCalls& calls, int folder, const std::string& left,
                const TIdentity& identity) {
    struct stat status;
    const bool gone = calls.fstatat(folder, left.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0
                          ? errno == ENOENT
                          : !(TIdentity{status.st_dev, status.st_ino} == identity) ||
                                !S_ISREG(status.st_mode) || status.st_size != 0;
    if (gone || calls.unlinkat(folder, left.c_str(), 0) == 0 || errno == ENOENT) {
        return 0;
    }
    return errno;
}

} // namespace

// Learns on an empty file of the run's own whether a plain rename changes the letter case in
// place: created under a lower-case name, held open under the upper-case one, renamed plainly
// to that, then looked for in the folder's listing. In place only when the listing then shows
// the new spelling alone. The kernel's vfat takes the rename for one of the file onto itself
// and changes nothing. exFAT through FUSE changes it in place, but libfuse (run without
// hard_remove) first moves a target held open to a hidden name, which there is the file itself,
// and removes it at the last close: a photo that another program holds open under its new
// spelling would be lost. The probe's own open handle shows that, and the passing name stays.
// Gives 0, or the errno with which its empty file could not be removed, for the rename at hand
// to be refused with and to name it. A cut during the probe leaves that file, which the next
// start removes by the journal written before the first passing name. Left: on a file system
// that after all does not ignore case, an empty file another program puts under the probe's
// upper-case name at that moment is replaced; and exfat-fuse goes down where another program
// renames a file onto the probe's lower-case name while it is held under the upper-case one.
int TRenameFolder::LearnCaseInPlace() {
    static std::uint32_t serial = 0;
    caseInPlace_ = ciPassing;
    const int folder = descriptor_.Get();
    // vfat mounted with "flush", as desktops mount cards, writes the card's blocks out at once
    // when the probe's file, made by an open, is closed or removed: with them the new entries of
    // the files renamed so far, still empty while their own inodes wait (durable_renames.h). A
    // cut then lost the run's first photo. The card is synced whole first. Its failure is the
    // run's end sync's to tell.
    if (journalEveryRename) {
        MakeRenamesDurable(folder, dwCardSync);
    }
    ++serial;
    const std::string lower = CaseProbeName(processId_, serial);
    const std::string upper = UpperCaseProbeName(processId_, serial);
    if (CreatePlaceholder(lower) != 0) {
        return 0;
    }
    TIdentity own;
    if (!IdentityOf(calls_, folder, lower.c_str(), own)) {
        if (errno != ENOENT && calls_.unlinkat(folder, lower.c_str(), 0) != 0 && errno != ENOENT) {
            const int error = errno;
            emptyLeftAs_ = lower;
            return error;
        }
        return 0;
    }
    TProbeRename probe = RenameProbeHeld(calls_, folder, lower, upper, own);
    if (probe.listed && probe.listsUpper && !probe.listsLower) {
        caseInPlace_ = ciInPlace;
    }
    if (probe.renameError == ENOENT) {
        return 0; // moved aside and removed at the close by the file system, or by another program
    }
    // Unlisted, its spelling is unknown: put back under the one it was made with (vfat keeps that
    // one anyway), so that a file which cannot be removed is named as the folder spells it.
    if (probe.renamed && !probe.listed &&
        calls_.renameat(folder, upper.c_str(), folder, lower.c_str()) == 0) {
        probe.renamed = false;
    }
    // Removed only while it is still ours: the entry made, and empty. FUSE numbers names, not
    // files, so a file that another program puts under the name has our number; under the name
    // it was held by, the number of that name. Left: an empty file put there between the check
    // and the unlink, two calls apart, is removed.
    // A renamed file that the listing did not show is looked for under its new name.
    const bool underUpper = probe.listed ? probe.listsUpper : probe.renamed;
    const std::string& left = underUpper ? upper : lower;
    const int error = RemoveProbe(calls_, folder, left, underUpper ? probe.held : own);
    if (error != 0) {
        emptyLeftAs_ = left;
    }
    return error;
}

void TRenameFolder::TwoStepsAhead() {
    if (!twoStepsTaken_) {
        twoStepsTaken_ = true;
        if (beforeFirstTwoStep) {
            beforeFirstTwoStep();
        }
    }
}

bool TRenameFolder::NewNameFree(std::string_view oldName, std::string_view newName) {
    // Asked in the middle of a rename, whose own foldings must stay as they are.
    std::string oldFolded;
    std::string newFolded;
    FoldName(oldName, oldFolded);
    FoldName(newName, newFolded);
    return index_.Count(newFolded) <= (oldFolded == newFolded ? 1 : 0);
}

int TRenameFolder::MediumGone() const {
    if (volumeGone_ != 0) {
        return volumeGone_;
    }
    // A folder not opened because its card had gone already.
    switch (descriptor_.Valid() ? 0 : folderError_) {
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ENOTCONN:
    case ECONNABORTED:
        return folderError_;
    default:
        return 0;
    }
}

std::string_view StoredNewName(std::string_view oldName, std::string_view newName) {
    return newName == oldName ? newName : WithoutTrailingDotsAndSpaces(newName);
}

namespace {

TRefusalReason ReasonFor(int error) {
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return rfNameTaken;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return rfNameNotAllowed;
    case ENOENT:
        return rfFileGone;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
        return rfNotPermitted;
    default:
        return rfOtherError;
    }
}

} // namespace

bool IsCleanRefusal(int systemError) {
    switch (systemError) {
    case 0:
    case ENOSPC:
    case EDQUOT:
    case EIO:
        return true;
    default:
        return ReasonFor(systemError) != rfOtherError;
    }
}

namespace {

// Fills `refusal`, if any, and gives false: the one way out of a refused rename.
bool Refuse(TRefusal* refusal, std::string_view oldName, std::string_view newName,
            TRefusalReason reason, int systemError, std::string leftAs = {},
            std::string holderName = {}, std::string emptyFileLeftAs = {}) {
    if (refusal != nullptr) {
        refusal->emptyFileLeftAs = std::move(emptyFileLeftAs);
        refusal->bareName.assign(oldName);
        refusal->newName.assign(newName);
        refusal->reason = reason;
        refusal->systemError = systemError;
        refusal->leftAs = std::move(leftAs);
        refusal->holderName = std::move(holderName);
    }
    return false;
}

bool RefuseFor(TRefusal* refusal, std::string_view oldName, std::string_view newName, int error) {
    return Refuse(refusal, oldName, newName, ReasonFor(error), error);
}

} // namespace

bool TRenameFolder::Takes(std::string_view oldName, std::string_view newName, TRefusal* refusal) {
    if (!descriptor_.Valid()) {
        // A path the engine cannot take (not a full path, a NUL byte in it) is no name refused.
        return folderError_ == EINVAL ? Refuse(refusal, oldName, newName, rfOtherError, EINVAL)
                                      : RefuseFor(refusal, oldName, newName, folderError_);
    }
    if (volumeGone_ != 0) {
        return RefuseFor(refusal, oldName, newName, volumeGone_);
    }
    if (!IsPlainName(oldName)) {
        return Refuse(refusal, oldName, newName, rfOtherError, EINVAL);
    }
    // Whatever the call, it would act on the file of the shorter name, which may be another.
    if (LookedUpWithoutItsEnd(calls_, descriptor_.Get(), oldName)) {
        return Refuse(refusal, oldName, newName, rfEndNotHeld, 0);
    }
    return true;
}

int TRenameFolder::Move(bool caseOnly) {
    int error = 0;
    if (caseOnly && ignoresCase_) {
        error = ChangeCase(oldName_, newName_);
    } else {
        error = MoveNoReplace(oldName_, newName_);
        if (error == EEXIST && caseOnly) {
            error = MoveCaseOnly(oldName_, newName_);
            // The new name was the file itself: the folder ignores letter case.
            ignoresCase_ = error == 0;
        }
    }
    if (error == ENODEV || error == EIO || error == ENOTCONN || error == ECONNABORTED) {
        // The card pulled, the file system's process gone (measured on exFAT through FUSE:
        // ECONNABORTED for the first call after it is killed, ENOTCONN from then on): every
        // later call would fail the same way, one round trip or time-out each.
        volumeGone_ = error;
    }
    return error;
}

std::string TRenameFolder::TakeEmptyLeft() {
    std::string emptyLeftAs = std::move(emptyLeftAs_);
    emptyLeftAs_.clear();
    if (!emptyLeftAs.empty()) {
        // An entry of that name now, whose name no later rename may take.
        std::string emptyFolded;
        FoldName(emptyLeftAs, emptyFolded);
        index_.Add(emptyFolded);
        holders_.Forget();
    }
    return emptyLeftAs;
}

TRefusalReason TRenameFolder::MoveRefusalReason(int error) const {
    const TRefusalReason reason = ReasonFor(error);
    // One look-up more, on this failure only: exFAT through FUSE answers ENOENT for a new name
    // it cannot store, where the file was never gone. A name that differs only in letter case
    // holds the characters the old one does.
    if (reason == rfFileGone && leftAs_.empty() && oldFolded_ != newFolded_ &&
        Exists(calls_, descriptor_.Get(), oldName_.c_str())) {
        return rfNameNotStored;
    }
    return reason;
}

bool TRenameFolder::RefuseMove(int error, std::string_view oldName, std::string_view wantedName,
                               TRefusal* refusal, std::string holderName, std::string emptyLeftAs) {
    if (leftAs_.empty()) {
        return Refuse(refusal, oldName, wantedName, MoveRefusalReason(error), error, {},
                      std::move(holderName), std::move(emptyLeftAs));
    }
    holders_.Forget();
    // Neither brought on nor back: the file is an entry of that name now.
    if (!leftUnderOldNameToo_) {
        index_.Remove(oldFolded_);
    }
    leftUnderOldNameToo_ = false;
    FoldName(leftAs_, newFolded_);
    index_.Add(newFolded_);
    std::string leftAs = std::move(leftAs_);
    leftAs_.clear();
    return Refuse(refusal, oldName, wantedName, ReasonFor(error), error, std::move(leftAs),
                  std::move(holderName), std::move(emptyLeftAs));
}

bool RenameInPlace(TRenameFolder& folder, std::string_view oldName, std::string_view newName,
                   TRefusal* refusal) {
    if (!folder.Takes(oldName, newName, refusal)) {
        return false;
    }
    const std::string_view wantedName = newName;
    // A name given back unchanged is no new name: "notes." stays as it is.
    if (newName != oldName) {
        newName = WithoutTrailingDotsAndSpaces(newName);
    }
    if (!IsPlainName(newName)) {
        return Refuse(refusal, oldName, wantedName, rfNameNotAllowed, 0);
    }
    folder.oldName_.assign(oldName);
    folder.newName_.assign(newName);
    if (oldName == newName) {
        return Exists(folder.calls_, folder.descriptor_.Get(), folder.oldName_.c_str()) ||
               RefuseFor(refusal, oldName, wantedName, errno);
    }
    FoldName(oldName, folder.oldFolded_);
    FoldName(newName, folder.newFolded_);
    // Each hashed once for the look-ups below, made while both strings still hold these names.
    const THashedName oldKey = TFoldedNameIndex::Hashed(folder.oldFolded_);
    const THashedName newKey = TFoldedNameIndex::Hashed(folder.newFolded_);
    folder.index_.Prefetch(oldKey);
    const bool caseOnly = folder.oldFolded_ == folder.newFolded_;
    // Looked up only for a refusal that asks for it: the index knows folded names only.
    const auto holder = [&folder, refusal] {
        return refusal == nullptr
                   ? std::string()
                   : folder.holders_.Find(folder.calls_, folder.descriptor_.Get(),
                                          folder.newFolded_, folder.oldName_, folder.newName_);
    };
    // The file itself is one of the entries that fold like its new name in a case-only rename.
    if (folder.index_.Count(newKey) > (caseOnly ? 1 : 0)) {
        return Refuse(refusal, oldName, wantedName, rfNameTaken, 0, {}, holder());
    }
    if (folder.journalEveryRename) {
        folder.TwoStepsAhead();
    }
    const int error = folder.Move(caseOnly);
    std::string emptyLeftAs = folder.TakeEmptyLeft();
    if (error != 0) {
        return folder.RefuseMove(error, oldName, wantedName, refusal,
                                 ReasonFor(error) == rfNameTaken ? holder() : std::string(),
                                 std::move(emptyLeftAs));
    }
    if (!caseOnly) {
        folder.index_.Remove(oldKey);
        folder.index_.Add(newKey);
    }
    folder.holders_.Moved(folder.oldFolded_, folder.oldName_, folder.newFolded_, folder.newName_);
    return true;
}
