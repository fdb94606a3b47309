// Reading the shot time of many real JPEG files (a 1×1 image with a camera's Exif, maker note
// and thumbnail written by Exiv2, made 72 KiB like a photo's head) against a plain openat +
// read of 64 KiB + close of the same files in the same run, interleaved pass by pass. The date
// is read with the status that the dialog's listing has read already. On each FOLDER's file
// system with the files in the page cache, and on the first FOLDER with them dropped from it
// before each pass (cold). Then the parse alone of the same Exif segments in memory: libexif,
// as the reader does it, against Exiv2 with the fewest steps it allows. Then the heap that
// 100 000 dated entries take above the same listing without dates, as the dialog keeps them:
// a date beside each entry, and a cache keyed by device, inode, size and modification time.
//
//   shot_time_bench [--shot_time_bench_dir=FOLDER]... [--shot_time_bench_smoke] [benchmark flags]
//
// FOLDER defaults to the current directory and /dev/shm.
#include "handles/file_descriptor.h"
#include "shot_time/exif_shot_time.h"
#include "shot_time/shot_time.h"
#include "window/open_dialog/folder_entry.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kFileBytes = 72 << 10;
constexpr std::size_t kHead = 64 << 10;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A baseline 1×1 grey JPEG: one 8×8 block, the quantiser all ones, one Huffman code for the
// DC difference 0 and one for the end of block.
std::string PlainJpeg() {
    static const unsigned char kJpeg[] = {
        0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 1,    1,    1,    1,    1,    1,    1,
        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,
        1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    1,    0xFF,
        0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4,
        0x00, 0x14, 0x00, 0x01, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0x00, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x00,
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x3F, 0xFF, 0xD9};
    return std::string(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
}

// The JPEG with Exif as a camera writes it (make, model, exposure, the dates), written by
// Exiv2, then filled up to kFileBytes as the image data of a photo would.
std::string PhotoWithDate(int index) {
    const std::string plain = PlainJpeg();
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(plain.data()),
                                           static_cast<long>(plain.size()));
    char date[32];
    std::snprintf(date, sizeof date, "2024:%02d:%02d %02d:%02d:%02d", index % 12 + 1,
                  index % 28 + 1, index / 3600 % 24, index / 60 % 60, index % 60);
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS R6";
    exif["Exif.Image.DateTime"] = date;
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    exif["Exif.Photo.DateTimeOriginal"] = date;
    exif["Exif.Photo.DateTimeDigitized"] = date;
    exif["Exif.Photo.SubSecTimeOriginal"] = std::to_string(index % 100);
    exif["Exif.Photo.OffsetTimeOriginal"] = "+03:00";
    // A camera's maker note and thumbnail, which a reader of the date has to get past.
    exif["Exif.Canon.ImageType"] = "Canon EOS R6 JPEG";
    exif["Exif.Canon.FirmwareVersion"] = "Firmware Version 1.8.1";
    exif["Exif.Canon.OwnerName"] = "Owner";
    exif["Exif.Canon.SerialNumber"] = uint32_t(123456789 + index);
    Exiv2::DataValue colorData(Exiv2::undefined);
    const std::string colorBytes(1800, '\x11');
    colorData.read(reinterpret_cast<const Exiv2::byte*>(colorBytes.data()),
                   static_cast<long>(colorBytes.size()));
    exif.add(Exiv2::ExifKey("Exif.Canon.0x4001"), &colorData);
    std::string thumbnail = PlainJpeg();
    thumbnail.insert(thumbnail.size() - 2, std::string(8000, '\x22'));
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.data()),
                                            static_cast<long>(thumbnail.size()));
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
    std::string photo(reinterpret_cast<const char*>(written.pData_),
                      static_cast<std::size_t>(written.size_));
    photo.resize(kFileBytes, '\x5A');
    return photo;
}

struct TFolder {
    std::string path;
    TFileDescriptor descriptor;
    std::vector<std::string> names;
    std::vector<struct stat> listed; // as the dialog's listing reads them, for Изменён
};

