/*
 * Walks a request of packed names with several threads and turns each file's metadata into a
 * compact date. A run opens the folder once, picks a thread count from its file system, then the
 * caller and its helpers claim runs of indices from one atomic counter. For a claimed file, stat
 * gives the cache key, and only a miss leads to parsing and a new cache entry. Threads share the
 * counter, the cache and the progress, but each fills its own batch, so `deliver` can be called
 * from several threads at once.
 */
#include "shot_time/folder_shot_times.h"

#include "handles/file_descriptor.h"
#include "shot_time/shot_time.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <utility>

namespace {

// Enough to keep a list's repaints few: a batch at most this large, or this old.
constexpr std::size_t kBatchAtMost = 512;
constexpr auto kBatchAge = std::chrono::milliseconds(100);
constexpr unsigned kLocalThreads = 4;
// Each thread takes this many neighbouring files at a time, so that a batch holds few runs of
// neighbours (a list changes a run of rows at once) and the disk reads them in order.
constexpr std::size_t kRun = 16;

std::mutex HookLock;
TShotReadHook Hook;

// Returns a copy, so the lock is not held while the hook runs, which may block.
TShotReadHook CurrentHook() {
    const std::lock_guard lock(HookLock);
    return Hook;
}

TShotDate DateOf(const std::optional<TShotTime>& shot) {
    TShotDate date;
    if (!shot) {
        date.state = TShotDate::None;
        return date;
    }
    date.state = TShotDate::Dated;
    // 10 s and 250 thousandths give 10250; before the epoch the thousandths still count forward,
    // so -1 s and 250 give -750.
    date.key = shot->seconds * 1000 + shot->milliseconds;
    date.year = shot->year;
    date.month = shot->month;
    date.day = shot->day;
    date.hour = shot->hour;
    date.minute = shot->minute;
    date.second = shot->second;
    return date;
}

} // namespace

void TShotRequest::Add(std::uint32_t index, const std::string& name) {
    indices.push_back(index);
    // The offset is taken before the name is appended: after "a.jpg" at 0, the next name starts at
    // 6, past the NUL. Offsets have 32 bits, so `names` must stay below 4 GiB.
    offsets.push_back(static_cast<std::uint32_t>(names.size()));
    names += name;
    names += '\0';
}

