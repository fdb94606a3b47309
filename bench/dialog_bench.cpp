// The open dialog over folders of many files, against the engine's extension case run over the
// same files in the same process: list the folder (read, sort, list ready), select every file,
// read the choice; each as a ratio to one ChangeExtensionCase run. Also the longest the GUI
// thread was busy at a stretch while the folder was listed, and the dialog's own peak memory
// (the peak resident size, reset before the dialog is made, above the size at rest).
//
//   dialog_bench [--dialog_bench_dir=FOLDER]... [--dialog_bench_smoke] [benchmark flags]
//
// Each FOLDER (default: the current directory and /dev/shm) decides a file system measured;
// --dialog_bench_million adds a folder of 1 000 000 files to each. The files carry no photo
// extension, so that the figures are the listing's own; "photos/" repeats the 100 000 case with
// ".jpg" names, while the dialog fills its «Снято» column in the background.
//
// Also: sorting 100 000 rows by each column, against the folder read's own system calls
// (readdir and one fstatat a name) over the same files; the first fill of the places, and one
// update after a mount (root only: a tmpfs mounted under /media/USER), against reading the
// mount table and asking each shown volume its size.
//
// And the column «Снято»: the dates of 1 000 and 10 000 real JPEG files (72 KiB each, an Exif
// segment of 14 KiB as a camera's with its maker note) read as the dialog reads them (stat, the
// kept dates looked up, the file's head read; on as many threads as the dialog takes for that
// file system), against a plain openat + read of 64 KiB + close of the same files in the same
// run; the same with every date kept already (the folder shown again); and the whole wait in
// the real dialog from its list shown to the last date. Then the peak memory of the dialog over
// 100 000 dated photos, above the same dialog over 100 000 files of as long names that carry no
// date.
#include "engine/extension_case.h"
#include "handles/file_descriptor.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/user_volumes.h"
#include "window/open_dialog/open_dialog_window.h"
#include "window/open_dialog/shot_time_reader.h"

#include "tests/window/open_dialog/shot_time/shot_time_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A field of /proc/self/status in MiB: VmRSS now, VmHWM the peak since the last reset.
double StatusMiB(const char* field) {
    double kib = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, status)) {
            if (!std::strncmp(line, field, length) && line[length] == ':')
                kib = std::atof(line + length + 1);
        }
        std::fclose(status);
    }
    return kib / 1024.0;
}

// From here on VmHWM is the peak of what follows, not of the whole process.
bool ResetPeak() {
    const TFileDescriptor fd(open("/proc/self/clear_refs", O_WRONLY));
    return fd.Valid() && write(fd.Get(), "5", 1) == 1;
}

struct TResult {
    double list = 0, select = 0, read = 0, engine = 0, stall = 0, peakMiB = 0, listPeakMiB = 0;
};
std::map<std::pair<std::string, std::int64_t>, TResult> Results;

