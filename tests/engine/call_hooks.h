// The engine's system calls replaced for one test: any call can be made to fail, and a second
// actor can change the folder right before or right after any call, at the exact moment a race
// with another program would need.
#pragma once

#include <functional>
#include <string>

// The calls of the engine's table, each standing for the system call of its name.
enum TCallKind {
    ckOpenat,
    ckRenameat2,
    ckRenameat,
    ckLinkat,
    ckUnlinkat,
    ckFstatat,
    ckReaddir,
    ckMknodat,
    ckFstat,
    ckFdopendir,
    ckMkdirat,
    ckRead,
    ckWrite,
    ckFsync,
    ckFlock,
    ckSyncfs,
    ckFstatfs
};
constexpr int kCallKinds = 17;
// The system call's name, for messages: "renameat2".
const char* CallName(TCallKind kind);

// One call through the table: which call, the entry it names and, for the calls that move or
// link, the entry it names as target.
struct TSystemCall {
    TCallKind kind;
    std::string name;
    std::string target;
    int flags = 0;
};

class TCallHooks {
public:
    TCallHooks();  // takes the table over
    ~TCallHooks(); // gives the table back as it was
    TCallHooks(const TCallHooks&) = delete;
    TCallHooks& operator=(const TCallHooks&) = delete;

    // Gives an errno to fail the call with instead of making it, or 0 to make it.
    std::function<int(const TSystemCall&)> fail;
    std::function<void(const TSystemCall&)> before;
    // `result` is what the call gave: 0 or -1 (a descriptor for openat, a count of bytes for
    // read and write; for readdir, -1 at the end of the folder or on a failure; for fdopendir,
    // -1 on a failure).
    std::function<void(const TSystemCall&, int result)> after;
};

// A call that gives the file a new name: renameat2, renameat or linkat.
bool IsMove(const TSystemCall& call);

// Puts a new file with `content` at `path` the way an editor saves: written aside, then moved
// over whatever holds the name.
void PutFileOver(const std::string& path, const std::string& content);
