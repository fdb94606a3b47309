// Reads the shot times of some of a folder's photos, on the caller's thread and a few helpers: a
// few files at a time on a local disk, one at a time on a card or a network mount, handing the
// dates over in batches. Dates read once are kept by device, inode, size and
// modification time, so that a folder shown again is not read again.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// A shot time as a list keeps it, 16 bytes: the moment to sort by and the wall clock to show.
struct TShotDate {
    enum TState : std::uint8_t { Unread, None, Dated };
    std::int64_t key = 0; // milliseconds since the epoch
    std::int16_t year = 0;
    std::int8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    TState state = Unread;
};
static_assert(sizeof(TShotDate) == 16);

// The files to read: `names` one after another, each ended by a NUL, and the index that the
// caller gives each (its place in the listing).
struct TShotRequest {
    std::string names;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> offsets; // of each name in `names`
    void Add(std::uint32_t index, const std::string& name);
    std::size_t Count() const { return indices.size(); }
};

struct TShotResult {
    std::uint32_t index = 0;
    TShotDate date;
};

// Shared by the reads of one list (a dialog) while it lives; any thread may use it.
class TShotTimeCache {
public:
    struct TKey {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0;     // bytes
        std::int64_t modified = 0; // nanoseconds since the epoch
        bool operator==(const TKey&) const = default;
    };
    bool Find(const TKey& key, TShotDate& date) const;
    void Keep(const TKey& key, const TShotDate& date);
    std::size_t Size() const;

private:
    struct THash {
        std::size_t operator()(const TKey& key) const;
    };
    // In shards, each with its own lock, so that the reading threads seldom wait for another.
    struct TShard {
        mutable std::mutex lock;
        std::unordered_map<TKey, TShotDate, THash> dates;
    };
    static constexpr std::size_t kShards = 16;
    TShard& ShardOf(const TKey& key) const { return shards_[THash{}(key) % kShards]; }
    mutable std::array<TShard, kShards> shards_;
};

// How many files at a time on a file system of this type (statfs's f_type): one on a card's
// FAT or exFAT, NTFS, a FUSE or a network mount, where parallel reads only make the head seek
// or the requests queue; a few elsewhere.
unsigned ShotReadThreadsFor(long fileSystemType);

struct TShotReadProgress {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    std::atomic<unsigned> threads{0}; // as chosen for the folder, once it is open
};

// Starts a reading thread that runs `work`, as std::thread does: std::system_error where the
// system gives no thread.
using TShotThreadStart = std::function<std::thread(std::function<void()>)>;
std::thread StartShotReader(std::function<void()> work);

// Reads every requested file of `folder`; `deliver` gets the dates in batches, from the
// reading threads, until `stop` is set. Returns when all is read or stopped. `threadsAtMost`
// (0: no limit) bounds what the file system's type allows. The helpers come from `start`;
// where fewer can be had, the caller's thread and those started read all the files.
void ReadShotTimes(const std::string& folder, const TShotRequest& request, TShotTimeCache& cache,
                   TShotReadProgress& progress,
                   const std::function<void(std::vector<TShotResult>)>& deliver,
                   unsigned threadsAtMost = 0, const TShotThreadStart& start = StartShotReader);

// For tests: called on a reading thread before a file whose date is not kept is read; it may
// block.
using TShotReadHook = std::function<void(const std::string& folder, const std::string& name)>;
void SetShotReadHook(TShotReadHook hook);
