#include "engine/folder_stand_in.h"

#include "engine/card_names.h"
#include "engine/case_folding.h"
#include "engine/entry_names.h"
#include "engine/file_system_kind.h"
#include "handles/directory_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Which stand-in a descriptor of the table's calls names, and where each listing of one stands:
// the table's functions are plain function pointers and find their stand-in here.
struct TStream {
    TFolderStandIn* standIn = nullptr;
    // Counts through the listed names and then on through the changed ones; EntryAt moves it.
    std::size_t cursor = 0;
    std::vector<char> entry; // the dirent that readdir hands out last
};

std::mutex RegistryLock;
std::unordered_map<int, TFolderStandIn*> ByDescriptor;
std::unordered_map<ino_t, TFolderStandIn*> ByInode;
std::unordered_map<DIR*, TStream> ByStream;

// The stand-in that `descriptor` names: one it handed out, or a duplicate of one (a listing's
// own copy), known by the inode of the anonymous file under it.
TFolderStandIn* StandInOf(int descriptor) {
    {
        const std::lock_guard lock(RegistryLock);
        if (const auto found = ByDescriptor.find(descriptor); found != ByDescriptor.end()) {
            return found->second;
        }
    }
    // A duplicate has a number of its own that ByDescriptor does not hold, but fstat gives it the
    // same inode as the descriptor it was made from.
    struct stat status;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        return nullptr;
    }
    const std::lock_guard lock(RegistryLock);
    const auto found = ByInode.find(status.st_ino);
    return found != ByInode.end() ? found->second : nullptr;
}

int Failed(int error) {
    errno = error;
    return -1;
}

// A real descriptor for an entry that the engine opens in a stand-in: it only closes it.
int OpenedEntry() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

int StandInOpenat(int folder, const char* name, int flags, ...) {
    TFolderStandIn* standIn = StandInOf(folder);
    if (standIn == nullptr) {
        return Failed(EACCES); // nothing is opened on disk in a preview
    }
    struct stat status;
    const bool exists = standIn->Status(name, &status) == 0;
    if ((flags & O_CREAT) != 0) {
        // As with the real call, O_CREAT on a name that exists fails only together with O_EXCL;
        // without it the entry is opened as it is.
        if (exists && (flags & O_EXCL) != 0) {
            return Failed(EEXIST);
        }
        if (!exists) {
            if (const int error = standIn->Create(name); error != 0) {
                return Failed(error);
            }
        }
    } else if (!exists) {
        return Failed(ENOENT);
    }
    return OpenedEntry();
}

int StandInRenameat2(int fromFolder, const char* from, int toFolder, const char* to,
                     unsigned int flags) {
    TFolderStandIn* standIn = StandInOf(fromFolder);
    if (standIn == nullptr || StandInOf(toFolder) != standIn) {
        return Failed(EXDEV);
    }
    // Any flag but RENAME_NOREPLACE, an exchange for one, is refused rather than carried out as a
    // plain rename.
    if ((flags & ~static_cast<unsigned int>(RENAME_NOREPLACE)) != 0) {
        return Failed(EINVAL);
    }
    const int error = standIn->Rename(from, to, (flags & RENAME_NOREPLACE) == 0);
    return error == 0 ? 0 : Failed(error);
}

int StandInRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
    return StandInRenameat2(fromFolder, from, toFolder, to, 0);
}

int StandInLinkat(int fromFolder, const char* from, int toFolder, const char* to, int) {
    TFolderStandIn* standIn = StandInOf(fromFolder);
    if (standIn == nullptr || StandInOf(toFolder) != standIn) {
        return Failed(EXDEV);
    }
    const int error = standIn->Link(from, to);
    return error == 0 ? 0 : Failed(error);
}

int StandInUnlinkat(int folder, const char* name, int) {
    TFolderStandIn* standIn = StandInOf(folder);
    const int error = standIn == nullptr ? EBADF : standIn->Unlink(name);
    return error == 0 ? 0 : Failed(error);
}