// `suffix` ".dat" measures the listing alone; ".jpg" a folder of photos, whose «Снято» column the
// dialog fills in the background meanwhile (here every date read finds no Exif).
void BenchDialog(benchmark::State& state, const std::string& parent, const std::string& suffix) {
    const auto files = state.range(0);
    std::string folder = parent + "/dialog_bench.XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    for (std::int64_t i = 0; i < files; ++i) {
        TFileDescriptor(open((folder + "/f" + std::to_string(i) + suffix).c_str(),
                             O_WRONLY | O_CREAT | O_EXCL, 0644));
    }
    const std::string before = QDir::currentPath().toStdString();
    if (chdir(folder.c_str()) != 0) {
        state.SkipWithError("cannot enter the bench folder");
        return;
    }

    TResult sum;
    bool failed = false;
    for (auto _ : state) {
        const double restMiB = StatusMiB("VmRSS");
        const bool peakReset = ResetPeak();

        // List: from the dialog's making to its list ready and drawn.
        double start = Now();
        auto dialog = std::make_unique<TOpenDialogWindow>(nullptr);
        dialog->show();
        double stall = 0;
        // The start folder is settled off the GUI thread first (a kept folder that is gone: the
        // current one); the list is ready once that folder is read.
        while (dialog->IsReading() || dialog->Folder() != folder) {
            const double slice = Now();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            stall = std::max(stall, Now() - slice);
        }
        QApplication::processEvents();
        const double list = Now() - start;
        const double listPeakMiB = peakReset ? StatusMiB("VmHWM") - restMiB : 0;

        // Select all, the file-name box updated and the list drawn.
        auto* view = dialog->findChild<TFileListView*>(QStringLiteral("fileList"));
        start = Now();
        view->selectAll();
        QApplication::processEvents();
        const double select = Now() - start;

        // Confirm and read the choice as OpenDialog1 hands it on.
        start = Now();
        dialog->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
        TSelection selection;
        selection.paths = dialog->TakeChosenPaths();
        QStringList shown;
        shown.reserve(static_cast<qsizetype>(selection.paths.size()));
        for (const std::string& path : selection.paths)
            shown << QFile::decodeName(QByteArray::fromStdString(path));
        selection.count = static_cast<std::int32_t>(selection.paths.size());
        const double read = Now() - start;
        const double peakMiB = peakReset ? StatusMiB("VmHWM") - restMiB : 0;
        dialog.reset();

        if (selection.count != files) {
            state.SkipWithError("the choice is not every file");
            failed = true;
            break;
        }
        // The engine over the same files, and back, so that the folder is the same next time.
        start = Now();
        TRunReport there;
        ChangeExtensionCase(selection, cdUpper, there);
        const double engine = Now() - start;
        for (std::string& path : selection.paths)
            path.replace(path.size() - 3, 3, "JPG");
        TRunReport back;
        ChangeExtensionCase(selection, cdLower, back);
        if (access(selection.paths.front().c_str(), F_OK) == 0) {
            state.SkipWithError("the engine did not rename the files back");
            failed = true;
            break;
        }

        state.SetIterationTime(list + select + read);
        sum.list += list;
        sum.select += select;
        sum.read += read;
        sum.engine += engine;
        sum.stall = std::max(sum.stall, stall);
        sum.peakMiB = std::max(sum.peakMiB, peakMiB);
        sum.listPeakMiB = std::max(sum.listPeakMiB, listPeakMiB);
    }
    if (chdir(before.c_str()) != 0)
        failed = true;
    for (std::int64_t i = 0; i < files; ++i)
        unlink((folder + "/f" + std::to_string(i) + suffix).c_str());
    rmdir(folder.c_str());
    if (failed)
        return;

    const double n = static_cast<double>(state.iterations());
    const TResult mean{sum.list / n, sum.select / n, sum.read / n,   sum.engine / n,
                       sum.stall,    sum.peakMiB,    sum.listPeakMiB};
    Results[{parent + (suffix == ".jpg" ? " (photos)" : ""), files}] = mean;
    state.counters["list_ms"] = mean.list * 1e3;
    state.counters["select_ms"] = mean.select * 1e3;
    state.counters["read_ms"] = mean.read * 1e3;
    state.counters["engine_ms"] = mean.engine * 1e3;
    state.counters["ratio"] = (mean.list + mean.select + mean.read) / mean.engine;
    state.counters["stall_ms"] = mean.stall * 1e3;
    state.counters["peak_MiB"] = mean.peakMiB;
    state.counters["list_peak_MiB"] = mean.listPeakMiB;
}

// The folder read's own system calls: every name, and one fstatat each.
double RawFolderRead(const std::string& folder) {
    const double start = Now();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    struct stat status {};
    while (const dirent* entry = readdir(dir))
        fstatat(dirfd(dir), entry->d_name, &status, 0);
    closedir(dir);
    return Now() - start;
}

struct TSortResult {
    double rawRead = 0;
    double sort[3][2] = {}; // by column, ascending and descending
};
std::map<std::string, TSortResult> SortResults;

