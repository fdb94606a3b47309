// The real program started in a child process for a test, offscreen, with a pipe back: the
// child tells the test how far it has come by bytes written with TellParent, the test reads
// them with NextByte. Whatever fails in the test, the child does not outlive it.
#pragma once

#include "handles/file_descriptor.h"
#include "window/app_main.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The pipe's end in the child; -1 in the test itself.
inline int ParentPipe = -1;

inline void TellParent(char byte) {
    [[maybe_unused]] const ssize_t written = write(ParentPipe, &byte, 1);
}

class TProgramChild {
public:
    // Forks; the child sets `environment`, calls `prepare`, and runs the program to its end.
    explicit TProgramChild(const std::vector<std::pair<const char*, std::string>>& environment,
                           const std::function<void()>& prepare = {}) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            ParentPipe = ends[1];
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            for (const auto& [name, value] : environment)
                setenv(name, value.c_str(), 1);
            if (prepare)
                prepare();
            int argc = 1;
            char program[] = "zelumbar";
            char* argv[] = {program, nullptr};
            _exit(AppMain(argc, argv));
        }
        close(ends[1]);
        fromChild_ = TFileDescriptor(ends[0]);
    }
    ~TProgramChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TProgramChild(const TProgramChild&) = delete;
    TProgramChild& operator=(const TProgramChild&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The next byte from the child, or 0 at its end or after `seconds` (never, if negative).
    char NextByte(int seconds) const {
        pollfd wait{fromChild_.Get(), POLLIN, 0};
        char byte = 0;
        if (poll(&wait, 1, seconds < 0 ? -1 : seconds * 1000) == 1 &&
            read(fromChild_.Get(), &byte, 1) == 1)
            return byte;
        return 0;
    }

    void ClosePipe() { fromChild_ = TFileDescriptor(); }

    // Waits for the child's end; its status, or -1 where it cannot be waited for.
    int Wait() {
        int status = 0;
        if (pid_ <= 0 || reaped_ || waitpid(pid_, &status, 0) != pid_)
            return -1;
        reaped_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    TFileDescriptor fromChild_;
    bool reaped_ = false;
};
