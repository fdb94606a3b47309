/*
 * Turns a test's plan into the fate of each system call. The constructor ties the hook to Enter,
 * and the setters only store what Enter looks up at every call, so a plan acts on later calls
 * alone. Enter counts the call, lets the actor in, picks an error and logs the line.
 */
#include "call_interposer.h"

#include <cerrno>
#include <fcntl.h>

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

TCallInterposer::TCallInterposer() {
    hooks_.fail = [this](const TSystemCall& systemCall) { return Enter(systemCall); };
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

int TCallInterposer::Enter(const TSystemCall& systemCall) {
    const TCallKind kind = systemCall.kind;
    // A file made by openat or mknodat is the name it creates; any other opened path is the one
    // it reads.
    const bool creates =
        kind == ckMknodat || (kind == ckOpenat && (systemCall.flags & O_CREAT) != 0);
    // The count goes up first, so numbers start at 1 and a condition that asks Count already sees
    // this call included.
    const TCall call{kind, ++counts_[kind], creates ? "" : systemCall.name,
                     creates ? systemCall.name : systemCall.target};
    std::string line = CallName(kind);
    line += "#" + std::to_string(call.number);
    if (kind != ckReaddir) {
        line += "(" + call.name + (call.target.empty() ? "" : " -> " + call.target) + ")";
    }
    // The flag is never cleared: once an actor has run, a later Before has no effect.
    if (!actorRan_ && when_ && when_(call)) {
        actorRan_ = true;
        line += " [second actor]";
        actor_(call);
    }
    int error = 0;
    // The first match wins: the numbered failure, then the constant one, then the forced way. With
    // number 3 and onwards, calls 1 and 2 skip this branch and 3, 4 and so on take it; number 0
    // means no such failure.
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
