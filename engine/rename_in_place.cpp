#include "engine/rename_in_place.h"

#include "engine/case_folding.h"
#include "engine/system_calls.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        if (c == '/' || c == '\0') {
            return false;
        }
    }
    return true;
}

// Windows does not store dots and spaces at the end of a name; neither do we.
std::string_view WithoutTrailingDotsAndSpaces(std::string_view name) {
    const std::size_t end = name.find_last_not_of(". ");
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

bool Exists(int descriptor, const char* name) {
    struct stat status;
    return SystemCalls.fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Adds the folded name of every entry of the folder to `index`; false when the list could not
// be read to its end.
bool ReadFoldedNames(int descriptor, TFoldedNameIndex& index, std::string& scratch) {
    TFileDescriptor listing(fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    DIR* entries = listing.Valid() ? fdopendir(listing.Get()) : nullptr;
    if (entries == nullptr) {
        return false;
    }
    listing.Release(); // closedir closes it
    errno = 0;
    while (const dirent* entry = SystemCalls.readdir(entries)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        FoldName(name, scratch);
        index.Add(scratch);
    }
    const int error = errno;
    closedir(entries);
    errno = error;
    return error == 0;
}

} // namespace

TRenameFolder::TRenameFolder(const std::string& folderPath, TNoReplaceWay firstWay)
    : way_(firstWay) {
    // Only a full path names the folder without help from the current directory.
    if (folderPath.empty() || folderPath.front() != '/') {
        folderError_ = EINVAL;
        return;
    }
    descriptor_.Reset(
        SystemCalls.openat(AT_FDCWD, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor_.Valid()) {
        folderError_ = errno;
        return;
    }
    if (!ReadFoldedNames(descriptor_.Get(), index_, newFolded_)) {
        // Without the list of names no collision could be seen: refuse every rename instead.
        folderError_ = errno != 0 ? errno : EIO;
        descriptor_.Reset();
    }
}

// Gives 0 or the errno of the failure; `to` is never replaced.
int TRenameFolder::MoveNoReplace(const std::string& from, const std::string& to) {
    if (way_ == nwRenameFlag) {
        if (SystemCalls.renameat2(descriptor_.Get(), from.c_str(), descriptor_.Get(), to.c_str(),
                                  RENAME_NOREPLACE) == 0) {
            return 0;
        }
        if (errno != EINVAL) {
            return errno;
        }
        way_ = nwLinkThenUnlink; // the file system does not know the flag (exFAT through FUSE)
    }
    if (way_ == nwLinkThenUnlink) {
        if (SystemCalls.linkat(descriptor_.Get(), from.c_str(), descriptor_.Get(), to.c_str(), 0) ==
            0) {
            if (SystemCalls.unlinkat(descriptor_.Get(), from.c_str(), 0) == 0) {
                return 0;
            }
            const int error = errno;
            SystemCalls.unlinkat(descriptor_.Get(), to.c_str(), 0); // back to the old name alone
            return error;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) {
            return errno;
        }
        way_ = nwCheckThenRename; // no hard links here either
    }
    if (Exists(descriptor_.Get(), to.c_str())) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    // A file that another program creates under `to` between the check and the rename would be
    // replaced; a file system that takes neither the flag nor hard links leaves no better way.
    return SystemCalls.renameat(descriptor_.Get(), from.c_str(), descriptor_.Get(), to.c_str()) == 0
               ? 0
               : errno;
}

// A case-insensitive file system finds `to` as the file itself, so the rename is refused as
// taken, or the kernel takes it as a rename onto itself and does nothing. Going through a name
// of our own changes the letter case there and still replaces nothing anywhere.
int TRenameFolder::MoveCaseOnly(const std::string& from, const std::string& to) {
    static std::uint32_t serial = 0;
    std::string passing;
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        passing = ".zelumbar-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        error = MoveNoReplace(from, passing);
    }
    if (error != 0) {
        return error;
    }
    // Where only the check is left (FUSE), the kernel may still hold `to` as a cached alias of
    // the file's old name and the check would see it taken. The folder's index has vouched
    // that no other entry holds that name; the race is the check's own.
    const auto moveOn = [this](const std::string& source, const std::string& target) {
        if (way_ != nwCheckThenRename) {
            return MoveNoReplace(source, target);
        }
        return SystemCalls.renameat(descriptor_.Get(), source.c_str(), descriptor_.Get(),
                                    target.c_str()) == 0
                   ? 0
                   : errno;
    };
    error = moveOn(passing, to);
    if (error != 0) {
        // Should even this fail, the file keeps the passing name: nothing is lost.
        moveOn(passing, from);
    }
    return error;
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

// Fills `refusal`, if any, and gives false: the one way out of a refused rename.
bool Refuse(TRefusal* refusal, std::string_view oldName, std::string_view newName,
            TRefusalReason reason, int systemError, std::string leftAs = {}) {
    if (refusal != nullptr) {
        refusal->bareName.assign(oldName);
        refusal->newName.assign(newName);
        refusal->reason = reason;
        refusal->systemError = systemError;
        refusal->leftAs = std::move(leftAs);
    }
    return false;
}

bool RefuseFor(TRefusal* refusal, std::string_view oldName, std::string_view newName, int error) {
    return Refuse(refusal, oldName, newName, ReasonFor(error), error);
}

} // namespace

bool RenameInPlace(TRenameFolder& folder, std::string_view oldName, std::string_view newName,
                   TRefusal* refusal) {
    if (!folder.descriptor_.Valid()) {
        return RefuseFor(refusal, oldName, newName, folder.folderError_);
    }
    if (!IsPlainName(oldName)) {
        return Refuse(refusal, oldName, newName, rfOtherError, EINVAL);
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
        return Exists(folder.descriptor_.Get(), folder.oldName_.c_str()) ||
               RefuseFor(refusal, oldName, wantedName, errno);
    }
    FoldName(oldName, folder.oldFolded_);
    FoldName(newName, folder.newFolded_);
    folder.index_.Prefetch(folder.oldFolded_);
    const bool caseOnly = folder.oldFolded_ == folder.newFolded_;
    // The file itself is one of the entries that fold like its new name in a case-only rename.
    if (folder.index_.Count(folder.newFolded_) > (caseOnly ? 1 : 0)) {
        return Refuse(refusal, oldName, wantedName, rfNameTaken, 0);
    }
    int error = folder.MoveNoReplace(folder.oldName_, folder.newName_);
    if (error == EEXIST && caseOnly) {
        error = folder.MoveCaseOnly(folder.oldName_, folder.newName_);
    }
    if (error != 0) {
        return RefuseFor(refusal, oldName, wantedName, error);
    }
    if (!caseOnly) {
        folder.index_.Remove(folder.oldFolded_);
        folder.index_.Add(folder.newFolded_);
    }
    return true;
}
