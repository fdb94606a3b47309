// The name page's preview over many camera-named files (IMG_0001.JPG on), against the run it
// stands for over the same files in the same process: the preview of a keystroke (the folder
// listed already, as after the page's first ask), the listing of the folder (once a page), and
// the real change-name run, each pass renaming every file to the other side of the bench and
// back. Then the page itself, offscreen: from a keystroke to the rows in view, and to the line
// of counts. Google Benchmark's report goes to standard output, the summary to standard error.
//
//   preview_bench [--preview_bench_dir=FOLDER] [--preview_bench_smoke] [benchmark flags]
//
// FOLDER (default: the current directory) decides the file system measured, e.g. /dev/shm.
#include "engine/numbered_renaming.h"
#include "engine/rename_preview.h"
#include "handles/file_descriptor.h"
#include "window/preview/name_preview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string BenchParent = ".";

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A camera's name for photo i, as the folder holds them before the first pass.
std::string CameraName(std::int32_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
    return name;
}

// The names of one side of the bench: the camera's, or the numbered run's with `base`.
std::vector<std::string> Side(std::int32_t files, const char* base) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(files));
    for (std::int32_t i = 0; i < files; ++i) {
        names.push_back(base == nullptr ? CameraName(i) : base + std::to_string(i + 1) + ".JPG");
    }
    return names;
}

TSelection SelectionOf(const std::string& folder, const std::vector<std::string>& names) {
    TSelection selection;
    selection.paths.reserve(names.size());
    for (const std::string& name : names) {
        selection.paths.push_back(folder + "/" + name);
    }
    selection.count = static_cast<std::int32_t>(names.size());
    return selection;
}

// A new folder under BenchParent holding `names`; empty when it cannot be made.
std::string MakeFolder(const std::vector<std::string>& names) {
    std::string folder = BenchParent + "/preview_bench.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    for (const std::string& name : names) {
        TFileDescriptor(
            ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    }
    return folder;
}

void RemoveFolder(const std::string& folder, const std::vector<std::vector<std::string>>& sides) {
    for (const auto& side : sides) {
        for (const std::string& name : side) {
            ::unlink((folder + "/" + name).c_str());
        }
    }
    ::rmdir(folder.c_str());
}

struct TResult {
    double previewMs = 0, listMs = 0, runMs = 0, renamedShare = 0;
    double keyToRowsMs = 0, keyToCountsMs = 0, keyToRowsMaxMs = 0;
};
std::map<std::int32_t, TResult> Results;
bool AnyFailed = false;

// Each iteration: the preview of the next pass over the folder as it stands, then that pass by
// the real run; the passes go from the camera's names to DSC_ and back to IMG_ by turns.
void BenchPreviewAgainstRun(benchmark::State& state) {
    const auto files = static_cast<std::int32_t>(state.range(0));
    const std::vector<std::vector<std::string>> sides = {Side(files, nullptr), Side(files, "DSC_"),
                                                         Side(files, "IMG_")};
    const std::string folder = MakeFolder(sides[0]);
    if (folder.empty()) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    double preview = 0, listing = 0, run = 0;
    std::int64_t renamed = 0;
    std::size_t side = 0;
    for (auto _ : state) {
        const TSelection selection = SelectionOf(folder, sides[side]);
        const char* base = side == 1 ? "IMG_" : "DSC_";
        TPreviewAsk ask{prNumbered, base, {}};
        TPreviewListings listings;
        const TFileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        ::fstat(opened.Get(), &status);
        double start = Now();
        listings.Of(opened.Get(), status.st_dev, status.st_ino);
        listing += Now() - start;

        TRenamePreview rows(selection.count);
        start = Now();
        PreviewRenames(
            selection, ask, listings, rows, [] { return false; }, [] {});
        const double previewTime = Now() - start;
        preview += previewTime;
        renamed += rows.Renamed();

        TNumberingOptions options;
        TRunReport report;
        start = Now();
        RenameNumbered(selection, base, options, report);
        run += Now() - start;
        state.SetIterationTime(previewTime);
        if (report.renamed != rows.Renamed()) {
            state.SkipWithError("the preview and the run part");
            AnyFailed = true;
            break;
        }
        side = side == 1 ? 2 : 1;
    }
    RemoveFolder(folder, sides);
    const auto passes = static_cast<double>(state.iterations());
    TResult& result = Results[files];
    result.previewMs = 1e3 * preview / passes;
    result.listMs = 1e3 * listing / passes;
    result.runMs = 1e3 * run / passes;
    result.renamedShare = static_cast<double>(renamed) / passes / files;
    state.counters["preview_ms"] = result.previewMs;
    state.counters["list_ms"] = result.listMs;
    state.counters["run_ms"] = result.runMs;
    state.counters["ratio"] = preview / run;
}