std::size_t TShotTimeCache::THash::operator()(const TKey& key) const {
    std::uint64_t h = key.inode * 0x9E3779B97F4A7C15ULL;
    h ^= key.device + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(key.modified) + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(key.size) + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

// Leaves `date` untouched on a miss.
bool TShotTimeCache::Find(const TKey& key, TShotDate& date) const {
    const TShard& shard = ShardOf(key);
    const std::lock_guard lock(shard.lock);
    const auto found = shard.dates.find(key);
    if (found == shard.dates.end())
        return false;
    date = found->second;
    return true;
}

void TShotTimeCache::Keep(const TKey& key, const TShotDate& date) {
    TShard& shard = ShardOf(key);
    const std::lock_guard lock(shard.lock);
    // Two threads can miss the same key and both read the file; the later one simply overwrites
    // the entry.
    shard.dates.insert_or_assign(key, date);
}

// Locks one shard at a time, so the sum is no single snapshot while other threads add dates.
std::size_t TShotTimeCache::Size() const {
    std::size_t size = 0;
    for (const TShard& shard : shards_) {
        const std::lock_guard lock(shard.lock);
        size += shard.dates.size();
    }
    return size;
}

std::thread StartShotReader(std::function<void()> work) {
    return std::thread(std::move(work));
}

unsigned ShotReadThreadsFor(long type) {
    // Not all of these are in every kernel's headers.
    constexpr long kExfat = 0x2011BAB0, kNtfs = 0x5346544E, kNtfs3 = 0x7366746E, kFuse = 0x65735546,
                   kCifs = 0xFF534D42, kSmb2 = 0xFE534D42, kSmb = 0x517B, kNfs = 0x6969,
                   kV9fs = 0x01021997, kCeph = 0x00C36400, kIso9660 = 0x9660, kUdf = 0x15013346,
                   kMsdos = 0x4D44;
    switch (type) {
    case kMsdos:
    case kExfat:
    case kNtfs:
    case kNtfs3:
    case kFuse: // also fuseblk
    case kCifs:
    case kSmb2:
    case kSmb:
    case kNfs:
    case kV9fs:
    case kCeph:
    case kIso9660:
    case kUdf:
        return 1;
    default:
        return kLocalThreads;
    }
}

void ReadShotTimes(const std::string& folder, const TShotRequest& request, TShotTimeCache& cache,
                   TShotReadProgress& progress,
                   const std::function<void(std::vector<TShotResult>)>& deliver,
                   unsigned threadsAtMost, const TShotThreadStart& start) {
    const TFileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statfs fileSystem {};
    // An empty request still counts as one thread, which keeps `count - 1` below from wrapping
    // around. Three files on a local disk give min(4, 3) = 3.
    const unsigned threads =
        directory.Valid() && fstatfs(directory.Get(), &fileSystem) == 0
            ? std::min<unsigned>(ShotReadThreadsFor(static_cast<long>(fileSystem.f_type)),
                                 static_cast<unsigned>(std::max<std::size_t>(1, request.Count())))
            : 1;
    progress.threads = threadsAtMost > 0 ? std::min(threads, threadsAtMost) : threads;
    const unsigned count = progress.threads;
    const TShotReadHook hook = CurrentHook();
    std::atomic<std::size_t> next{0};

    auto work = [&] {
        std::vector<TShotResult> batch;
        auto sent = std::chrono::steady_clock::now();
        // Both start at 0, so the first pass claims a run at once. With 40 files the runs are
        // 0-15, 16-31 and 32-39; the next claim starts at 48 and ends the loop.
        for (std::size_t i = 0, end = 0;; ++i) {
            if (i == end) {
                i = next.fetch_add(kRun, std::memory_order_relaxed);
                end = std::min(i + kRun, request.Count());
            }
            if (i >= request.Count() || progress.stop.load(std::memory_order_relaxed))
                break;
            const std::string name(request.names.c_str() + request.offsets[i]);
            TShotResult result{request.indices[i], {}};
            // A file that cannot be opened for its status is still delivered, as None, but is not
            // cached.
            result.date.state = TShotDate::None;
            struct stat status {};
            if (directory.Valid() && fstatat(directory.Get(), name.c_str(), &status, 0) == 0) {
                const TShotTimeCache::TKey key{
                    static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino), status.st_size,
                    status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
                if (!cache.Find(key, result.date)) {
                    if (hook)
                        hook(folder, name);
                    // Asked again because the hook may have blocked for long; the current file is
                    // then neither counted nor cached.
                    if (progress.stop.load(std::memory_order_relaxed))
                        break;
                    // None is kept too, so an unchanged photo without a date is not parsed again.
                    result.date = DateOf(ReadShotTime(directory.Get(), name, status));
                    cache.Keep(key, result.date);
                }
            }
            batch.push_back(result);
            progress.done.fetch_add(1, std::memory_order_relaxed);
            const auto now = std::chrono::steady_clock::now();
            // The age is looked at only after a file is finished, so a slow file can hold a batch
            // back for longer.
            if (batch.size() >= kBatchAtMost || now - sent >= kBatchAge) {
                deliver(std::move(batch));
                batch = {};
                sent = now;
            }
        }
        // After a stop the rest is dropped, although `done` has already counted those files.
        if (!batch.empty() && !progress.stop.load(std::memory_order_relaxed))
            deliver(std::move(batch));
    };
    std::vector<std::thread> helpers;
    // Room for all of them first: a started thread is never dropped unjoined by a growing vector.
    helpers.reserve(count - 1);
    try {
        for (unsigned t = 1; t < count; ++t)
            helpers.push_back(start(work));
    } catch (const std::system_error&) {
        // No thread to be had: every thread takes its files from `next`, so this one and those
        // started read them all.
    }
    work();
    // `work` refers to this function's locals, so the helpers must end before it returns.
    for (std::thread& helper : helpers)
        helper.join();
}

// A read that is already running keeps the hook it copied at its start.
void SetShotReadHook(TShotReadHook hook) {
    const std::lock_guard lock(HookLock);
    Hook = std::move(hook);
}
