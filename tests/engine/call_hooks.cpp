/*
 * Puts a wrapper in each entry of the SystemCalls table it replaces, so that a test's hooks see
 * the engine's calls and can fail them. A wrapper packs its arguments into a TSystemCall and hands
 * it to Through with a lambda that makes the saved call. Through runs before, fail, the real call
 * and after, in that order. The wrappers capture nothing, so they reach the hooks through Active
 * and the real calls through Saved, which the constructor sets and every wrapper shares.
 */
#include "call_hooks.h"

#include "engine/system_calls.h"

#include <cerrno>
#include <cstdarg>
#include <fstream>
#include <stdexcept>

namespace {

TCallHooks* Active = nullptr;
TSystemCalls Saved;

// Makes the call `real` unless the hooks fail it, with the actor before and after.
template <typename TReal> auto Through(const TSystemCall& call, TReal real) -> decltype(real()) {
    // Not checked for null: the wrappers are in the table only while Active is set.
    TCallHooks& hooks = *Active;
    if (hooks.before) {
        hooks.before(call);
    }
    // Asked after `before`, so the second actor's change stands even when the call is then failed.
    const int failure = hooks.fail ? hooks.fail(call) : 0;
    if (failure != 0) {
        // Fails as a system call does, with -1 and errno; `after` is not run, since no call was
        // made.
        errno = failure;
        return -1;
    }
    const auto result = real();
    // Kept because `after` may make calls of its own: if a rename fails with EEXIST and the hook
    // then creates a file, the caller must still read EEXIST.
    const int error = errno;
    if (hooks.after) {
        hooks.after(call, static_cast<int>(result));
    }
    errno = error;
    return result;
}

// A lambda cannot take the variable arguments of openat.
int OpenThrough(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    // The mode is read only with O_CREAT, since reading an argument the caller did not pass is
    // undefined.
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    return Through({ckOpenat, path, "", flags},
                   [&] { return Saved.openat(folder, path, flags, mode); });
}

} // namespace

const char* CallName(TCallKind kind) {
    // Indexed by TCallKind, so the order must be that of the enum: ckRenameat2 is 1 and gives
    // "renameat2".
    static const char* const names[kCallKinds] = {
        "openat",  "renameat2", "renameat", "linkat",    "unlinkat", "fstatat",
        "readdir", "mknodat",   "fstat",    "fdopendir", "mkdirat",  "read",
        "write",   "fsync",     "flock",    "syncfs",    "fstatfs"};
    return names[kind];
}

bool IsMove(const TSystemCall& call) {
    return call.kind == ckRenameat2 || call.kind == ckRenameat || call.kind == ckLinkat;
}

TCallHooks::TCallHooks() {
    // A second object would save the wrappers as the real calls, and OpenThrough would then call
    // itself without end.
    if (Active != nullptr) {
        throw std::logic_error("one TCallHooks at a time");
    }
    Active = this;
    Saved = SystemCalls;
    SystemCalls.openat = OpenThrough;
    SystemCalls.renameat2 = [](int fromFolder, const char* from, int toFolder, const char* to,
                               unsigned int flags) {
        return Through({ckRenameat2, from, to, static_cast<int>(flags)},
                       [&] { return Saved.renameat2(fromFolder, from, toFolder, to, flags); });
    };
    SystemCalls.renameat = [](int fromFolder, const char* from, int toFolder, const char* to) {
        return Through({ckRenameat, from, to},
                       [&] { return Saved.renameat(fromFolder, from, toFolder, to); });
    };
    SystemCalls.linkat = [](int fromFolder, const char* from, int toFolder, const char* to,
                            int flags) {
        return Through({ckLinkat, from, to, flags},
                       [&] { return Saved.linkat(fromFolder, from, toFolder, to, flags); });
    };
    SystemCalls.unlinkat = [](int folder, const char* name, int flags) {
        return Through({ckUnlinkat, name, "", flags},
                       [&] { return Saved.unlinkat(folder, name, flags); });
    };
    SystemCalls.fstatat = [](int folder, const char* name, struct stat* status, int flags) {
        return Through({ckFstatat, name, "", flags},
                       [&] { return Saved.fstatat(folder, name, status, flags); });
    };
    SystemCalls.mknodat = [](int folder, const char* name, mode_t mode, dev_t device) {
        // The mode travels in `flags`, as it does for mkdirat.
        return Through({ckMknodat, name, "", static_cast<int>(mode)},
                       [&] { return Saved.mknodat(folder, name, mode, device); });
    };
    SystemCalls.readdir = [](DIR* entries) -> dirent* {
        dirent* entry = nullptr;
        // Through deals in 0 and -1, so the pointer leaves by reference; it stays null when a hook
        // fails the call.
        const int result = Through({ckReaddir, "", ""}, [&] {
            entry = Saved.readdir(entries);
            return entry != nullptr ? 0 : -1;
        });
        return result == 0 ? entry : nullptr;
    };
    SystemCalls.fstat = [](int descriptor, struct stat* status) {
        return Through({ckFstat, "", ""}, [&] { return Saved.fstat(descriptor, status); });
    };
    SystemCalls.fdopendir = [](int folder) -> DIR* {
        DIR* entries = nullptr;
        const int result = Through({ckFdopendir, "", ""}, [&] {
            entries = Saved.fdopendir(folder);
            return entries != nullptr ? 0 : -1;
        });
        // When a hook fails the call, the real fdopendir never ran and `folder` still belongs to
        // the caller.
        return result == 0 ? entries : nullptr;
    };
    SystemCalls.mkdirat = [](int folder, const char* name, mode_t mode) {
        return Through({ckMkdirat, name, "", static_cast<int>(mode)},
                       [&] { return Saved.mkdirat(folder, name, mode); });
    };
    SystemCalls.read = [](int descriptor, void* buffer, size_t size) {
        return Through({ckRead, "", ""}, [&] { return Saved.read(descriptor, buffer, size); });
    };
    SystemCalls.write = [](int descriptor, const void* buffer, size_t size) {
        return Through({ckWrite, "", ""}, [&] { return Saved.write(descriptor, buffer, size); });
    };
    SystemCalls.fsync = [](int descriptor) {
        return Through({ckFsync, "", ""}, [&] { return Saved.fsync(descriptor); });
    };
    SystemCalls.flock = [](int descriptor, int operation) {
        return Through({ckFlock, "", "", operation},
                       [&] { return Saved.flock(descriptor, operation); });
    };
    SystemCalls.syncfs = [](int descriptor) {
        return Through({ckSyncfs, "", ""}, [&] { return Saved.syncfs(descriptor); });
    };
    SystemCalls.fstatfs = [](int descriptor, struct statfs* status) {
        return Through({ckFstatfs, "", ""}, [&] { return Saved.fstatfs(descriptor, status); });
    };
}

TCallHooks::~TCallHooks() {
    // The table goes back first, so no wrapper is left in it once Active is null.
    SystemCalls = Saved;
    Active = nullptr;
}

// Works past the SystemCalls table, so a hook can call it without setting off the hooks again.
void PutFileOver(const std::string& path, const std::string& content) {
    const std::string aside = path + ".saving";
    {
        // The block closes the stream, which writes out its buffer before the file gets its final
        // name.
        std::ofstream file(aside, std::ios::binary);
        file << content;
    }
    if (std::rename(aside.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot put a file at " + path);
    }
}
