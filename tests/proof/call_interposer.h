// Stands between the engine and the file system for one test, on the engine tests' call hooks:
// counts and logs each call, forces the no-replace fallbacks, makes a chosen call fail, and
// lets a second actor change the folder just before a chosen call.
#pragma once

#include "call_hooks.h"

#include "engine/rename_in_place.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

std::string ErrorName(int error);

// One call as the engine makes it: `name` is the path it works on (the source of a rename or
// link), `target` the name it creates; both empty where the call has none.
struct TCall {
    TCallKind kind;
    int number; // of this kind, from 1
    std::string name;
    std::string target;
};

class TCallInterposer {
public:
    TCallInterposer(); // counts and passes every call on, until it goes
    TCallInterposer(const TCallInterposer&) = delete;
    TCallInterposer& operator=(const TCallInterposer&) = delete;

    // Answers as a file system that knows no RENAME_NOREPLACE (EINVAL) and, for the last way,
    // no hard links either (EPERM): the engine lowers its way as it would there.
    void ForceWay(TRenameFolder::TNoReplaceWay way) { way_ = way; }
    // Call `number` of `kind` fails with `error` without being made; with `onwards`, every
    // later call of that kind fails too, as on a folder that has become full.
    void FailAt(TCallKind kind, int number, int error, bool onwards = false);
    // Besides: every call of `kind` fails with `error`, as on a disk going bad.
    void AlwaysFail(TCallKind kind, int error) {
        alwaysFailKind_ = kind;
        alwaysFailError_ = error;
    }
    // `actor` runs just before the first call for which `when` is true; it may touch the
    // folder with the plain system calls, which do not pass through here.
    void Before(std::function<bool(const TCall&)> when, std::function<void(const TCall&)> actor);

    int Count(TCallKind kind) const { return counts_[kind]; }
    const std::vector<std::string>& Log() const { return log_; }

private:
    // Logs, counts, lets the actor in; gives the errno to fail with, or 0 to make the call.
    int Enter(const TSystemCall& systemCall);

    TCallHooks hooks_;
    TRenameFolder::TNoReplaceWay way_ = TRenameFolder::nwRenameFlag;
    std::array<int, kCallKinds> counts_{};
    TCallKind failKind_ = ckOpenat;
    int failNumber_ = 0;
    int failError_ = 0;
    bool failOnwards_ = false;
    TCallKind alwaysFailKind_ = ckOpenat;
    int alwaysFailError_ = 0;
    std::function<bool(const TCall&)> when_;
    std::function<void(const TCall&)> actor_;
    bool actorRan_ = false;
    std::vector<std::string> log_;
};