bool MakeFolder(const std::string& parent, std::int64_t files, TFolder& folder) {
    folder.path = parent + "/shot_time_bench.XXXXXX";
    if (!mkdtemp(folder.path.data()))
        return false;
    folder.descriptor.Reset(open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::int64_t i = 0; i < files; ++i) {
        folder.names.push_back("IMG_" + std::to_string(10000 + i) + ".JPG");
        const std::string photo = PhotoWithDate(static_cast<int>(i));
        const TFileDescriptor file(openat(folder.descriptor.Get(), folder.names.back().c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!file.Valid() ||
            write(file.Get(), photo.data(), photo.size()) != static_cast<ssize_t>(photo.size()))
            return false;
        folder.listed.emplace_back();
        if (fstat(file.Get(), &folder.listed.back()) != 0)
            return false;
    }
    return true;
}

void RemoveFolder(const TFolder& folder) {
    for (const std::string& name : folder.names)
        unlinkat(folder.descriptor.Get(), name.c_str(), 0);
    rmdir(folder.path.c_str());
}

// Drops the files' pages from the page cache, so that the next pass reads them from the disk.
void DropFromCache(const TFolder& folder) {
    for (const std::string& name : folder.names) {
        const TFileDescriptor file(openat(folder.descriptor.Get(), name.c_str(), O_RDONLY));
        fdatasync(file.Get());
        posix_fadvise(file.Get(), 0, 0, POSIX_FADV_DONTNEED);
    }
}

double PlainReads(const TFolder& folder) {
    static char buffer[kHead];
    const double start = Now();
    for (const std::string& name : folder.names) {
        const TFileDescriptor file(openat(folder.descriptor.Get(), name.c_str(), O_RDONLY));
        benchmark::DoNotOptimize(read(file.Get(), buffer, sizeof buffer));
    }
    return Now() - start;
}

double ShotTimeReads(const TFolder& folder, std::int64_t& dated) {
    dated = 0;
    const double start = Now();
    for (std::size_t i = 0; i < folder.names.size(); ++i) {
        dated +=
            ReadShotTime(folder.descriptor.Get(), folder.names[i], folder.listed[i]).has_value();
    }
    return Now() - start;
}

struct TResult {
    double plain = 0, shot = 0;
};
std::map<std::pair<std::string, std::int64_t>, TResult> Results;

void BenchReads(benchmark::State& state, const std::string& parent, bool cold) {
    const std::int64_t files = state.range(0);
    TFolder folder;
    if (!MakeFolder(parent, files, folder)) {
        RemoveFolder(folder);
        state.SkipWithError("cannot write the photos");
        return;
    }
    TResult sum;
    bool allDated = true;
    for (auto _ : state) {
        if (cold)
            DropFromCache(folder);
        const double plain = PlainReads(folder);
        if (cold)
            DropFromCache(folder);
        std::int64_t dated = 0;
        const double shot = ShotTimeReads(folder, dated);
        allDated = allDated && dated == files;
        state.SetIterationTime(shot);
        sum.plain += plain;
        sum.shot += shot;
    }
    RemoveFolder(folder);
    if (!allDated) {
        state.SkipWithError("a photo gave no date");
        return;
    }
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(files);
    const TResult perFile{sum.plain / n, sum.shot / n};
    Results[{(cold ? "cold " : "warm ") + parent, files}] = perFile;
    state.counters["plain_us"] = perFile.plain * 1e6;
    state.counters["shot_us"] = perFile.shot * 1e6;
    state.counters["ratio"] = perFile.shot / perFile.plain;
}

// The APP1 Exif segments ("Exif\0\0" and TIFF) of `count` photos.
std::vector<std::string> ExifSegments(int count) {
    std::vector<std::string> segments;
    for (int i = 0; i < count; ++i) {
        const std::string photo = PhotoWithDate(i);
        const std::size_t exif = photo.find("Exif");
        const std::size_t length = (static_cast<unsigned char>(photo[exif - 2]) << 8 |
                                    static_cast<unsigned char>(photo[exif - 1])) -
                                   2;
        segments.push_back(photo.substr(exif, length));
    }
    return segments;
}

std::map<std::string, double> ParseMicroseconds;

void BenchParse(benchmark::State& state, bool withExiv2) {
    const std::vector<std::string> segments = ExifSegments(1000);
    std::int64_t dated = 0;
    const double start = Now();
    for (auto _ : state) {
        for (const std::string& segment : segments) {
            if (!withExiv2) {
                dated += ShotTimeFromExifSegment(segment).has_value();
                continue;
            }
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif,
                                      reinterpret_cast<const Exiv2::byte*>(segment.data()) + 6,
                                      static_cast<std::uint32_t>(segment.size() - 6));
            for (const Exiv2::Exifdatum& datum : exif) {
                if (datum.tag() == 0x9003 && datum.groupName() == "Photo")
                    dated += !datum.toString().empty();
            }
        }
    }
    const double perParse = (Now() - start) / static_cast<double>(state.iterations()) /
                            static_cast<double>(segments.size());
    if (dated != static_cast<std::int64_t>(state.iterations() * segments.size())) {
        state.SkipWithError("a segment gave no date");
        return;
    }
    ParseMicroseconds[withExiv2 ? "Exiv2" : "libexif"] = perParse * 1e6;
    state.counters["parse_us"] = perParse * 1e6;
}

// The heap in use, with the large blocks that malloc maps on their own (a vector of entries).
double HeapMiB() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
}

struct TDatedEntry {
    TFolderEntry entry;
    std::optional<TShotTime> shot;
};

