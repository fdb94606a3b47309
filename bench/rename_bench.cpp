// The three runs over many files in one folder, each against a plain loop of renameat2 over the
// same names in the same process, interleaved iteration by iteration so that both meet the
// same disk and cache state. Prints the ratio, the user CPU per file and the peak heap of each
// case; Google Benchmark's own report goes to standard output (JSON with
// --benchmark_format=json), the summary table to standard error.
//
//   rename_bench [--rename_bench_dir=FOLDER] [--rename_bench_smoke] [--rename_bench_files=N]
//                [--rename_bench_iterations=N] [--rename_bench_probe_own_name] [benchmark flags]
//
// FOLDER (default: the current directory) decides the file system measured, e.g. /dev/shm. The
// row PlainLoop is the plain loop against itself: how far two equal loops part in that run. The
// runs are measured on the file system's own way and, through the system call table, as on a
// folder without the no-replace flag (link then unlink) and without hard links either (check
// then rename); beside the times, the calls per file of each way, counted in the same table.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/run_journal.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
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

// A camera's name for photo i: IMG_0000001.JPG and on.
std::string CameraName(std::int32_t i, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%07d.%s", i + 1, extension);
    return name;
}

// The numbered run's names on either side: IMG_1.JPG to DSC_1.JPG and on.
std::string NumberedBefore(std::int32_t i) {
    return "IMG_" + std::to_string(i + 1) + ".JPG";
}
std::string NumberedAfter(std::int32_t i) {
    return "DSC_" + std::to_string(i + 1) + ".JPG";
}

