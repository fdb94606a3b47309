// The program that the power-cut stage runs inside user-mode Linux (power_cut.sh): it fills a
// card with photos, runs one of the engine's runs over them as the program does, repairs as the
// program does at its start, and audits what is on the card afterwards. It knows the runs only
// by their results: which names the photos may bear and what each one holds.
//
//   fill FOLDER N                    N photos IMG_0001.JPG … of their own contents, made durable
//   run KIND FOLDER JOURNALS [--no-sync]
//                                    the run KIND (numbered, extension, lower) over every file
//   repair JOURNALS [--full]         the start's repair of interrupted runs; --full tells every
//                                    name it put right, left, found emptied, doubled or missing
//   journal FOLDER JOURNALS PID OLD=NEW…
//                                    the journal a run over FOLDER writes before its first
//                                    rename, of process PID (not alive): a cut run's journal
//   audit KIND FOLDER JOURNALS N     every photo once, under its old or its planned name, whole;
//                                    how many bear their planned names
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/folder_journal.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_batch.h"
#include "engine/run_journal.h"
#include "engine/run_recovery.h"
#include "engine/run_report.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kBaseText[] = "Фото";

// The card syncs that --no-sync left out, told with «done» so that it shows they were asked.
int SkippedSyncs = 0;
const char kHeader[] = "zelumbar power-cut photo ";

// Each line goes out at once: the stage times its cuts by the lines it reads.
void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string OldName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", index);
    return name;
}

std::uint64_t Mix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// The whole content of photo `index`: a header naming it, then bytes that no other photo has
// at the same place, 8 to 64 KiB in all, so that a cluster of another file or a cut write shows.
std::string PhotoContent(int index) {
    const std::size_t size = 8192 + Mix(static_cast<std::uint64_t>(index)) % (56 * 1024);
    std::string content = kHeader + std::to_string(index) + "\n";
    std::uint64_t state = Mix(static_cast<std::uint64_t>(index) * 7919);
    while (content.size() < size) {
        state = Mix(state);
        content.append(reinterpret_cast<const char*>(&state), sizeof state);
    }
    content.resize(size);
    return content;
}

// The photo a content is, or 0 when it is none of them whole.
int PhotoOf(const std::string& content) {
    if (content.compare(0, sizeof kHeader - 1, kHeader) != 0) {
        return 0;
    }
    const int index = std::atoi(content.c_str() + sizeof kHeader - 1);
    return index > 0 && content == PhotoContent(index) ? index : 0;
}

bool ReadWhole(const std::string& path, std::string& content) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    content.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = read(file, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<std::size_t>(got));
    }
    close(file);
    return got == 0;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* entries = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(entries);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int Fill(const std::string& folder, int count) {
    mkdir(folder.c_str(), 0755);
    for (int index = 1; index <= count; ++index) {
        const std::string path = folder + "/" + OldName(index);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const std::string content = PhotoContent(index);
        if (file < 0 ||
            write(file, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            Say("cannot write " + path + ": " + std::strerror(errno));
            return 1;
        }
        close(file);
    }
    // The photos on the medium before any run: a cut then loses only what the run did.
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0 || syncfs(handle) != 0) {
        Say("cannot sync " + folder + ": " + std::strerror(errno));
        return 1;
    }
    close(handle);
    Say("filled " + std::to_string(count));
    return 0;
}

// The name the run gives photo `index`, as the run composes it.
std::string PlannedName(const std::string& kind, int index) {
    const std::string old = OldName(index);
    std::string name;
    if (kind == "numbered") {
        ComposeNumberedName(kBaseText, index, false, old, name);
    } else if (kind == "extension") {
        ComposeExtensionName(
            old, [](std::string_view, std::string& newName) { newName += "jpeg"; }, name);
    } else {
        ComposeExtensionName(
            old,
            [](std::string_view extension, std::string& newName) {
                for (const char byte : extension) {
                    newName += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : byte;
                }
            },
            name);
    }
    return name;
}

bool KnownKind(const std::string& kind) {
    return kind == "numbered" || kind == "extension" || kind == "lower";
}