struct TCacheKey {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0;
    bool operator==(const TCacheKey&) const = default;
};
struct TCacheKeyHash {
    std::size_t operator()(const TCacheKey& key) const {
        return std::hash<std::uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device ^
                                          static_cast<std::uint64_t>(key.modified));
    }
};

TFolderEntry EntryOf(int i) {
    TFolderEntry entry;
    entry.name = "IMG_" + std::to_string(100000 + i) + ".JPG";
    entry.size = 4 << 20;
    entry.modified = 1700000000 + i;
    return entry;
}

TShotTime ShotOf(int i) {
    TShotTime shot;
    shot.seconds = 1700000000 - i;
    shot.year = 2023;
    shot.month = 11;
    shot.day = 14;
    return shot;
}

double ListingMiB, DatedListingMiB, CacheMiB;

void BenchMemory(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    for (auto _ : state) {
        double start = HeapMiB();
        {
            std::vector<TFolderEntry> listing;
            for (int i = 0; i < entries; ++i)
                listing.push_back(EntryOf(i));
            listing.shrink_to_fit();
            ListingMiB = HeapMiB() - start;
        }
        start = HeapMiB();
        {
            std::vector<TDatedEntry> listing;
            for (int i = 0; i < entries; ++i)
                listing.push_back({EntryOf(i), ShotOf(i)});
            listing.shrink_to_fit();
            DatedListingMiB = HeapMiB() - start;
        }
        start = HeapMiB();
        {
            std::unordered_map<TCacheKey, std::optional<TShotTime>, TCacheKeyHash> cache;
            cache.reserve(static_cast<std::size_t>(entries));
            for (int i = 0; i < entries; ++i) {
                cache.emplace(
                    TCacheKey{64769, static_cast<std::uint64_t>(1000 + i), 4 << 20, 1700000000 + i},
                    ShotOf(i));
            }
            CacheMiB = HeapMiB() - start;
        }
    }
    state.counters["listing_MiB"] = ListingMiB;
    state.counters["dates_beside_MiB"] = DatedListingMiB - ListingMiB;
    state.counters["cache_MiB"] = CacheMiB;
}

void PrintSummary(std::int64_t entries) {
    std::printf("\n%-34s %7s %10s %10s %7s\n", "files", "count", "plain us", "shot us", "ratio");
    for (const auto& [key, r] : Results) {
        std::printf("%-34s %7lld %10.2f %10.2f %7.3f\n", key.first.c_str(),
                    static_cast<long long>(key.second), r.plain * 1e6, r.shot * 1e6,
                    r.shot / r.plain);
    }
    for (const auto& [library, microseconds] : ParseMicroseconds) {
        std::printf("parse of a camera's Exif segment with %s: %.2f us\n", library.c_str(),
                    microseconds);
    }
    std::printf("\n%lld entries: listing %.2f MiB; a date beside each entry +%.2f MiB "
                "(std::optional<TShotTime> %zu bytes, TShotTime %zu); a date cache by device, "
                "inode, size and time %.2f MiB\n",
                static_cast<long long>(entries), ListingMiB, DatedListingMiB - ListingMiB,
                sizeof(std::optional<TShotTime>), sizeof(TShotTime), CacheMiB);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool smoke = false;
    std::vector<std::string> parents;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string dirFlag = "--shot_time_bench_dir=";
        if (argument.rfind(dirFlag, 0) == 0) {
            parents.push_back(argument.substr(dirFlag.size()));
        } else if (argument == "--shot_time_bench_smoke") {
            smoke = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (parents.empty()) {
        char here[4096];
        parents = {getcwd(here, sizeof here) ? here : ".", "/dev/shm"};
    }
    const std::vector<std::int64_t> counts =
        smoke ? std::vector<std::int64_t>{100} : std::vector<std::int64_t>{1000, 10000};
    std::size_t cases = 0;
    for (std::size_t p = 0; p < parents.size(); ++p) {
        for (const bool cold : {false, true}) {
            if (cold && p > 0)
                continue; // tmpfs has no disk to go cold on
            for (const std::int64_t files : counts) {
                const std::string name = (cold ? "cold/" : "warm/") + parents[p];
                benchmark::RegisterBenchmark(name.c_str(), BenchReads, parents[p], cold)
                    ->Arg(files)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(smoke ? 1 : 5);
                ++cases;
            }
        }
    }
    for (const bool withExiv2 : {false, true}) {
        benchmark::RegisterBenchmark(withExiv2 ? "parse/Exiv2" : "parse/libexif", BenchParse,
                                     withExiv2)
            ->Iterations(smoke ? 1 : 10);
    }
    const std::int64_t entries = smoke ? 1000 : 100000;
    benchmark::RegisterBenchmark("memory", BenchMemory)->Arg(entries)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(entries);
    return Results.size() == cases ? 0 : 1;
}
