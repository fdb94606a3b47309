/*
 * Runs openat on a detached thread and passes the result back through a state that both sides own
 * by shared_ptr. The mutex guards folder, error and done: the helper fills in the first two, sets
 * done and notifies, while the caller waits for done or for the end of its time.
 */
#include "engine/folder_within_time.h"

#include "engine/system_calls.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct TOpening {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    TFileDescriptor folder; // closed with the state when the caller did not wait for it
    int error = 0;
};

} // namespace

TFileDescriptor OpenFolderWithin(const std::string& path, double seconds, int& error) {
    auto opening = std::make_shared<TOpening>();
    try {
        // Captured by value, as the thread may outlive this call and the caller's string.
        std::thread([opening, path] {
            TFileDescriptor folder(
                SystemCalls.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            // Saved before the lock is taken, since a later call may overwrite errno.
            const int openError = folder.Valid() ? 0 : errno;
            const std::lock_guard lock(opening->mutex);
            opening->folder = std::move(folder);
            opening->error = openError;
            opening->done = true;
            opening->answered.notify_all();
        }).detach();
    } catch (const std::system_error& failure) {
        error = failure.code().value(); // no thread to be had: not now
        return TFileDescriptor();
    }
    std::unique_lock lock(opening->mutex);
    // The predicate catches an answer that came before the wait began, and sends a spurious
    // wake-up back to waiting.
    if (!opening->answered.wait_for(lock, std::chrono::duration<double>(seconds),
                                    [&] { return opening->done; })) {
        error = ETIMEDOUT;
        return TFileDescriptor();
    }
    error = opening->error;
    return std::move(opening->folder);
}