// The page offscreen, its preview begun over the folder and asked once (the folder listed);
// each iteration types one more letter: the time until every row in view is worked out and
// painted, and until the line of counts reads the new count.
void BenchKeystroke(benchmark::State& state) {
    const auto files = static_cast<std::int32_t>(state.range(0));
    const std::vector<std::string> names = Side(files, nullptr);
    const std::string folder = MakeFolder(names);
    if (folder.empty()) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    QWidget page;
    page.resize(560, 480);
    auto* list = new QTableView(&page);
    auto* counts = new QLabel(&page);
    TNamePreview preview(page, *list, *counts);
    preview.Begin(SelectionOf(folder, names), nullptr);
    page.show();
    const auto finished = [&](const QString& text) {
        return counts->text() == QStringLiteral("Будет переименовано: %1 из %1").arg(files) &&
               preview.Model().index(0, 1).data().toString().startsWith(text);
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    preview.Ask({prNumbered, "A", {}});
    waitFor([&] { return finished("A1"); });
    const int inView = list->rowAt(list->viewport()->height() - 1) + 1;
    double toRows = 0, toCounts = 0, toRowsMax = 0;
    std::string text = "A";
    for (auto _ : state) {
        text += static_cast<char>('a' + text.size() % 26);
        QElapsedTimer timer;
        timer.start();
        preview.Ask({prNumbered, text, {}});
        const QString prefix = QString::fromStdString(text);
        waitFor([&] {
            const TRenamePreview* shown = preview.Model().Shown();
            return shown != nullptr && shown->Done() >= inView &&
                   preview.Model().index(0, 1).data().toString().startsWith(prefix);
        });
        list->viewport()->repaint();
        const double rows = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        waitFor([&] { return finished(prefix); });
        toCounts += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        toRows += rows;
        toRowsMax = std::max(toRowsMax, rows);
        state.SetIterationTime(rows / 1e3);
    }
    preview.End();
    RemoveFolder(folder, {names});
    const auto passes = static_cast<double>(state.iterations());
    TResult& result = Results[files];
    result.keyToRowsMs = toRows / passes;
    result.keyToRowsMaxMs = toRowsMax;
    result.keyToCountsMs = toCounts / passes;
    state.counters["rows_in_view"] = inView;
    state.counters["to_rows_ms"] = result.keyToRowsMs;
    state.counters["to_counts_ms"] = result.keyToCountsMs;
}

void PrintSummary() {
    std::fprintf(stderr, "\nFolder: %s\n", BenchParent.c_str());
    std::fprintf(stderr, "%9s %11s %9s %9s %7s %13s %12s %14s\n", "files", "preview ms", "list ms",
                 "run ms", "ratio", "key->rows ms", "(max) ms", "key->counts ms");
    for (const auto& [files, result] : Results) {
        std::fprintf(stderr, "%9d %11.2f %9.2f %9.2f %7.3f %13.2f %12.2f %14.2f\n", files,
                     result.previewMs, result.listMs, result.runMs,
                     result.runMs > 0 ? result.previewMs / result.runMs : 0.0, result.keyToRowsMs,
                     result.keyToRowsMaxMs, result.keyToCountsMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--preview_bench_dir=", 0) == 0) {
            BenchParent = argument.substr(std::strlen("--preview_bench_dir="));
        } else if (argument == "--preview_bench_smoke") {
            smoke = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    char* fullParent = realpath(BenchParent.c_str(), nullptr);
    if (fullParent == nullptr) {
        std::fprintf(stderr, "no folder %s\n", BenchParent.c_str());
        return 2;
    }
    BenchParent = fullParent;
    std::free(fullParent);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Fewer passes for more files: a million renames on disk take seconds.
    const std::vector<std::pair<std::int64_t, std::int64_t>> sizes =
        smoke ? std::vector<std::pair<std::int64_t, std::int64_t>>{{1000, 2}}
              : std::vector<std::pair<std::int64_t, std::int64_t>>{
                    {10000, 10}, {100000, 4}, {1000000, 2}};
    for (const auto& [files, passes] : sizes) {
        benchmark::RegisterBenchmark("PreviewAgainstRun", BenchPreviewAgainstRun)
            ->Arg(files)
            ->Iterations(passes)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("KeystrokeToRowsInView", BenchKeystroke)
            ->Arg(files)
            ->Iterations(smoke ? 2 : 10)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return AnyFailed ? 1 : 0;
}
