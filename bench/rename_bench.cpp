// The three runs over many files in one folder, each against a plain loop of renameat2 over the
// same names in the same process, interleaved iteration by iteration so that both meet the
// same disk and cache state. Prints the ratio, the user CPU per file and the peak heap of each
// case; Google Benchmark's own report goes to standard output (JSON with
// --benchmark_format=json), the summary table to standard error.
//
//   rename_bench [--rename_bench_dir=FOLDER] [--rename_bench_smoke] [benchmark flags]
//
// FOLDER (default: the current directory) decides the file system measured, e.g. /dev/shm.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/file_descriptor.h"
#include "engine/numbered_renaming.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <map>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The C++ heap that the process holds, and its peak since the last ResetHeapPeak: every C++
// allocation passes through the operators below, so that each case measures its own peak
// instead of the whole process's maximum resident size.
namespace {
std::atomic<std::size_t> HeapBytes{0};
std::atomic<std::size_t> HeapPeak{0};

void* CountedAllocation(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t held = HeapBytes += malloc_usable_size(block);
    std::size_t peak = HeapPeak.load(std::memory_order_relaxed);
    while (held > peak && !HeapPeak.compare_exchange_weak(peak, held)) {
    }
    return block;
}

void CountedRelease(void* block) noexcept {
    if (block != nullptr) {
        HeapBytes -= malloc_usable_size(block);
        std::free(block);
    }
}
} // namespace

void* operator new(std::size_t size) {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocation(size);
}
void operator delete(void* block) noexcept {
    CountedRelease(block);
}
void operator delete[](void* block) noexcept {
    CountedRelease(block);
}
void operator delete(void* block, std::size_t) noexcept {
    CountedRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    CountedRelease(block);
}