int Run(const std::string& kind, const std::string& folder, const std::string& journals,
        bool noSync) {
    if (noSync) {
        // The card is never synced by the run: what the kernel writes back by itself is all.
        SystemCalls.syncfs = [](int) {
            ++SkippedSyncs;
            return 0;
        };
    }
    RunJournalFolder = journals;
    TSelection selection;
    for (const std::string& name : EntriesOf(folder)) {
        selection.paths.push_back(folder + "/" + name);
    }
    selection.count = static_cast<std::int32_t>(selection.paths.size());
    Say("started " + std::to_string(selection.count));
    TRunReport report;
    if (kind == "numbered") {
        TNumberingOptions options;
        RenameNumbered(selection, kBaseText, options, report);
    } else if (kind == "extension") {
        ReplaceExtensions(selection, "jpeg", report);
    } else {
        ChangeExtensionCase(selection, cdLower, report);
    }
    // The moment the program shows its run finished.
    Say("done " + std::to_string(report.renamed) + " renamed, " +
        std::to_string(report.refusals.size()) + " refused, journal error " +
        std::to_string(report.journalError.load()) +
        (noSync ? ", " + std::to_string(SkippedSyncs) + " card syncs left out" : ""));
    for (std::size_t i = 0; i < report.refusals.size() && i < 10; ++i) {
        const TRefusal& refusal = report.refusals[i];
        Say("refused " + refusal.bareName + " -> " + refusal.newName + ": reason " +
            std::to_string(refusal.reason) + ", " + std::strerror(refusal.systemError));
    }
    return 0;
}

// Everything the repair says of each folder, one name a line, in the order it found them.
void SayInFull(const TRecovery& recovery) {
    for (const TFolderRepair& folder : recovery.folders) {
        Say("folder " + folder.folderPath);
        for (const TRepairedFile& file : folder.putRight) {
            Say("  put right " + file.before + " -> " + file.after);
        }
        for (const TUnrepairedFile& file : folder.notPutRight) {
            Say("  not put right " + file.name + ": " +
                (file.error ? std::strerror(file.error) : "not the run's"));
        }
        Say("  never reached " + std::to_string(folder.neverReached));
        for (const std::string& name : folder.emptied) {
            Say("  emptied " + name);
        }
        for (const TRepairedFile& file : folder.doubled) {
            Say("  doubled " + file.before + " / " + file.after);
        }
        for (const std::string& name : folder.missing) {
            Say("  missing " + name);
        }
    }
    for (const std::string& path : recovery.unreadable) {
        Say("unreadable " + path);
    }
    for (const TKeptJournal& kept : recovery.kept) {
        Say("kept " + kept.folderPath);
    }
}

int Repair(const std::string& journals, bool full) {
    Say("repair started");
    const TRecovery recovery = RecoverInterruptedRuns(journals);
    if (full) {
        SayInFull(recovery);
    }
    std::size_t notPutRight = 0;
    std::int32_t neverReached = 0;
    for (const TFolderRepair& folder : recovery.folders) {
        notPutRight += folder.notPutRight.size();
        neverReached += folder.neverReached;
        for (std::size_t i = 0; i < folder.notPutRight.size() && i < 10 && !full; ++i) {
            Say("not put right " + folder.notPutRight[i].name + ": " +
                (folder.notPutRight[i].error ? std::strerror(folder.notPutRight[i].error)
                                             : "not the run's"));
        }
    }
    Say("repair done: " + std::to_string(recovery.folders.size()) + " folders, " +
        std::to_string(PutRightCount(recovery)) + " put right, " + std::to_string(notPutRight) +
        " not put right, " + std::to_string(neverReached) + " never reached, " +
        std::to_string(recovery.unreadable.size()) + " unreadable, " +
        std::to_string(recovery.kept.size()) + " kept");
    return 0;
}

