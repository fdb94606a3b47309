#include "call_interposer.h"

#include "engine/system_calls.h"

#include <cerrno>
#include <cstdarg>

TCallInterposer* TCallInterposer::Current = nullptr;

namespace {

const TSystemCalls kRealCalls;

int FakeOpenat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const bool creates = (flags & O_CREAT) != 0;
    if (const int error =
            TCallInterposer::Current->Enter(ckOpenat, creates ? "" : path, creates ? path : "")) {
        errno = error;
        return -1;
    }
    return kRealCalls.openat(folder, path, flags, mode);
}

int FakeRenameat2(int fromFolder, const char* from, int toFolder, const char* to,
                  unsigned int flags) {
    if (const int error = TCallInterposer::Current->Enter(ckRenameat2, from, to)) {
        errno = error;
        return -1;
    }
    return kRealCalls.renameat2(fromFolder, from, toFolder, to, flags);
}

int FakeRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (const int error = TCallInterposer::Current->Enter(ckRenameat, from, to)) {
        errno = error;
        return -1;
    }
    return kRealCalls.renameat(fromFolder, from, toFolder, to);
}

int FakeLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (const int error = TCallInterposer::Current->Enter(ckLinkat, from, to)) {
        errno = error;
        return -1;
    }
    return kRealCalls.linkat(fromFolder, from, toFolder, to, flags);
}

int FakeUnlinkat(int folder, const char* name, int flags) {
    if (const int error = TCallInterposer::Current->Enter(ckUnlinkat, name, "")) {
        errno = error;
        return -1;
    }
    return kRealCalls.unlinkat(folder, name, flags);
}

int FakeFstatat(int folder, const char* name, struct stat* status, int flags) {
    if (const int error = TCallInterposer::Current->Enter(ckFstatat, name, "")) {
        errno = error;
        return -1;
    }
    return kRealCalls.fstatat(folder, name, status, flags);
}

dirent* FakeReaddir(DIR* entries) {
    if (const int error = TCallInterposer::Current->Enter(ckReaddir, "", "")) {
        errno = error;
        return nullptr;
    }
    return kRealCalls.readdir(entries);
}

} // namespace

std::string ErrorName(int error) {
    switch (error) {
    case EIO:
        return "EIO";
    case ENOSPC:
        return "ENOSPC";
    case EXDEV:
        return "EXDEV";
    case EPERM:
        return "EPERM";
    case EINVAL:
        return "EINVAL";
    default:
        return "errno " + std::to_string(error);
    }
}

const char* CallName(TCallKind kind) {
    static const char* const names[kCallKinds] = {"openat",   "renameat2", "renameat", "linkat",
                                                  "unlinkat", "fstatat",   "readdir"};
    return names[kind];
}

TCallInterposer::TCallInterposer() {
    Current = this;
    SystemCalls.openat = FakeOpenat;
    SystemCalls.renameat2 = FakeRenameat2;
    SystemCalls.renameat = FakeRenameat;
    SystemCalls.linkat = FakeLinkat;
    SystemCalls.unlinkat = FakeUnlinkat;
    SystemCalls.fstatat = FakeFstatat;
    SystemCalls.readdir = FakeReaddir;
}

TCallInterposer::~TCallInterposer() {
    SystemCalls = kRealCalls;
    Current = nullptr;
}

void TCallInterposer::FailAt(TCallKind kind, int number, int error, bool onwards) {
    failKind_ = kind;
    failNumber_ = number;
    failError_ = error;
    failOnwards_ = onwards;
}

void TCallInterposer::Before(std::function<bool(const TCall&)> when,
                             std::function<void(const TCall&)> actor) {
    when_ = std::move(when);
    actor_ = std::move(actor);
}

int TCallInterposer::Enter(TCallKind kind, const char* name, const char* target) {
    const TCall call{kind, ++counts_[kind], name, target};
    std::string line = CallName(kind);
    line += "#" + std::to_string(call.number);
    if (kind != ckReaddir) {
        line += "(" + call.name + (call.target.empty() ? "" : " -> " + call.target) + ")";
    }
    if (!actorRan_ && when_ && when_(call)) {
        actorRan_ = true;
        line += " [second actor]";
        actor_(call);
    }
    int error = 0;
    if (kind == failKind_ && failNumber_ > 0 &&
        (call.number == failNumber_ || (failOnwards_ && call.number > failNumber_))) {
        error = failError_;
    } else if (kind == alwaysFailKind_ && alwaysFailError_ != 0) {
        error = alwaysFailError_;
    } else if (kind == ckRenameat2 && way_ != TRenameFolder::nwRenameFlag) {
        error = EINVAL;
    } else if (kind == ckLinkat && way_ == TRenameFolder::nwCheckThenRename) {
        error = EPERM;
    }
    if (error != 0) {
        line += " fails: ";
        line += ErrorName(error);
    }
    // Only what the folder read gives matters, not each entry.
    if (kind != ckReaddir || error != 0 || log_.empty() || log_.back().rfind("readdir", 0) != 0) {
        log_.push_back(std::move(line));
    }
    return error;
}
