#include "engine/entry_names.h"

#include "engine/system_calls.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>

namespace {

// Names handed over at a time: few enough that the caller starts soon, many enough that the
// hand-over costs each name little.
constexpr std::size_t kBatchNames = 1024;

// Names one after another, each ended by a NUL byte (no name holds one).
struct TBatch {
    std::string names;
    std::size_t count = 0;
};

// Reads up to a batch of names; false at the end of the list, with `error` 0 or the errno.
bool ReadBatch(const TSystemCalls& calls, DIR* entries, TBatch& batch, int& error) {
    errno = 0;
    while (batch.count < kBatchNames) {
        const dirent* entry = calls.readdir(entries);
        if (entry == nullptr) {
            error = errno;
            return false;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        batch.names.append(name).push_back('\0');
        ++batch.count;
    }
    return true;
}

void TakeBatch(const TBatch& batch, const std::function<void(std::string_view)>& take) {
    for (const char* name = batch.names.data(); name != batch.names.data() + batch.names.size();
         name += std::strlen(name) + 1) {
        take(name);
    }
}

// What the reading thread hands over: the batches read, and once the list is at its end, why.
struct TListing {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<TBatch> read;
    bool ended = false;
    int error = 0;
};

void ReadRest(const std::stop_token& stop, const TSystemCalls& calls, DIR* entries,
              TListing& listing) {
    bool more = true;
    int error = 0;
    while (more && !stop.stop_requested()) {
        TBatch batch;
        try {
            more = ReadBatch(calls, entries, batch, error);
        } catch (const std::bad_alloc&) {
            more = false;
            error = ENOMEM;
        }
        const std::lock_guard lock(listing.mutex);
        listing.read.push_back(std::move(batch));
        listing.changed.notify_one();
    }
    const std::lock_guard lock(listing.mutex);
    listing.ended = true;
    listing.error = error;
    listing.changed.notify_one();
}

} // namespace

int ForEachEntryName(DIR* entries, const std::function<void(std::string_view)>& take,
                     const TSystemCalls& calls) {
    TBatch first;
    int error = 0;
    const bool more = ReadBatch(calls, entries, first, error);
    TakeBatch(first, take);
    if (!more) {
        return error;
    }
    TListing listing;
    std::jthread reader;
    try {
        reader = std::jthread(ReadRest, std::cref(calls), entries, std::ref(listing));
    } catch (const std::system_error&) {
        // No thread to be had: the rest is read here.
        for (bool again = true; again;) {
            TBatch batch;
            again = ReadBatch(calls, entries, batch, error);
            TakeBatch(batch, take);
        }
        return error;
    }
    // Leaving early (`take` throws), the reader is asked to stop and joined: the stream is the
    // caller's again.
    for (;;) {
        std::deque<TBatch> batches;
        bool ended = false;
        {
            std::unique_lock lock(listing.mutex);
            listing.changed.wait(lock, [&] { return !listing.read.empty() || listing.ended; });
            batches.swap(listing.read);
            ended = listing.ended;
            error = listing.error;
        }
        for (const TBatch& batch : batches) {
            TakeBatch(batch, take);
        }
        if (ended) {
            return error;
        }
    }
}
