#include "window/open_dialog/folder_reader.h"

#include "window/open_dialog/natural_order.h"
#include "window/threads/off_gui_thread.h"

#include "handles/directory_stream.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// Below this many entries one thread does it all; above, the names' details and sort keys are
// made by several, as each is made from its own name alone.
constexpr std::size_t kEntriesPerThreadAtLeast = 4096;
constexpr unsigned kThreadsAtMost = 4;

void FillDetails(int folder, std::vector<TFolderEntry>& entries, TSortKeys& keys, std::size_t begin,
                 std::size_t end, const std::atomic<bool>& stop) {
    TNaturalCollator collator;
    for (std::size_t i = begin; i < end && !stop.load(std::memory_order_relaxed); ++i) {
        TFolderEntry& entry = entries[i];
        const char* name = entry.name.c_str();
        struct stat status {};
        // A link counts as what it points to; a broken link as a file of its own.
        if (fstatat(folder, name, &status, 0) == 0 ||
            fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isFolder = S_ISDIR(status.st_mode);
            entry.size = status.st_size;
            entry.modified = status.st_mtim.tv_sec;
        }
        collator.AppendKey(entry.name, keys);
    }
}

std::mutex HookLock;
TFolderReadHook Hook;

int CallHook(const std::string& folder) {
    TFolderReadHook hook;
    {
        const std::lock_guard lock(HookLock);
        hook = Hook;
    }
    return hook ? hook(folder) : 0;
}

} // namespace

void SetFolderReadHook(TFolderReadHook hook) {
    const std::lock_guard lock(HookLock);
    Hook = std::move(hook);
}

TFolderListing ReadFolder(const std::string& folder, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>& read) {
    TFolderListing listing;
    if ((listing.error = CallHook(folder)) != 0)
        return listing;
    const TDirectoryStream dir(
        TFileDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir.Valid()) {
        listing.error = errno;
        return listing;
    }
    listing.opened = true;
    std::vector<TFolderEntry>& entries = listing.entries;
    while (!stop.load(std::memory_order_relaxed)) {
        errno = 0;
        const dirent* found = dir.Next();
        if (!found) {
            listing.error = errno;
            break;
        }
        const char* name = found->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        TFolderEntry entry;
        entry.name = name;
        entry.isHidden = name[0] == '.';
        entry.isFolder = found->d_type == DT_DIR; // until the details say otherwise
        entries.push_back(std::move(entry));
        read.store(static_cast<std::int64_t>(entries.size()), std::memory_order_relaxed);
    }

    const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(
        entries.size() / kEntriesPerThreadAtLeast, 1,
        std::min(kThreadsAtMost, std::max(1u, std::thread::hardware_concurrency()))));
    const std::size_t share = (entries.size() + threads - 1) / threads;
    std::vector<TSortKeys> parts(threads);
    RunInParallel(threads, [&](unsigned part) {
        FillDetails(dir.Descriptor(), entries, parts[part], std::min(entries.size(), part * share),
                    std::min(entries.size(), (part + 1) * share), stop);
    });
    if (!stop.load(std::memory_order_relaxed)) {
        TSortKeys keys = std::move(parts[0]);
        for (unsigned part = 1; part < threads; ++part) {
            keys.Append(parts[part]);
            parts[part] = {};
        }
        listing.folderCount = SortForListing(entries, std::move(keys));
    }
    // The keys were made on several threads, each with its own heap; give their pages back
    // rather than keep them for as long as the program runs.
    malloc_trim(0);
    return listing;
}

std::vector<std::string> ReadSubfolderNames(const std::string& folder, bool withHidden) {
    std::vector<std::string> names;
    if (CallHook(folder) != 0)
        return names;
    const TDirectoryStream dir(
        TFileDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir.Valid())
        return names;
    while (const dirent* entry = dir.Next()) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (!withHidden || name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat status {};
        // The listing's kind where it gives one; a link or an unknown kind by what it is.
        const bool isFolder =
            entry->d_type == DT_DIR ||
            ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
             fstatat(dir.Descriptor(), name, &status, 0) == 0 && S_ISDIR(status.st_mode));
        if (isFolder)
            names.emplace_back(name);
    }
    return names;
}
