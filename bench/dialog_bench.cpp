// The open dialog over folders of many files, against the engine's extension case run over the
// same files in the same process: list the folder (read, sort, list ready), select every file,
// read the choice; each as a ratio to one ChangeExtensionCase run. Also the longest the GUI
// thread was busy at a stretch while the folder was listed, and the dialog's own peak memory
// (the peak resident size, reset before the dialog is made, above the size at rest).
//
//   dialog_bench [--dialog_bench_dir=FOLDER]... [--dialog_bench_smoke] [benchmark flags]
//
// Each FOLDER (default: the current directory and /dev/shm) decides a file system measured.
#include "engine/extension_case.h"
#include "engine/file_descriptor.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/open_dialog_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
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
        while (std::fgets(line, sizeof line, status))
            if (!std::strncmp(line, field, length) && line[length] == ':')
                kib = std::atof(line + length + 1);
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

void BenchDialog(benchmark::State& state, const std::string& parent) {
    const auto files = state.range(0);
    std::string folder = parent + "/dialog_bench.XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    for (std::int64_t i = 0; i < files; ++i)
        TFileDescriptor(open((folder + "/f" + std::to_string(i) + ".jpg").c_str(),
                             O_WRONLY | O_CREAT | O_EXCL, 0644));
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
        while (dialog->IsReading()) {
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
        unlink((folder + "/f" + std::to_string(i) + ".jpg").c_str());
    rmdir(folder.c_str());
    if (failed)
        return;

    const double n = static_cast<double>(state.iterations());
    const TResult mean{sum.list / n, sum.select / n, sum.read / n,   sum.engine / n,
                       sum.stall,    sum.peakMiB,    sum.listPeakMiB};
    Results[{parent, files}] = mean;
    state.counters["list_ms"] = mean.list * 1e3;
    state.counters["select_ms"] = mean.select * 1e3;
    state.counters["read_ms"] = mean.read * 1e3;
    state.counters["engine_ms"] = mean.engine * 1e3;
    state.counters["ratio"] = (mean.list + mean.select + mean.read) / mean.engine;
    state.counters["stall_ms"] = mean.stall * 1e3;
    state.counters["peak_MiB"] = mean.peakMiB;
    state.counters["list_peak_MiB"] = mean.listPeakMiB;
}

void PrintSummary() {
    std::printf("\n%-28s %7s %9s %9s %9s %9s %7s %7s %7s %7s %9s %9s %9s\n", "folder", "files",
                "list ms", "select ms", "read ms", "engine ms", "list/e", "sel/e", "read/e",
                "all/e", "stall ms", "+peak MiB", "list MiB");
    for (const auto& [key, r] : Results)
        std::printf(
            "%-28s %7lld %9.1f %9.1f %9.1f %9.1f %7.3f %7.3f %7.3f %7.3f %9.1f %9.1f %9.1f\n",
            key.first.c_str(), static_cast<long long>(key.second), r.list * 1e3, r.select * 1e3,
            r.read * 1e3, r.engine * 1e3, r.list / r.engine, r.select / r.engine, r.read / r.engine,
            (r.list + r.select + r.read) / r.engine, r.stall * 1e3, r.peakMiB, r.listPeakMiB);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bool smoke = false;
    std::vector<std::string> parents;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string dirFlag = "--dialog_bench_dir=";
        if (argument.rfind(dirFlag, 0) == 0) {
            parents.push_back(argument.substr(dirFlag.size()));
        } else if (argument == "--dialog_bench_smoke") {
            smoke = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (parents.empty())
        parents = {QDir::currentPath().toStdString(), "/dev/shm"};
    for (const std::string& parent : parents) {
        for (std::int64_t files : smoke ? std::vector<std::int64_t>{100}
                                        : std::vector<std::int64_t>{1000, 10000, 100000}) {
            const std::string name = "dialog/" + parent;
            benchmark::RegisterBenchmark(name.c_str(), BenchDialog, parent)
                ->Arg(files)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(smoke             ? 1
                             : files >= 100000 ? 3
                                               : 5);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return Results.size() == parents.size() * (smoke ? 1 : 3) ? 0 : 1;
}
