/*
 * Keeps journal files in a folder so that each one appears under its final name only when it is
 * complete, synced and locked. Writing and rewriting both encode the journal and pass it through
 * one routine, which fills a temporary file in the same folder and renames it over the final path.
 * The caller keeps the lock by keeping the returned descriptor open, and a rewrite needs the path
 * that an earlier write filled in. Listing, setting aside and removing work on paths alone and
 * take no lock, so their caller must settle first whether a journal is still in use.
 */
#include "engine/run_journal.h"

#include "engine/chosen_paths.h"
#include "engine/system_calls.h"
#include "handles/directory_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>

std::string RunJournalFolder;

namespace {

// A write may take only part of the text, so the loop goes on with the rest. A write of 0 bytes
// counts as a failure, or the loop could spin for ever.
bool WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = SystemCalls.write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes each parent in turn: for "/a/b" the first search finds the slash at 2 and makes "/a", the
// next finds none and makes the whole path. A part that exists already is passed over.
int MakeFolders(const std::string& folder) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (SystemCalls.mkdirat(AT_FDCWD, part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

} // namespace

std::string DefaultJournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, as the journals would then move with the working directory.
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/zelumbar";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/zelumbar";
    }
    return {};
}

namespace {

// Writes `text` into the new file `temporary`, locked, synced and renamed to `path`; the
// journal folder `folder` synced after. 0 and the locked file, or the errno with nothing left.
int PutLockedJournal(const std::string& folder, const std::string& temporary,
                     const std::string& path, const std::string& text, TFileDescriptor& locked) {
    // O_EXCL refuses a temporary name that exists already, and that file is left as it was.
    TFileDescriptor file(SystemCalls.openat(
        AT_FDCWD, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.Valid()) {
        return errno;
    }
    // Nobody else can hold the lock of a file just made; a file system without locks fails
    // the journal.
    if (SystemCalls.flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || !WriteAll(file.Get(), text) ||
        SystemCalls.fsync(file.Get()) != 0) {
        // Read before unlinkat, which may change errno. A write of 0 bytes may set none, hence
        // EIO, as 0 would mean success.
        const int error = errno != 0 ? errno : EIO;
        SystemCalls.unlinkat(AT_FDCWD, temporary.c_str(), 0);
        return error;
    }
    if (SystemCalls.renameat(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str()) != 0) {
        const int error = errno;
        SystemCalls.unlinkat(AT_FDCWD, temporary.c_str(), 0);
        return error;
    }
    // The new name itself must be on the disk before the first rename of the run.
    const TFileDescriptor directory(
        SystemCalls.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Valid()) {
        SystemCalls.fsync(directory.Get());
    }
    // Handed over only on success: on every earlier return the caller's descriptor is untouched,
    // and `file` closes, dropping its lock.
    locked = std::move(file);
    return 0;
}

} // namespace

int WriteRunJournal(const std::string& folder, const TRunJournal& journal,
                    TWrittenJournal& written) {
    // Tells apart the journals of one process, whose id and start are the same in each name;
    // atomic, so that two threads never draw the same number.
    static std::atomic<unsigned> serial{0};
    if (const int error = MakeFolders(folder); error != 0) {
        return error;
    }
    const TJournalFileName name{{journal.processId, journal.processStart}, ++serial};
    const std::string path = folder + "/" + JournalFileName(name, jfJournal);
    const int error = PutLockedJournal(folder, folder + "/" + JournalFileName(name, jfBeingWritten),
                                       path, EncodeJournal(journal), written.lock);
    if (error == 0) {
        written.path = path;
    }
    return error;
}

int RewriteRunJournal(const TRunJournal& journal, TWrittenJournal& written) {
    const std::string folder(FolderOf(written.path, BareName(written.path)));
    const std::string temporary =
        folder + "/" + WithJournalKind(BareName(written.path), jfBeingWritten);
    TFileDescriptor locked;
    const int error =
        PutLockedJournal(folder, temporary, written.path, EncodeJournal(journal), locked);
    if (error == 0) {
        // The old lock is let go only here, when the new locked file already bears the path.
        written.lock = std::move(locked);
    }
    return error;
}

std::vector<TJournalFile> ListJournalFolder(const std::string& folder) {
    std::vector<TJournalFile> files;
    const TDirectoryStream entries(
        TFileDescriptor(
            SystemCalls.openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        SystemCalls.fdopendir);
    // A folder that is missing or cannot be opened gives an empty list, just as one without
    // journals.
    if (!entries.Valid()) {
        return files;
    }
    while (const dirent* entry = SystemCalls.readdir(entries.Get())) {
        TJournalFile file;
        file.kind = KindOfJournalFile(entry->d_name);
        if (file.kind == jfJournal || file.kind == jfBeingWritten) {
            file.path = folder + "/" + entry->d_name;
            file.named = ParseJournalFileName(entry->d_name, file.name);
            files.push_back(std::move(file));
        }
    }
    std::sort(files.begin(), files.end(),
              [](const TJournalFile& a, const TJournalFile& b) { return a.path < b.path; });
    return files;
}

std::string SetJournalAside(const std::string& path) {
    const std::string folder(FolderOf(path, BareName(path)));
    const std::string aside = folder + "/" + WithJournalKind(BareName(path), jfUnreadable);
    // The result equals `path` when the rename failed, and the journal is then still listed next
    // time.
    return SystemCalls.renameat(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str()) == 0 ? aside
                                                                                      : path;
}

void RemoveJournal(const std::string& path) {
    SystemCalls.unlinkat(AT_FDCWD, path.c_str(), 0);
}