void BenchSort(benchmark::State& state, const std::string& parent) {
    const std::int64_t files = state.range(0);
    std::string folder = parent + "/dialog_sort_bench.XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    for (std::int64_t i = 0; i < files; ++i) {
        TFileDescriptor(open((folder + "/IMG_" + std::to_string(i) + ".jpg").c_str(),
                             O_WRONLY | O_CREAT | O_EXCL, 0644));
    }
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> read{0};
    TFolderListing listing = ReadFolder(folder, stop, read);
    // Sizes and dates of a camera's photos: all different, some alike.
    std::mt19937_64 random(7);
    for (TFolderEntry& entry : listing.entries) {
        entry.size = static_cast<std::int64_t>(2'000'000 + random() % 6'000'000);
        entry.modified = static_cast<std::int64_t>(1'600'000'000 + random() % 100'000'000);
    }
    TFolderModel model;
    model.SetEntries(std::move(listing.entries), listing.folderCount);
    TSortResult result;
    for (auto _ : state) {
        result.rawRead = RawFolderRead(folder);
        double total = 0;
        for (int column = 0; column < 3; ++column) {
            for (int order = 0; order < 2; ++order) {
                const double start = Now();
                model.sort(column, order ? Qt::DescendingOrder : Qt::AscendingOrder);
                result.sort[column][order] = Now() - start;
                total += result.sort[column][order];
            }
        }
        state.SetIterationTime(total);
    }
    for (std::int64_t i = 0; i < files; ++i)
        unlink((folder + "/IMG_" + std::to_string(i) + ".jpg").c_str());
    rmdir(folder.c_str());
    SortResults[parent] = result;
    const char* names[3] = {"name", "size", "date"};
    for (int column = 0; column < 3; ++column) {
        state.counters[std::string(names[column]) + "_ms"] = result.sort[column][0] * 1e3;
        state.counters[std::string(names[column]) + "_desc_ms"] = result.sort[column][1] * 1e3;
    }
    state.counters["raw_read_ms"] = result.rawRead * 1e3;
}

// Reading the mount table and asking each shown volume its size: what the places need at least.
double RawPlacesRead() {
    const double start = Now();
    std::ifstream table("/proc/self/mountinfo");
    const std::string text{std::istreambuf_iterator<char>(table), {}};
    const passwd* user = getpwuid(getuid());
    for (const TMount& mount : UserVolumes(ParseMountInfo(text), user ? user->pw_name : "",
                                           getuid(), QDir::homePath().toStdString())) {
        struct statvfs volume {};
        statvfs(mount.mountPoint.c_str(), &volume);
    }
    return Now() - start;
}

bool SmokeRun = false;

struct TPlacesResult {
    double fill = 0, rawFill = 0, update = -1, rawUpdate = 0;
};
TPlacesResult PlacesResult;

void BenchPlaces(benchmark::State& state) {
    for (auto _ : state) {
        TPlacesResult result;
        result.rawFill = RawPlacesRead();
        double start = Now();
        auto dialog = std::make_unique<TOpenDialogWindow>(nullptr);
        while (dialog->IsReadingPlaces())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        result.fill = Now() - start;
        // One update: a tmpfs where the desktop puts a card, until it is among the places.
        const passwd* user = getpwuid(getuid());
        const std::string media = std::string("/media/") + (user ? user->pw_name : "root");
        const bool madeMedia = !SmokeRun && mkdir(media.c_str(), 0755) == 0;
        std::string point = media + "/bench-card.XXXXXX";
        auto* places = dialog->findChild<QListWidget*>(QStringLiteral("places"));
        // Not in the smoke run, which ctest runs beside the tests that mount cards there.
        if (!SmokeRun && mkdtemp(point.data()) &&
            mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") == 0) {
            result.rawUpdate = RawPlacesRead();
            start = Now();
            auto shown = [&] {
                for (int i = 0; i < places->count(); ++i) {
                    if (places->item(i)->data(Qt::UserRole).toByteArray().toStdString() == point)
                        return true;
                }
                return false;
            };
            while (!shown() && Now() - start < 5)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            result.update = shown() ? Now() - start : -1;
            umount(point.c_str());
        }
        rmdir(point.c_str());
        if (madeMedia)
            rmdir(media.c_str());
        state.SetIterationTime(result.fill);
        PlacesResult = result;
    }
    state.counters["fill_ms"] = PlacesResult.fill * 1e3;
    state.counters["raw_fill_ms"] = PlacesResult.rawFill * 1e3;
    state.counters["update_ms"] = PlacesResult.update * 1e3;
}

