/*
 * Reads a folder entry by entry into a listing, then has SortForListing order the entries and
 * count the folders. The loop checks `stop` before each entry and publishes the count so far in
 * `read`, so another thread can end it early or follow it. A failure leaves its errno in
 * listing.error, beside the entries read before it.
 */
#include "folder_reader.h"

#include "natural_order.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFolderListing ReadFolder(const std::string& folder, const std::atomic<bool>& stop,
                          std::atomic<std::int64_t>& read) {
    TFolderListing listing;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        // Saved before close(), which may change errno.
        listing.error = errno;
        if (fd >= 0)
            close(fd);
        return listing;
    }
    std::vector<TFolderEntry>& entries = listing.entries;
    while (!stop.load(std::memory_order_relaxed)) {
        // readdir() returns null both at the end and on failure; only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* found = readdir(dir);
        if (!found) {
            listing.error = errno;
            break;
        }
        const char* name = found->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        TFolderEntry entry;
        entry.name = name;
        entry.shownName = QFile::decodeName(name);
        entry.isHidden = name[0] == '.';
        struct stat status {};
        // A link counts as what it points to; a broken link as a file of its own.
        if (fstatat(fd, name, &status, 0) == 0 ||
            fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isFolder = S_ISDIR(status.st_mode);
            entry.size = status.st_size;
            entry.modified = status.st_mtim.tv_sec;
        } else {
            entry.isFolder = found->d_type == DT_DIR;
        }
        entries.push_back(std::move(entry));
        read.store(static_cast<std::int64_t>(entries.size()), std::memory_order_relaxed);
    }
    // Closes fd too, which the stream owns since fdopendir().
    closedir(dir);
    // A stopped read returns its entries unsorted and folderCount unset.
    if (!stop.load(std::memory_order_relaxed))
        listing.folderCount = SortForListing(entries);
    return listing;
}