int StandInFstatat(int folder, const char* name, struct stat* status, int) {
    const TFolderStandIn* standIn = StandInOf(folder);
    const int error = standIn == nullptr ? EBADF : standIn->Status(name, status);
    return error == 0 ? 0 : Failed(error);
}

int StandInMknodat(int folder, const char* name, mode_t, dev_t) {
    TFolderStandIn* standIn = StandInOf(folder);
    const int error = standIn == nullptr ? EBADF : standIn->Create(name);
    return error == 0 ? 0 : Failed(error);
}

// A real stream, which its owner closes as any other, whose entries the stand-in gives.
DIR* StandInFdopendir(int folder) {
    TFolderStandIn* standIn = StandInOf(folder);
    if (standIn == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    // The root folder is opened only to get a genuine DIR that closedir accepts; StandInReaddir
    // never reads its entries. It is opened before `folder` is closed, so that on failure the
    // caller still owns its descriptor.
    DIR* stream = ::opendir("/");
    if (stream == nullptr) {
        return nullptr;
    }
    ::close(folder); // the stream stands for it now, as fdopendir's own would
    const std::lock_guard lock(RegistryLock);
    // Assigned rather than inserted: a closed stream's address may come back from opendir, and the
    // new listing must then start at cursor 0.
    ByStream[stream] = TStream{standIn, 0, {}};
    return stream;
}

dirent* StandInReaddir(DIR* entries) {
    TStream* stream = nullptr;
    {
        const std::lock_guard lock(RegistryLock);
        const auto found = ByStream.find(entries);
        stream = found != ByStream.end() ? &found->second : nullptr;
    }
    if (stream == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    const std::string_view name = stream->standIn->EntryAt(stream->cursor);
    if (name.empty()) {
        // readdir returns null both at the end and on failure; an errno of 0 is what marks the
        // end.
        errno = 0;
        return nullptr;
    }
    // A card's long names pass the 256 bytes of d_name, as the kernel's records do.
    stream->entry.assign(
        offsetof(dirent, d_name) + std::max(name.size() + 1, sizeof(dirent::d_name)), '\0');
    auto* entry = reinterpret_cast<dirent*>(stream->entry.data());
    // EntryAt has already moved the cursor past this entry, so the number is at least 1.
    entry->d_ino = static_cast<ino_t>(stream->cursor);
    entry->d_type = DT_UNKNOWN;
    std::memcpy(entry->d_name, name.data(), name.size());
    return entry;
}

// The descriptors handed out are real ones, so the kernel can answer for them.
int StandInFstat(int descriptor, struct stat* status) {
    return ::fstat(descriptor, status);
}

// What a preview has no use for: nothing is read, written, synced or locked.
int Unsupported() {
    return Failed(ENOSYS);
}

TSystemCalls MakeStandInCalls() {
    TSystemCalls calls;
    calls.openat = StandInOpenat;
    calls.renameat2 = StandInRenameat2;
    calls.renameat = StandInRenameat;
    calls.linkat = StandInLinkat;
    calls.unlinkat = StandInUnlinkat;
    calls.fstatat = StandInFstatat;
    calls.mknodat = StandInMknodat;
    calls.readdir = StandInReaddir;
    calls.fstat = StandInFstat;
    calls.fdopendir = StandInFdopendir;
    calls.mkdirat = [](int, const char*, mode_t) { return Unsupported(); };
    calls.read = [](int, void*, size_t) -> ssize_t { return Unsupported(); };
    calls.write = [](int, const void*, size_t) -> ssize_t { return Unsupported(); };
    calls.fsync = [](int) { return Unsupported(); };
    calls.flock = [](int, int) { return Unsupported(); };
    calls.syncfs = [](int) { return Unsupported(); };
    calls.fstatfs = [](int, struct statfs*) { return Unsupported(); };
    return calls;
}

} // namespace

char CharacterRefused(std::string_view name, bool fatCharacters) {
    if (!fatCharacters) {
        return 0;
    }
    // A '/' the engine refuses before any call, on every file system: no card's to tell.
    const TUnstorable unstorable = UnstorableOnCard(name, false);
    return unstorable.kind == ukCharacter && unstorable.character != '/' ? unstorable.character : 0;
}

std::shared_ptr<const TListedFolder> ListFolder(int folder) {
    auto listing = std::make_shared<TListedFolder>();
    const TDirectoryStream entries = TDirectoryStream::Duplicate(folder, SystemCalls.fdopendir);
    if (!entries.Valid()) {
        // An errno of 0 would pass for a listing that succeeded, so EIO takes its place.
        listing->error = errno != 0 ? errno : EIO;
        return listing;
    }
    entries.Rewind();
    std::string folded;
    listing->error = ForEachEntryName(entries.Get(), [&](std::string_view name) {
        listing->names.emplace_back(name);
        FoldName(name, folded);
        listing->folded.Add(folded);
    });
    if (listing->error != 0) {
        // Names read before the failure are dropped: a partial listing would show taken names as
        // free.
        listing->names.clear();
        listing->folded = TFoldedNameIndex();
        return listing;
    }
    // The keys are views into `names`, so this waits until the vector has stopped growing; a
    // reallocation would leave them dangling. A copy of the struct would likewise have keys that
    // point into the original.
    listing->positions.reserve(listing->names.size());
    for (std::uint32_t i = 0; i < listing->names.size(); ++i) {
        listing->positions.emplace(listing->names[i], i);
    }
    listing->limit = FolderNameLimit(folder);
    listing->fatCharacters = listing->limit.fatNames;
    return listing;
}

TFolderStandIn::TFolderStandIn(std::shared_ptr<const TListedFolder> listing)
    : listing_(std::move(listing)), nextFile_(listing_->names.size() + 1),
      identity_(memfd_create("zelumbar-folder-stand-in", MFD_CLOEXEC)) {
    struct stat status;
    if (identity_.Valid() && ::fstat(identity_.Get(), &status) == 0) {
        inode_ = status.st_ino;
        const std::lock_guard lock(RegistryLock);
        ByInode[inode_] = this;
    }
}

TFolderStandIn::~TFolderStandIn() {
    // Once the entries are gone, a readdir on a stream still open finds nothing and fails with
    // EBADF instead of following a dead pointer.
    const std::lock_guard lock(RegistryLock);
    ByInode.erase(inode_);
    std::erase_if(ByDescriptor, [this](const auto& entry) { return entry.second == this; });
    std::erase_if(ByStream, [this](const auto& entry) { return entry.second.standIn == this; });
}

const TSystemCalls& TFolderStandIn::Calls() {
    static const TSystemCalls calls = MakeStandInCalls();
    return calls;
}

TFileDescriptor TFolderStandIn::Descriptor() const {
    TFileDescriptor descriptor = identity_.Duplicate();
    if (descriptor.Valid()) {
        const std::lock_guard lock(RegistryLock);
        // The const is cast away because the table's calls change the names through this pointer.
        ByDescriptor[descriptor.Get()] = const_cast<TFolderStandIn*>(this);
    }
    return descriptor;
}

TFolderStandIn::TEntry TFolderStandIn::EntryOf(std::string_view name) const {
    // A changed entry wins even when its file is 0, or a name that was renamed away or unlinked
    // would come back from the listing.
    if (const auto changed = changed_.find(name); changed != changed_.end()) {
        return {changed->second.file, changed->second.empty};
    }
    const auto listed = listing_->positions.find(name);
    return {listed != listing_->positions.end() ? listed->second + 1 : 0, false};
}

void TFolderStandIn::SetFile(std::string_view name, std::uint64_t file, bool empty) {
    // The key is built with the map's allocator, so its text lies in the arena. try_emplace keeps
    // an entry that is already there, so a name joins changedOrder_ once however often it changes.
    // The views stored there stay valid because the map's nodes do not move and are not erased.
    const auto [changed, added] =
        changed_.try_emplace(std::pmr::string(name, changed_.get_allocator()));
    if (added) {
        changedOrder_.push_back(changed->first);
    }
    changed->second = {file, empty, file != 0 ? currentFile_ : -1};
}

void TFolderStandIn::Reserve(std::size_t renames) {
    // Each rename changes two names: the one it leaves and the one it takes.
    changed_.reserve(2 * renames);
    changedOrder_.reserve(2 * renames);
}

std::int32_t TFolderStandIn::RenamedBy(std::string_view name) const {
    const auto changed = changed_.find(name);
    return changed != changed_.end() && changed->second.file != 0 ? changed->second.renamedBy : -1;
}

int TFolderStandIn::RefusedNewName(std::string_view name) const {
    // Length is checked first, so a name that is both too long and holds a refused character gives
    // ENAMETOOLONG.
    if (!NamePasses(NameLength(name, listing_->limit.unit), listing_->limit)) {
        return ENAMETOOLONG;
    }
    return CharacterRefused(name, listing_->fatCharacters) != 0 ? EINVAL : 0;
}

int TFolderStandIn::Rename(const char* from, const char* to, bool replace) {
    const TEntry moved = EntryOf(from);
    if (moved.file == 0) {
        return ENOENT;
    }
    if (const int error = RefusedNewName(to); error != 0) {
        return error;
    }
    const std::uint64_t holder = EntryOf(to).file;
    // File numbers are compared, not names, so this also covers a rename of a name to itself.
    if (holder == moved.file) {
        return replace ? 0 : EEXIST; // two links of one file: a plain rename changes nothing
    }
    if (holder != 0 && !replace) {
        return EEXIST;
    }
    // The old name stays in the map with file 0. Renaming "a", file 1, to "b" while the current
    // file is 5 leaves "a" with 0 and -1, and "b" with 1 and 5. With `replace`, the former holder
    // of "b" loses that name here.
    SetFile(from, 0, false);
    SetFile(to, moved.file, moved.empty);
    return 0;
}

int TFolderStandIn::Link(const char* from, const char* to) {
    const TEntry linked = EntryOf(from);
    if (linked.file == 0) {
        return ENOENT;
    }
    if (const int error = RefusedNewName(to); error != 0) {
        return error;
    }
    if (EntryOf(to).file != 0) {
        return EEXIST;
    }
    // Both names now carry one file number, so unlinking the old one leaves the new one in place,
    // and Rename can tell that they are links of one file.
    SetFile(to, linked.file, linked.empty);
    return 0;
}

int TFolderStandIn::Unlink(const char* name) {
    if (EntryOf(name).file == 0) {
        return ENOENT;
    }
    SetFile(name, 0, false);
    return 0;
}

int TFolderStandIn::Create(const char* name) {
    if (EntryOf(name).file != 0) {
        return EEXIST;
    }
    if (const int error = RefusedNewName(name); error != 0) {
        return error;
    }
    // Marked empty, so Status reports size 0; Rename and Link carry the mark along to the new
    // name.
    SetFile(name, nextFile_++, true);
    return 0;
}

int TFolderStandIn::Status(const char* name, struct stat* status) const {
    const TEntry entry = EntryOf(name);
    if (entry.file == 0) {
        return ENOENT;
    }
    *status = {};
    status->st_ino = static_cast<ino_t>(entry.file);
    status->st_dev = 0;
    status->st_mode = S_IFREG | 0644;
    // A file as listed is taken for one with content: only the engine's own placeholders are
    // empty.
    status->st_size = entry.empty ? 0 : 1;
    return 0;
}

// One cursor runs over two lists: below names.size() it indexes the listing, and from there on
// changedOrder_. With 3 listed names, cursor 4 means changedOrder_[1].
std::string_view TFolderStandIn::EntryAt(std::size_t& cursor) const {
    const std::vector<std::string>& names = listing_->names;
    while (cursor < names.size()) {
        const std::string& name = names[cursor++];
        // A listed name that was changed is left to the second loop, which gives it if it names a
        // file again; otherwise it would come twice.
        if (!changed_.contains(std::string_view(name))) {
            return name;
        }
    }
    while (cursor - names.size() < changedOrder_.size()) {
        const std::string_view name = changedOrder_[cursor++ - names.size()];
        if (changed_.find(name)->second.file != 0) {
            return name;
        }
    }
    return {};
}