// A camera's JPEG: its Exif first, long with a maker note, then the image's data, 72 KiB in all.
std::string CameraPhoto(int index) {
    namespace fx = shot_fixtures;
    char date[32];
    std::snprintf(date, sizeof date, "2024:%02d:%02d %02d:%02d:%02d", index % 12 + 1,
                  index % 28 + 1, index / 3600 % 24, index / 60 % 60, index % 60);
    fx::TTiff tiff;
    tiff.ifd0 = {fx::Ascii(fx::kMake, "Canon"),
                 fx::Ascii(0x0110, "Canon EOS R6 #" + std::to_string(index)),
                 fx::Ascii(fx::kDateTime, date)};
    tiff.exif = fx::Shot(date, std::to_string(index % 100), "+03:00");
    tiff.exif.push_back(fx::Ascii(0x927C, std::string(14 << 10, 'M'))); // the maker note's room
    std::string photo = fx::Jpeg(fx::Tiff(tiff));
    const std::size_t size = 72 << 10;
    if (photo.size() < size)
        photo.insert(photo.size() - 2, std::string(size - photo.size(), '\x5A'));
    return photo;
}

// The same date in a JPEG of 300 bytes, for folders of 100 000.
std::string SmallPhoto(int index) {
    namespace fx = shot_fixtures;
    fx::TTiff tiff;
    tiff.exif = fx::Shot("2024:01:01 10:00:00", std::to_string(index % 1000));
    return fx::Jpeg(fx::Tiff(tiff));
}

enum class TContent { Empty, SmallPhoto, CameraPhoto };

bool WriteFiles(const std::string& folder, std::int64_t files, const std::string& suffix,
                TContent content) {
    for (std::int64_t i = 0; i < files; ++i) {
        const std::string path = folder + "/IMG_" + std::to_string(100000 + i) + suffix;
        const TFileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        if (!file.Valid())
            return false;
        if (content == TContent::Empty)
            continue;
        const std::string photo = content == TContent::CameraPhoto
                                      ? CameraPhoto(static_cast<int>(i))
                                      : SmallPhoto(static_cast<int>(i));
        if (write(file.Get(), photo.data(), photo.size()) != static_cast<ssize_t>(photo.size()))
            return false;
    }
    return true;
}

void RemoveFiles(const std::string& folder, std::int64_t files, const std::string& suffix) {
    for (std::int64_t i = 0; i < files; ++i)
        unlink((folder + "/IMG_" + std::to_string(100000 + i) + suffix).c_str());
    rmdir(folder.c_str());
}

double PlainHeadReads(const std::string& folder, const TShotRequest& request) {
    static char buffer[64 << 10];
    const double start = Now();
    const TFileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    for (std::size_t i = 0; i < request.Count(); ++i) {
        const TFileDescriptor file(
            openat(directory.Get(), request.names.c_str() + request.offsets[i], O_RDONLY));
        benchmark::DoNotOptimize(read(file.Get(), buffer, sizeof buffer));
    }
    return Now() - start;
}

// The dialog's read of the dates; counts the files dated.
double DialogShotReads(const std::string& folder, const TShotRequest& request,
                       TShotTimeCache& cache, std::int64_t& dated, unsigned& threads,
                       unsigned threadsAtMost = 0) {
    TShotReadProgress progress;
    std::atomic<std::int64_t> count{0};
    const double start = Now();
    ReadShotTimes(
        folder, request, cache, progress,
        [&](std::vector<TShotResult> dates) {
            for (const TShotResult& result : dates)
                count += result.date.state == TShotDate::Dated;
        },
        threadsAtMost);
    const double took = Now() - start;
    dated = count;
    threads = progress.threads;
    return took;
}