int Audit(const std::string& kind, const std::string& folder, const std::string& journals,
          int count) {
    std::map<std::string, int> photoOfName;
    for (int index = 1; index <= count; ++index) {
        photoOfName[OldName(index)] = index;
        photoOfName[PlannedName(kind, index)] = index;
    }
    std::vector<int> found(static_cast<std::size_t>(count) + 1, 0);
    int empty = 0, wrongContent = 0, stray = 0, strayPhotos = 0, underPlannedName = 0;
    std::vector<std::string> faults;
    for (const std::string& name : EntriesOf(folder)) {
        std::string content;
        const bool read = ReadWhole(folder + "/" + name, content);
        const int photo = read ? PhotoOf(content) : 0;
        const auto known = photoOfName.find(name);
        if (known == photoOfName.end()) {
            ++stray;
            strayPhotos += photo != 0;
            faults.push_back("stray entry " + name + " (" + std::to_string(content.size()) +
                             " bytes" + (photo ? ", photo " + std::to_string(photo) : "") + ")");
        } else if (read && content.empty()) {
            ++empty;
            faults.push_back("empty " + name);
        } else if (photo != known->second) {
            ++wrongContent;
            faults.push_back("wrong content under " + name + " (" + std::to_string(content.size()) +
                             " bytes" + (photo ? ", photo " + std::to_string(photo) : "") + ")");
        } else {
            ++found[static_cast<std::size_t>(photo)];
            underPlannedName += name != OldName(photo);
        }
    }
    int lost = 0, doubled = 0;
    for (int index = 1; index <= count; ++index) {
        const int times = found[static_cast<std::size_t>(index)];
        lost += times == 0;
        doubled += times > 1;
        if (times != 1) {
            faults.push_back("photo " + std::to_string(index) + " (" + OldName(index) + ") found " +
                             std::to_string(times) + " times");
        }
    }
    // Nothing beside the folder on the card, nothing but the journal folder on its disk.
    const std::string card = folder.substr(0, folder.rfind('/'));
    int outside = 0;
    for (const std::string& name : EntriesOf(card)) {
        if (card + "/" + name != folder) {
            ++outside;
            faults.push_back("entry beside the folder: " + name);
        }
    }
    const std::vector<std::string> journalsLeft = EntriesOf(journals);
    for (const std::string& name : journalsLeft) {
        faults.push_back("journal left: " + name);
    }
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i) {
        Say("fault: " + faults[i]);
    }
    Say("audit: " + std::to_string(count) + " photos, " + std::to_string(lost) + " lost, " +
        std::to_string(empty) + " empty, " + std::to_string(doubled) + " doubled, " +
        std::to_string(wrongContent) + " wrong content, " + std::to_string(stray) +
        " stray entries (" + std::to_string(strayPhotos) + " of them photos), " +
        std::to_string(journalsLeft.size()) + " journals left, " + std::to_string(outside) +
        " entries outside; " + std::to_string(underPlannedName) + " under their planned names");
    return faults.empty() ? 0 : 1;
}

// The journal as the run writes it (folder_journal.h): the folder by path, device and inode,
// its volume and its path within it; every new name free when it was written. Its lock goes
// with this process, so the next repair takes it as a cut run's.
int Journal(const std::string& folder, const std::string& journals, std::int64_t processId,
            const std::vector<std::string>& renames) {
    // A process that holds the id would be taken for the run still going.
    if (processId <= 0 || kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH) {
        Say("process " + std::to_string(processId) + " is alive, or no process id");
        return 2;
    }
    const TFileDescriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat identity;
    if (!handle.Valid() || fstat(handle.Get(), &identity) != 0) {
        Say("cannot open " + folder + ": " + std::strerror(errno));
        return 1;
    }
    // The run's own head of a journal, of the gone process given.
    TRunJournal journal = JournalHead(handle.Get(), folder, identity);
    journal.processId = processId;
    journal.processStart = 1;
    for (const std::string& rename : renames) {
        const std::size_t equals = rename.find('=');
        if (equals == std::string::npos) {
            Say("not OLD=NEW: " + rename);
            return 2;
        }
        journal.renames.push_back({rename.substr(0, equals), rename.substr(equals + 1), true});
    }
    TWrittenJournal written;
    if (const int error = WriteRunJournal(journals, journal, written); error != 0) {
        Say(std::string("cannot write the journal: ") + std::strerror(error));
        return 1;
    }
    Say("journal of " + std::to_string(journal.renames.size()) + " renames, volume " +
        (journal.volume.empty() ? "unknown" : "known") + ", within it " +
        (journal.withinVolume.empty() ? "unknown" : journal.withinVolume));
    return 0;
}

int Usage() {
    std::fputs("usage: power_cut_driver fill FOLDER N\n"
               "       power_cut_driver run numbered|extension|lower FOLDER JOURNALS [--no-sync]\n"
               "       power_cut_driver repair JOURNALS [--full]\n"
               "       power_cut_driver journal FOLDER JOURNALS PID OLD=NEW...\n"
               "       power_cut_driver audit numbered|extension|lower FOLDER JOURNALS N\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::size_t given = arguments.size();
    const std::string command = given ? arguments[0] : "";
    if (command == "fill" && given == 3) {
        return Fill(arguments[1], std::atoi(arguments[2].c_str()));
    }
    if (command == "run" && (given == 4 || (given == 5 && arguments[4] == "--no-sync")) &&
        KnownKind(arguments[1])) {
        return Run(arguments[1], arguments[2], arguments[3], given == 5);
    }
    if (command == "repair" && (given == 2 || (given == 3 && arguments[2] == "--full"))) {
        return Repair(arguments[1], given == 3);
    }
    if (command == "journal" && given >= 5) {
        return Journal(arguments[1], arguments[2], std::atoll(arguments[3].c_str()),
                       {arguments.begin() + 4, arguments.end()});
    }
    if (command == "audit" && given == 5 && KnownKind(arguments[1])) {
        return Audit(arguments[1], arguments[2], arguments[3], std::atoi(arguments[4].c_str()));
    }
    return Usage();
}
