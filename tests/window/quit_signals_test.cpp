// The real program, offscreen, ended by a quit signal: mid-run, the file being renamed gets all
// its steps, no later file is touched, and the program ends with 128 + the signal's number;
// outside a run the signal ends it at once. Each case runs the program in a child process on a
// slowed folder without the no-replace flag and hard links, so that every rename takes the
// two steps of a placeholder, or of a passing name on exFAT.
#include "engine/system_calls.h"
#include "window/app_main.h"
#include "window/main_window.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "program_child.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// What the child is to do once the program has started, set before the fork.
QStringList ChosenPaths;
bool StartTheRun = false;

// The child tells the parent by one byte once the run (or the window) is going.
void Tell() {
    TellParent(1);
}

// Runs in the child as its QApplication is made: chooses the files, starts the lower-case
// run, and tells the parent once a few files are done.
void DriveTheWindow() {
    if (ParentPipe < 0)
        return;
    QTimer::singleShot(0, [] {
        if (!StartTheRun) {
            Tell();
            return;
        }
        Form1->OpenDialog1->Interact = [] { return std::optional(ChosenPaths); };
        Form1->SpeedButton1Click();
        Form1->SpeedButton7Click();
        auto* poll = new QTimer(Form1);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (Form1->RunGoingOn()) {
                poll->stop();
                QTimer::singleShot(150, [] { Tell(); });
            }
        });
        poll->start(5);
    });
}
Q_COREAPP_STARTUP_FUNCTION(DriveTheWindow)

struct TSignalCase {
    const char* name;
    int signalNumber;
    bool midRun;
    bool onExfat;
};

void PrintTo(const TSignalCase& row, std::ostream* out) {
    *out << row.name;
}

class QuitSignals : public testing::TestWithParam<TSignalCase> {};

TEST_P(QuitSignals, EndTheProgramAsTheShellExpects) {
    const TSignalCase& row = GetParam();
    TExfatMount mount;
    if (row.onExfat) {
        const std::string whyNot = mount.Mount();
        if (!whyNot.empty())
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    }
    TTestFolder folder(row.onExfat ? mount.MountPoint() : "");
    constexpr int kFiles = 1500;
    std::vector<std::string> names;
    ChosenPaths.clear();
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.JPG", i);
        names.push_back(name);
        ChosenPaths << QString::fromStdString(folder.PathOf(name));
    }
    folder.Create(names);
    StartTheRun = row.midRun;

    const TTestFolder state;
    // A folder without the flag and hard links, on which each call takes a while; the run's
    // journal, and the start's recovery, away from the user's own state folder.
    TProgramChild program({{"XDG_STATE_HOME", state.Path()}}, [] {
        static TCallHooks hooks;
        hooks.fail = [](const TSystemCall& call) {
            if (call.kind == ckRenameat || call.kind == ckMknodat)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return call.kind == ckRenameat2 ? EINVAL : call.kind == ckLinkat ? EPERM : 0;
        };
    });
    ASSERT_TRUE(program.Started());
    const pid_t child = program.Pid();
    const bool told = program.NextByte(-1) != 0;
    program.ClosePipe();
    EXPECT_TRUE(told) << "the program ended before it was ready";
    kill(child, row.signalNumber);
    const int status = program.Wait();
    ASSERT_NE(status, -1);

    if (!row.midRun) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), row.signalNumber);
        EXPECT_EQ(folder.Listing(), ExpectedListing(names, {}));
        return;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + row.signalNumber);
    // The files renamed are the first ones of the selection: each of them whole, every later
    // one untouched, nothing under a passing name or a placeholder.
    const auto listing = folder.Listing();
    int renamed = 0;
    while (renamed < kFiles) {
        std::string lower = names[static_cast<std::size_t>(renamed)];
        lower.replace(lower.size() - 3, 3, "jpg");
        if (listing.count(lower) == 0)
            break;
        ++renamed;
    }
    EXPECT_GT(renamed, 0);
    EXPECT_LT(renamed, kFiles);
    std::map<std::string, std::string> expected;
    for (int i = 0; i < kFiles; ++i) {
        std::string name = names[static_cast<std::size_t>(i)];
        if (i < renamed)
            name.replace(name.size() - 3, 3, "jpg");
        expected[name] = TTestFolder::ContentFor(names[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(listing, expected);
}

const TSignalCase kCases[] = {
    {"SIGTERM_mid_run", SIGTERM, true, false},
    {"SIGINT_mid_run", SIGINT, true, false},
    {"SIGHUP_mid_run", SIGHUP, true, false},
    {"SIGTERM_mid_run_on_exFAT", SIGTERM, true, true},
    {"SIGINT_mid_run_on_exFAT", SIGINT, true, true},
    {"SIGTERM_without_a_run", SIGTERM, false, false},
    {"SIGINT_without_a_run", SIGINT, false, false},
};

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignals, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
