#include "engine/durable_renames.h"

#include "engine/file_system_kind.h"
#include "engine/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>

std::int64_t FileSystemKindOf(int folder) {
    struct statfs status {};
    return SystemCalls.fstatfs(folder, &status) == 0 ? static_cast<std::int64_t>(status.f_type) : 0;
}

TDurableWay DurableWayOfKind(std::int64_t fsType) {
    return FolderSyncWritesRenamesWhole(fsType) ? dwFolderSync : dwCardSync;
}

TDurableWay DurableWayOf(int folder) {
    return DurableWayOfKind(FileSystemKindOf(folder));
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