// From the dialog's list shown to its last date read, in the real dialog.
double DialogShotWait(const std::string& folder) {
    const std::string before = QDir::currentPath().toStdString();
    if (chdir(folder.c_str()) != 0)
        return -1;
    auto dialog = std::make_unique<TOpenDialogWindow>(nullptr);
    dialog->show();
    while (dialog->IsReading())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double start = Now();
    while (dialog->IsReadingShotTimes())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double took = Now() - start;
    dialog.reset();
    return chdir(before.c_str()) == 0 ? took : -1;
}

struct TShotResultRow {
    double plain = 0, dialog = 0, oneThread = 0, kept = 0, wait = 0;
    unsigned threads = 0;
};
std::map<std::pair<std::string, std::int64_t>, TShotResultRow> ShotResults;

void BenchShotTimes(benchmark::State& state, const std::string& parent) {
    const std::int64_t files = state.range(0);
    std::string folder = parent + "/dialog_shot_bench.XXXXXX";
    if (!mkdtemp(folder.data()) || !WriteFiles(folder, files, ".JPG", TContent::CameraPhoto)) {
        RemoveFiles(folder, files, ".JPG");
        state.SkipWithError("cannot write the photos");
        return;
    }
    TShotRequest request;
    for (std::int64_t i = 0; i < files; ++i)
        request.Add(static_cast<std::uint32_t>(i), "IMG_" + std::to_string(100000 + i) + ".JPG");
    TShotResultRow sum;
    bool allDated = true;
    for (auto _ : state) {
        const double plain = PlainHeadReads(folder, request);
        TShotTimeCache cache;
        std::int64_t dated = 0;
        const double dialog = DialogShotReads(folder, request, cache, dated, sum.threads);
        allDated = allDated && dated == files;
        const double kept = DialogShotReads(folder, request, cache, dated, sum.threads);
        allDated = allDated && dated == files;
        // As on a card, one file at a time.
        TShotTimeCache fresh;
        unsigned one = 0;
        const double oneThread = DialogShotReads(folder, request, fresh, dated, one, 1);
        allDated = allDated && dated == files;
        sum.oneThread += oneThread;
        const double wait = DialogShotWait(folder);
        state.SetIterationTime(dialog);
        sum.plain += plain;
        sum.dialog += dialog;
        sum.kept += kept;
        sum.wait += wait;
    }
    RemoveFiles(folder, files, ".JPG");
    if (!allDated) {
        state.SkipWithError("a photo gave no date");
        return;
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(files);
    const TShotResultRow perFile{sum.plain / n, sum.dialog / n, sum.oneThread / n,
                                 sum.kept / n,  sum.wait / n,   sum.threads};
    ShotResults[{parent, files}] = perFile;
    state.counters["plain_us"] = perFile.plain * 1e6;
    state.counters["dialog_us"] = perFile.dialog * 1e6;
    state.counters["ratio"] = perFile.dialog / perFile.plain;
    state.counters["one_thread_us"] = perFile.oneThread * 1e6;
    state.counters["one_thread_ratio"] = perFile.oneThread / perFile.plain;
    state.counters["kept_us"] = perFile.kept * 1e6;
    state.counters["wait_us"] = perFile.wait * 1e6;
    state.counters["threads"] = perFile.threads;
}

// The dialog's peak above its size at rest over `folder`, until its list is shown and every
// date read.
double DialogPeakMiB(const std::string& folder) {
    const std::string before = QDir::currentPath().toStdString();
    if (chdir(folder.c_str()) != 0)
        return -1;
    malloc_trim(0);
    const double restMiB = StatusMiB("VmRSS");
    if (!ResetPeak())
        return -1;
    auto dialog = std::make_unique<TOpenDialogWindow>(nullptr);
    dialog->show();
    while (dialog->IsReading() || dialog->IsReadingShotTimes())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const double peak = StatusMiB("VmHWM") - restMiB;
    dialog.reset();
    malloc_trim(0);
    return chdir(before.c_str()) == 0 ? peak : -1;
}

double DatedPeakMiB = -1, UndatedPeakMiB = -1, AbovePeakMiB = 0;
std::int64_t PeakEntries = 0;

void BenchShotMemory(benchmark::State& state, const std::string& parent) {
    const std::int64_t files = state.range(0);
    std::string dated = parent + "/dialog_shot_memory.XXXXXX",
                undated = parent + "/dialog_no_shot_memory.XXXXXX";
    // Names of one length: "IMG_100000.JPG" against "IMG_100000.JPX", which carries no date.
    const bool written = mkdtemp(dated.data()) && mkdtemp(undated.data()) &&
                         WriteFiles(dated, files, ".JPG", TContent::SmallPhoto) &&
                         WriteFiles(undated, files, ".JPX", TContent::Empty);
    double above = -1e9;
    for (auto _ : state) {
        if (!written)
            break;
        // Turn about, a few times: the first dialog of a process also loads fonts and styles.
        UndatedPeakMiB = DialogPeakMiB(undated);
        DatedPeakMiB = DialogPeakMiB(dated);
        above = std::max(above, DatedPeakMiB - UndatedPeakMiB);
        state.SetIterationTime(1);
    }
    AbovePeakMiB = above;
    RemoveFiles(dated, files, ".JPG");
    RemoveFiles(undated, files, ".JPX");
    if (!written) {
        state.SkipWithError("cannot write the files");
        return;
    }
    PeakEntries = files;
    state.counters["undated_peak_MiB"] = UndatedPeakMiB;
    state.counters["dated_peak_MiB"] = DatedPeakMiB;
    state.counters["above_MiB"] = AbovePeakMiB;
}

void PrintSummary() {
    std::printf("\n%-28s %7s %9s %9s %9s %9s %7s %7s %7s %7s %9s %9s %9s\n", "folder", "files",
                "list ms", "select ms", "read ms", "engine ms", "list/e", "sel/e", "read/e",
                "all/e", "stall ms", "+peak MiB", "list MiB");
    for (const auto& [key, r] : Results) {
        std::printf(
            "%-28s %7lld %9.1f %9.1f %9.1f %9.1f %7.3f %7.3f %7.3f %7.3f %9.1f %9.1f %9.1f\n",
            key.first.c_str(), static_cast<long long>(key.second), r.list * 1e3, r.select * 1e3,
            r.read * 1e3, r.engine * 1e3, r.list / r.engine, r.select / r.engine, r.read / r.engine,
            (r.list + r.select + r.read) / r.engine, r.stall * 1e3, r.peakMiB, r.listPeakMiB);
    }
    std::printf("\nsorting the rows (100 000; 1 000 in a smoke run), ms (ratio to the folder "
                "read's system calls)\n");
    std::printf("%-28s %9s %18s %18s %18s %18s %18s %18s\n", "folder", "raw read", "name",
                "name desc", "size", "size desc", "date", "date desc");
    for (const auto& [parent, r] : SortResults) {
        std::printf("%-28s %9.1f", parent.c_str(), r.rawRead * 1e3);
        for (int column = 0; column < 3; ++column) {
            for (int order = 0; order < 2; ++order) {
                std::printf(" %9.2f (%5.3f)", r.sort[column][order] * 1e3,
                            r.sort[column][order] / r.rawRead);
            }
        }
        std::printf("\n");
    }
    const TPlacesResult& p = PlacesResult;
    std::printf("\nplaces: first fill %.2f ms (raw %.3f ms, ratio %.1f); update after a mount "
                "%.2f ms (raw %.3f ms)%s\n",
                p.fill * 1e3, p.rawFill * 1e3, p.fill / p.rawFill, p.update * 1e3,
                p.rawUpdate * 1e3, p.update < 0 ? " (no mount: not root, or a smoke run)" : "");
}

void PrintShotSummary() {
    std::printf("\n«Снято»: µs a file; plain = openat + read 64 KiB + close, one thread\n");
    std::printf("%-28s %7s %8s %9s %9s %7s %9s %7s %9s %9s\n", "folder", "files", "threads",
                "plain", "dialog", "ratio", "1 thread", "ratio", "kept", "wait");
    for (const auto& [key, r] : ShotResults) {
        std::printf("%-28s %7lld %8u %9.2f %9.2f %7.3f %9.2f %7.3f %9.2f %9.2f\n",
                    key.first.c_str(), static_cast<long long>(key.second), r.threads, r.plain * 1e6,
                    r.dialog * 1e6, r.dialog / r.plain, r.oneThread * 1e6, r.oneThread / r.plain,
                    r.kept * 1e6, r.wait * 1e6);
    }
    if (PeakEntries > 0) {
        std::printf("\npeak of the dialog over %lld files: without dates %.1f MiB, dated photos "
                    "%.1f MiB (last round); the most above, of all rounds: %.1f MiB\n",
                    static_cast<long long>(PeakEntries), UndatedPeakMiB, DatedPeakMiB,
                    AbovePeakMiB);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The dialog keeps its folder and sort: each run of the benchmark starts with none, away
    // from the user's, and no case opens at the folder of another.
    const QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bool smoke = false, million = false;
    std::vector<std::string> parents;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string dirFlag = "--dialog_bench_dir=";
        if (argument.rfind(dirFlag, 0) == 0) {
            parents.push_back(argument.substr(dirFlag.size()));
        } else if (argument == "--dialog_bench_smoke") {
            smoke = true;
        } else if (argument == "--dialog_bench_million") {
            million = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (parents.empty())
        parents = {QDir::currentPath().toStdString(), "/dev/shm"};
    for (const std::string& parent : parents) {
        std::vector<std::int64_t> sizes =
            smoke ? std::vector<std::int64_t>{100} : std::vector<std::int64_t>{1000, 10000, 100000};
        if (million)
            sizes.push_back(1000000);
        for (std::int64_t files : sizes) {
            const std::string name = "dialog/" + parent;
            benchmark::RegisterBenchmark(name.c_str(), BenchDialog, parent, std::string(".dat"))
                ->Arg(files)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(smoke              ? 1
                             : files >= 1000000 ? 1
                             : files >= 100000  ? 3
                                                : 5);
        }
        if (!smoke) {
            benchmark::RegisterBenchmark(("photos/" + parent).c_str(), BenchDialog, parent,
                                         std::string(".jpg"))
                ->Arg(100000)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
        for (const std::int64_t files :
             smoke ? std::vector<std::int64_t>{100} : std::vector<std::int64_t>{1000, 10000}) {
            benchmark::RegisterBenchmark(("shot/" + parent).c_str(), BenchShotTimes, parent)
                ->Arg(files)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(smoke ? 1 : 3);
        }
        benchmark::RegisterBenchmark(("sort/" + parent).c_str(), BenchSort, parent)
            ->Arg(smoke ? 1000 : 100000)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(smoke ? 1 : 3);
    }
    SmokeRun = smoke;
    benchmark::RegisterBenchmark("shot_memory", BenchShotMemory, parents.back())
        ->Arg(smoke ? 1000 : 100000)
        ->UseManualTime()
        ->Iterations(smoke ? 1 : 3);
    benchmark::RegisterBenchmark("places", BenchPlaces)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    PrintShotSummary();
    const std::size_t perParent = smoke ? 1 : million ? 5 : 4;
    return Results.size() == parents.size() * perParent && SortResults.size() == parents.size() &&
                   ShotResults.size() == parents.size() * (smoke ? 1 : 2) && PeakEntries > 0
               ? 0
               : 1;
}