const std::map<std::string, TScheme>& Schemes() {
    static const std::map<std::string, TScheme> schemes = {
        {"RenameNumbered",
         {NumberedBefore, NumberedAfter,
          [](const TSelection& selection, bool forward) {
              TNumberingOptions options;
              TRunReport report;
              RenameNumbered(selection, forward ? "DSC_" : "IMG_", options, report);
          }}},
        {"ReplaceExtensions",
         {[](std::int32_t i) { return CameraName(i, "JPG"); },
          [](std::int32_t i) { return CameraName(i, "JPEG"); },
          [](const TSelection& selection, bool forward) {
              TRunReport report;
              ReplaceExtensions(selection, forward ? "JPEG" : "JPG", report);
          }}},
        // Not a run: the plain loop on both sides, so that the ratio shows how far two equal loops
        // part in one run of the benchmark, on the numbered run's names.
        {"PlainLoop", {NumberedBefore, NumberedAfter, nullptr}},
        {"ChangeExtensionCase",
         {[](std::int32_t i) { return CameraName(i, "JPG"); },
          [](std::int32_t i) { return CameraName(i, "jpg"); },
          [](const TSelection& selection, bool forward) {
              TRunReport report;
              ChangeExtensionCase(selection, forward ? cdLower : cdUpper, report);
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

// The engine's calls through its table: counted by kind, and answered as a file system without
// RENAME_NOREPLACE (EINVAL) and, for the last way, without hard links (EPERM) would answer, so
// that the engine lowers its way as it would there.
enum TWay { wyOwn, wyLink, wyCheck };
const char* const kWayNames[] = {"", "/link", "/check"};
enum TCounted { ctRenameat2, ctRenameat, ctLinkat, ctUnlinkat, ctFstatat, ctMknodat, ctOpenat };
const char* const kCountedNames[] = {"renameat2", "renameat", "linkat", "unlinkat",
                                     "fstatat",   "mknodat",  "openat"};
constexpr std::size_t kCountedKinds = 7;
std::array<std::int64_t, kCountedKinds> CallCounts{};
TWay ForcedWay = wyOwn;
const TSystemCalls kRealCalls;

// With --rename_bench_probe_own_name: the engine's case probe opens its file under its own
// lower-case name, so that libfuse moves no open target aside, as on a file system that keeps
// one; the probe then finds the letter case changed in place, and the case-only run measures
// the one-call way.
bool ProbeUnderOwnName = false;

int CountedOpenat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
        ++CallCounts[ctOpenat]; // the folder's own open is no call per file
    }
    std::string name = path;
    if (ProbeUnderOwnName && name.ends_with("-CASE-PROBE")) {
        for (char& c : name) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
    }
    return kRealCalls.openat(folder, name.c_str(), flags, mode);
}

TSystemCalls CountingCalls() {
    TSystemCalls calls;
    calls.openat = CountedOpenat;
    calls.renameat2 = [](int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) {
        ++CallCounts[ctRenameat2];
        if (ForcedWay != wyOwn) {
            errno = EINVAL;
            return -1;
        }
        return kRealCalls.renameat2(fromFolder, from, toFolder, to, flags);
    };
    calls.renameat = [](int fromFolder, const char* from, int toFolder, const char* to) {
        ++CallCounts[ctRenameat];
        return kRealCalls.renameat(fromFolder, from, toFolder, to);
    };
    calls.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
        ++CallCounts[ctLinkat];
        if (ForcedWay == wyCheck) {
            errno = EPERM;
            return -1;
        }
        return kRealCalls.linkat(fromFolder, from, toFolder, to, flags);
    };
    calls.unlinkat = [](int folder, const char* name, int flags) {
        ++CallCounts[ctUnlinkat];
        return kRealCalls.unlinkat(folder, name, flags);
    };
    calls.fstatat = [](int folder, const char* name, struct stat* status, int flags) {
        ++CallCounts[ctFstatat];
        return kRealCalls.fstatat(folder, name, status, flags);
    };
    calls.mknodat = [](int folder, const char* name, mode_t mode, dev_t device) {
        ++CallCounts[ctMknodat];
        return kRealCalls.mknodat(folder, name, mode, device);
    };
    return calls;
}

// Runs `run` with the table counting and forcing `way`; the table is the real one again after.
void ThroughTable(TWay way, const std::function<void()>& run) {
    CallCounts = {};
    ForcedWay = way;
    SystemCalls = CountingCalls();
    run();
    SystemCalls = kRealCalls;
}

struct TResult {
    double engineMicros, plainMicros, engineUserMicros, plainUserMicros;
    double peakExtraMiB; // the case's heap peak above what it held before its first pass
    double callsPerFile; // of the engine's calls through its table, per file, over every pass
    std::string callMix; // which calls, per file
};
std::map<std::pair<std::string, std::int32_t>, TResult> Results;

std::string CallMix(const std::array<std::int64_t, kCountedKinds>& counts, double files) {
    std::string mix;
    for (std::size_t kind = 0; kind < kCountedKinds; ++kind) {
        if (counts[kind] != 0) {
            char part[48];
            std::snprintf(part, sizeof part, "%s%s %.2f", mix.empty() ? "" : ", ",
                          kCountedNames[kind], static_cast<double>(counts[kind]) / files);
            mix += part;
        }
    }
    return mix;
}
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

// The plain loop's rename: renameat2 without replacing; where the file system does not know the
// flag (exFAT through FUSE), the plain renameat, which there changes the letter case in place.
bool PlainFlagUnknown = false;
bool PlainRename(int directory, const std::string& from, const std::string& to, bool caseOnly) {
    if (!PlainFlagUnknown) {
        if (renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        // A file system that ignores letter case finds the new name taken by the file itself.
        if (errno != EINVAL && !(errno == EEXIST && caseOnly)) {
            return false;
        }
        PlainFlagUnknown = true;
    }
    return renameat(directory, from.c_str(), directory, to.c_str()) == 0;
}

bool PlainLoop(int directory, const std::vector<std::string>& source,
               const std::vector<std::string>& target, bool caseOnly) {
    bool renamed = true;
    for (std::size_t at = 0; at < source.size(); ++at) {
        renamed &= PlainRename(directory, source[at], target[at], caseOnly);
    }
    return renamed;
}

// A new folder under BenchParent holding the scheme's first names of `files` files, and both
// sides' names; an empty path when the folder cannot be made.
std::string MakeBenchFolder(const TScheme& scheme, std::int32_t files,
                            std::vector<std::string> (&sides)[2]) {
    std::string folder = BenchParent + "/rename_bench.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    for (std::int32_t i = 0; i < files; ++i) {
        sides[0].push_back(scheme.before(i));
        sides[1].push_back(scheme.after(i));
        TFileDescriptor(openat(AT_FDCWD, (folder + "/" + sides[0].back()).c_str(),
                               O_WRONLY | O_CREAT | O_EXCL, 0644));
    }
    return folder;
}

// Each iteration moves every file to the other side and back, once by the run and once by the
// plain loop; the two swap directions from one iteration to the next, so that neither always
// meets the folder in the same state.
void BenchRun(benchmark::State& state, const std::string& schemeName, TWay way) {
    const TScheme& scheme = Schemes().at(schemeName);
    const auto files = static_cast<std::int32_t>(state.range(0));
    std::vector<std::string> sides[2];
    const std::string folder = MakeBenchFolder(scheme, files, sides);
    if (folder.empty()) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    const TFileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    const int directory = opened.Get();
    const bool caseOnly = schemeName == "ChangeExtensionCase";

    const std::size_t heapBefore = ResetHeapPeak();
    double engine = 0, plain = 0, engineUser = 0, plainUser = 0;
    std::array<std::int64_t, kCountedKinds> calls{};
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
                if (scheme.run) {
                    ThroughTable(way, [&] { scheme.run(selection, from == 0); });
                } else {
                    CallCounts = {};
                    PlainLoop(directory, source, target, caseOnly);
                }
                const double engineTime = Now() - start;
                engineUser += UserSeconds() - startUser;
                for (std::size_t kind = 0; kind < kCountedKinds; ++kind) {
                    calls[kind] += CallCounts[kind];
                }
                engine += engineTime;
                state.SetIterationTime(engineTime);
                failed = faccessat(directory, target.front().c_str(), F_OK, 0) != 0 ||
                         faccessat(directory, target.back().c_str(), F_OK, 0) != 0;
            } else {
                const double startUser = UserSeconds();
                const double start = Now();
                const bool renamed = PlainLoop(directory, source, target, caseOnly);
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
    // Each iteration is one pass of the run, over every file.
    const double filesRenamed = static_cast<double>(state.iterations()) * files;
    std::int64_t allCalls = 0;
    for (const std::int64_t count : calls) {
        allCalls += count;
    }
    const TResult result{engine * perFile,
                         plain * perFile,
                         engineUser * perFile,
                         plainUser * perFile,
                         peakExtra,
                         static_cast<double>(allCalls) / filesRenamed,
                         CallMix(calls, filesRenamed)};
    Results[{schemeName + kWayNames[way], files}] = result;
    state.counters["calls_per_file"] = result.callsPerFile;
    state.counters["us_per_file"] = result.engineMicros;
    state.counters["plain_us_per_file"] = result.plainMicros;
    state.counters["ratio"] = result.engineMicros / result.plainMicros;
    state.counters["user_us_per_file"] = result.engineUserMicros;
    state.counters["plain_user_us"] = result.plainUserMicros;
}

// The journal that a run on a two-step way writes before its first rename, against the same
// run without it: numbered renames on the check-then-rename way, forced through the table.
// Each iteration renames every file there and back, one direction with the journal and the
// other without, swapping from one iteration to the next.
struct TJournalCost {
    double withMicros = 0;
    double withoutMicros = 0;
};
std::map<std::int32_t, TJournalCost> JournalCosts;

void BenchJournal(benchmark::State& state) {
    const TScheme& scheme = Schemes().at("RenameNumbered");
    const auto files = static_cast<std::int32_t>(state.range(0));
    std::vector<std::string> sides[2];
    const std::string folder = MakeBenchFolder(scheme, files, sides);
    if (folder.empty()) {
        state.SkipWithError("cannot create the bench folder");
        return;
    }
    const std::string journals = folder + "-journals";
    double with = 0;
    double without = 0;
    std::int64_t iteration = 0;
    bool failed = false;
    for (auto _ : state) {
        double both = 0;
        for (int from = 0; from < 2; ++from) {
            const bool journal = (from == 0) == (iteration % 2 == 0);
            RunJournalFolder = journal ? journals : "";
            const TSelection selection = SelectionOf(folder, sides[from]);
            const double start = Now();
            ThroughTable(wyCheck, [&] { scheme.run(selection, from == 0); });
            const double time = Now() - start;
            (journal ? with : without) += time;
            both += time;
            failed |= access((folder + "/" + sides[1 - from].back()).c_str(), F_OK) != 0;
        }
        state.SetIterationTime(both);
        ++iteration;
    }
    RunJournalFolder.clear();
    for (const std::vector<std::string>& side : sides) {
        for (const std::string& name : side) {
            unlink((folder + "/" + name).c_str());
        }
    }
    rmdir(folder.c_str());
    rmdir(journals.c_str());
    if (failed) {
        state.SkipWithError("the run did not rename the files");
        AnyFailed = true;
        return;
    }
    const double perFile = 1e6 / static_cast<double>(state.iterations()) / files;
    JournalCosts[files] = {with * perFile, without * perFile};
    state.counters["journal_ratio"] = with / without;
}

// On standard error, so that standard output stays the report in the format asked for.
void PrintSummary() {
    std::fprintf(stderr, "\nFolder: %s\n", BenchParent.c_str());
    std::fprintf(stderr, "%-26s %8s %9s %9s %7s %9s %10s %11s %6s  %s\n", "run", "files", "us/file",
                 "plain", "ratio", "user us", "plain user", "+heap MiB", "calls", "calls per file");
    for (const auto& [key, result] : Results) {
        std::fprintf(stderr, "%-26s %8d %9.3f %9.3f %7.3f %9.3f %10.3f %11.2f %6.2f  %s\n",
                     key.first.c_str(), key.second, result.engineMicros, result.plainMicros,
                     result.engineMicros / result.plainMicros, result.engineUserMicros,
                     result.plainUserMicros, result.peakExtraMiB, result.callsPerFile,
                     result.callMix.c_str());
    }
    const auto small = Results.find({"RenameNumbered", 10000});
    const auto large = Results.find({"RenameNumbered", 100000});
    if (small != Results.end() && large != Results.end()) {
        std::fprintf(stderr, "RenameNumbered 10000 -> 100000 files: %.2f times the time\n",
                     10.0 * large->second.engineMicros / small->second.engineMicros);
    }
    for (const auto& [files, cost] : JournalCosts) {
        std::fprintf(stderr,
                     "RenameNumbered/check %d files, with the journal %.3f us/file, without "
                     "%.3f: %+.2f %%\n",
                     files, cost.withMicros, cost.withoutMicros,
                     100.0 * (cost.withMicros / cost.withoutMicros - 1.0));
    }
    std::fprintf(stderr, "Peak memory of the process (max RSS): %.1f MiB\n", PeakMiB());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool smoke = false;
    std::int64_t onlyFiles = 0;       // every run and way at this size alone, e.g. on a slow card
    std::int64_t iterationsAsked = 0; // more passes for a steadier ratio on a noisy machine
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rename_bench_dir=", 0) == 0) {
            BenchParent = argument.substr(std::strlen("--rename_bench_dir="));
        } else if (argument == "--rename_bench_probe_own_name") {
            ProbeUnderOwnName = true;
        } else if (argument == "--rename_bench_smoke") {
            smoke = true;
        } else if (argument.rfind("--rename_bench_iterations=", 0) == 0) {
            // Even, so that both sides take each direction equally often.
            iterationsAsked =
                (std::atoll(argument.c_str() + std::strlen("--rename_bench_iterations=")) + 1) / 2 *
                2;
        } else if (argument.rfind("--rename_bench_files=", 0) == 0) {
            onlyFiles = std::atoll(argument.c_str() + std::strlen("--rename_bench_files="));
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
        onlyFiles > 0 ? std::vector<std::pair<std::int64_t, std::int64_t>>{{onlyFiles, 4}}
        : smoke       ? std::vector<std::pair<std::int64_t, std::int64_t>>{{100, 2}}
                      : std::vector<std::pair<std::int64_t, std::int64_t>>{
                            {1000, 30}, {10000, 6}, {100000, 4}};
    for (const TWay way : {wyOwn, wyLink, wyCheck}) {
        for (const auto& [schemeName, scheme] : Schemes()) {
            for (const auto& [files, iterations] : sizes) {
                // The extension runs, and the fallbacks, at the largest size only.
                if (!smoke && onlyFiles == 0 && (schemeName != "RenameNumbered" || way != wyOwn) &&
                    files != 100000) {
                    continue;
                }
                if (!scheme.run && way != wyOwn) {
                    continue; // no calls of the engine to lower
                }
                benchmark::RegisterBenchmark((schemeName + kWayNames[way]).c_str(), BenchRun,
                                             schemeName, way)
                    ->Arg(files)
                    ->Iterations(iterationsAsked > 0 ? iterationsAsked : iterations)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RegisterBenchmark("RenameNumbered/check/journal", BenchJournal)
        ->Arg(smoke           ? 100
              : onlyFiles > 0 ? onlyFiles
                              : 100000)
        ->Iterations(smoke ? 2 : 6)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return AnyFailed ? 1 : 0;
}
