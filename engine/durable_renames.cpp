#include "engine/durable_renames.h"

#include "engine/file_system_kind.h"
#include "engine/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>

TDurableWay DurableWayOf(int folder) {
    struct statfs status {};
    if (SystemCalls.fstatfs(folder, &status) != 0) {
        return dwCardSync;
    }
    return FolderSyncWritesRenamesWhole(static_cast<std::int64_t>(status.f_type)) ? dwFolderSync
                                                                                  : dwCardSync;
}

int MakeRenamesDurable(int folder, TDurableWay way) {
    if (way == dwFolderSync) {
        if (SystemCalls.fsync(folder) == 0) {
            return 0;
        }
        // A folder that cannot be synced by itself: its whole file system, then.
        if (errno != EINVAL && errno != EROFS && errno != EBADF) {
            return errno;
        }
    }
    return SystemCalls.syncfs(folder) == 0 ? 0 : errno;
}

std::int64_t CardSyncInterval() {
    constexpr std::int64_t kMost = 5'000'000'000;
    std::ifstream setting("/proc/sys/vm/dirty_expire_centisecs");
    std::int64_t centiseconds = 0;
    if (!(setting >> centiseconds) || centiseconds <= 0) {
        return kMost;
    }
    // A third of the kernel's delay leaves room for a sync that itself takes a while.
    return std::clamp<std::int64_t>(centiseconds * 10'000'000 / 3, 100'000'000, kMost);
}

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