namespace {

std::string BenchParent = ".";

// The peak of the heap from here on is the current heap; returns it.
std::size_t ResetHeapPeak() {
    const std::size_t held = HeapBytes.load();
    HeapPeak.store(held);
    return held;
}

// How one run names file i on either side, and the call that renames every file to the other
// side: forward from `before` to `after`, or back.
struct TScheme {
    std::string (*before)(std::int32_t);
    std::string (*after)(std::int32_t);
    std::function<void(const TSelection&, bool forward)> run;
};

const std::map<std::string, TScheme>& Schemes() {
    static const std::map<std::string, TScheme> schemes = {
        {"RenameNumbered",
         {[](std::int32_t i) { return "A" + std::to_string(i + 1) + ".dat"; },
          [](std::int32_t i) { return "B" + std::to_string(i + 1) + ".dat"; },
          [](const TSelection& selection, bool forward) {
              TNumberingOptions options;
              TRunReport report;
              RenameNumbered(selection, forward ? "B" : "A", options, report);
          }}},
        {"ReplaceExtensions",
         {[](std::int32_t i) { return "f" + std::to_string(i) + ".aaa"; },
          [](std::int32_t i) { return "f" + std::to_string(i) + ".bbb"; },
          [](const TSelection& selection, bool forward) {
              TRunReport report;
              ReplaceExtensions(selection, forward ? "bbb" : "aaa", report);
          }}},
        {"ChangeExtensionCase",
         {[](std::int32_t i) { return "f" + std::to_string(i) + ".jpg"; },
          [](std::int32_t i) { return "f" + std::to_string(i) + ".JPG"; },
          [](const TSelection& selection, bool forward) {
              TRunReport report;
              ChangeExtensionCase(selection, forward ? cdUpper : cdLower, report);
          }}},
    };
    return schemes;
}

double UserSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TResult {
    double engineMicros, plainMicros, engineUserMicros, plainUserMicros;
    double peakExtraMiB; // the case's heap peak above what it held before its first pass
};
std::map<std::pair<std::string, std::int32_t>, TResult> Results;
bool AnyFailed = false;

double MiB(std::size_t bytes) {
    return static_cast<double>(bytes) / 1048576.0;
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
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

// Each iteration moves every file to the other side and back, once by the run and once by the
// plain loop; the two swap directions from one iteration to the next, so that neither always
// meets the folder in the same state.
void BenchRun(benchmark::State& state, const std::string& schemeName) {
    const TScheme& scheme = Schemes().at(schemeName);
    const auto files = static_cast<std::int32_t>(state.range(0));
    std::string folder = BenchParent + "/rename_bench.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    std::vector<std::string> sides[2];
    for (std::int32_t i = 0; i < files; ++i) {
        sides[0].push_back(scheme.before(i));
        sides[1].push_back(scheme.after(i));
        TFileDescriptor(openat(AT_FDCWD, (folder + "/" + sides[0].back()).c_str(),
                               O_WRONLY | O_CREAT | O_EXCL, 0644));
    }
    const TFileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    const int directory = opened.Get();

    const std::size_t heapBefore = ResetHeapPeak();
    double engine = 0, plain = 0, engineUser = 0, plainUser = 0;
    bool failed = false;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        for (int from = 0; from < 2 && !failed; ++from) {
            const std::vector<std::string>& source = sides[from];
            const std::vector<std::string>& target = sides[1 - from];
            const bool byEngine = (from == 0) == (iteration % 2 == 0);
            if (byEngine) {
                const TSelection selection = SelectionOf(folder, source);
                const double startUser = UserSeconds();
                const double start = Now();
                scheme.run(selection, from == 0);
                const double engineTime = Now() - start;
                engineUser += UserSeconds() - startUser;
                engine += engineTime;
                state.SetIterationTime(engineTime);
                failed = faccessat(directory, target.front().c_str(), F_OK, 0) != 0 ||
                         faccessat(directory, target.back().c_str(), F_OK, 0) != 0;
            } else {
                const double startUser = UserSeconds();
                const double start = Now();
                bool renamed = true;
                for (std::int32_t i = 0; i < files; ++i) {
                    const auto at = static_cast<std::size_t>(i);
                    renamed &= renameat2(directory, source[at].c_str(), directory,
                                         target[at].c_str(), RENAME_NOREPLACE) == 0;
                }
                plain += Now() - start;
                plainUser += UserSeconds() - startUser;
                failed = !renamed;
            }
            if (failed) {
                state.SkipWithError(byEngine ? "the run did not rename the files"
                                             : "the plain loop did not rename the files");
            }
        }
        if (failed) {
            break;
        }
        ++iteration;
    }
    const double peakExtra = MiB(HeapPeak.load() - heapBefore);

    for (const std::vector<std::string>& side : sides) {
        for (const std::string& name : side) {
            unlinkat(directory, name.c_str(), 0);
        }
    }
    rmdir(folder.c_str());

    if (failed) {
        AnyFailed = true;
        return;
    }
    const double perFile = 1e6 / static_cast<double>(state.iterations()) / files;
    const TResult result{engine * perFile, plain * perFile, engineUser * perFile,
                         plainUser * perFile, peakExtra};
    Results[{schemeName, files}] = result;
    state.counters["us_per_file"] = result.engineMicros;
    state.counters["plain_us_per_file"] = result.plainMicros;
    state.counters["ratio"] = result.engineMicros / result.plainMicros;
    state.counters["user_us_per_file"] = result.engineUserMicros;
    state.counters["plain_user_us"] = result.plainUserMicros;
}

// On standard error, so that standard output stays the report in the format asked for.
void PrintSummary() {
    std::fprintf(stderr, "\nFolder: %s\n", BenchParent.c_str());
    std::fprintf(stderr, "%-20s %8s %9s %9s %7s %9s %10s %11s\n", "run", "files", "us/file",
                 "plain", "ratio", "user us", "plain user", "+heap MiB");
    for (const auto& [key, result] : Results) {
        std::fprintf(stderr, "%-20s %8d %9.3f %9.3f %7.3f %9.3f %10.3f %11.2f\n", key.first.c_str(),
                     key.second, result.engineMicros, result.plainMicros,
                     result.engineMicros / result.plainMicros, result.engineUserMicros,
                     result.plainUserMicros, result.peakExtraMiB);
    }
    const auto small = Results.find({"RenameNumbered", 10000});
    const auto large = Results.find({"RenameNumbered", 100000});
    if (small != Results.end() && large != Results.end()) {
        std::fprintf(stderr, "RenameNumbered 10000 -> 100000 files: %.2f times the time\n",
                     10.0 * large->second.engineMicros / small->second.engineMicros);
    }
    std::fprintf(stderr, "Peak memory of the process (max RSS): %.1f MiB\n", PeakMiB());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rename_bench_dir=", 0) == 0) {
            BenchParent = argument.substr(std::strlen("--rename_bench_dir="));
        } else if (argument == "--rename_bench_smoke") {
            smoke = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    // The runs take full paths only.
    char* fullParent = realpath(BenchParent.c_str(), nullptr);
    if (fullParent == nullptr) {
        std::fprintf(stderr, "no folder %s\n", BenchParent.c_str());
        return 2;
    }
    BenchParent = fullParent;
    std::free(fullParent);
    // Fewer iterations for more files (100 000 on disk take seconds a pass); even counts, so
    // that the run and the plain loop take each direction equally often.
    const std::vector<std::pair<std::int64_t, std::int64_t>> sizes =
        smoke ? std::vector<std::pair<std::int64_t, std::int64_t>>{{100, 2}}
              : std::vector<std::pair<std::int64_t, std::int64_t>>{
                    {1000, 30}, {10000, 6}, {100000, 4}};
    for (const auto& [schemeName, scheme] : Schemes()) {
        for (const auto& [files, iterations] : sizes) {
            // The extension runs are measured at the largest size only.
            if (!smoke && schemeName != "RenameNumbered" && files != 100000) {
                continue;
            }
            benchmark::RegisterBenchmark(schemeName.c_str(), BenchRun, schemeName)
                ->Arg(files)
                ->Iterations(iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return AnyFailed ? 1 : 0;
}
