// The real program, offscreen in a child process, on an exFAT card whose FUSE daemon stops
// (SIGSTOP) mid-run: the progress dialog says that the medium does not answer and stays after a
// stop; a stop, the window's close box or a quit signal then ends the program although the run
// never comes back, with the status of the signal, or 1 for the stop and the close box. The
// journal is left, and once the card answers again the next start's recovery leaves every file
// under its old or its new name. A card that answers again without a stop: the run goes on and
// ends whole.
#include "engine/run_recovery.h"
#include "engine/system_calls.h"
#include "handles/file_descriptor.h"
#include "window/app_main.h"
#include "window/main_window.h"

#include "call_hooks.h"
#include "exfat_mount.h"
#include "program_child.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// How the run is stopped once the dialog tells of the stall, or not: the card answers again.
enum TStop { stSignal, stStopButton, stCloseBox, stCardAnswers };

// What the child is to do, set before the fork.
QStringList ChosenPaths;
TStop HowToStop = stSignal;

// The child's messages to the parent, one byte each.
constexpr char kRunGoing = 'R';     // a few files are done: stop the card now
constexpr char kStalledShown = 'S'; // the dialog says the medium does not answer
constexpr char kDialogShown = 'V';  // after the stop, every 100 ms: the dialog is still up
constexpr char kDialogGone = 'H';   // after the stop: the dialog has gone, the window still up
constexpr char kStallOver = 'C';    // the card answers again: the dialog no longer says it does not

QProgressDialog* ProgressDialog() {
    return Form1 ? Form1->RunProgress().Dialog() : nullptr;
}

// The dialog goes on counting without the words of the stall; the program then ends as «Выход»
// after the finish page would end it.
void WatchTheStallEnd() {
    auto* watch = new QTimer(Form1);
    QObject::connect(watch, &QTimer::timeout, [watch] {
        QProgressDialog* dialog = ProgressDialog();
        if (dialog && dialog->isVisible() && !dialog->labelText().contains("Носитель")) {
            watch->stop();
            TellParent(kStallOver);
        }
    });
    watch->start(20);
    QObject::connect(Form1, &TForm1::RunEnded, [] { QCoreApplication::exit(0); });
}

void Stop() {
    if (HowToStop == stCardAnswers) {
        WatchTheStallEnd();
        return;
    }
    if (HowToStop == stStopButton) {
        ProgressDialog()->findChild<QPushButton*>(QStringLiteral("StopButton"))->click();
    } else if (HowToStop == stCloseBox) {
        Form1->close();
    }
    // A signal comes from the parent.
    const auto look = [] {
        // Not once the program takes all its windows off the screen, as it ends.
        if (!Form1->isVisible())
            return;
        QProgressDialog* dialog = ProgressDialog();
        TellParent(dialog && dialog->isVisible() ? kDialogShown : kDialogGone);
    };
    // At once too: a dialog hidden and shown again a moment later would still leave the window
    // beneath in view meanwhile.
    look();
    auto* watch = new QTimer(Form1);
    QObject::connect(watch, &QTimer::timeout, look);
    watch->start(100);
}

// Runs in the child as its QApplication is made: the lower-case run over the chosen files,
// then the messages above as the run and its dialog go.
void DriveTheWindow() {
    if (ParentPipe < 0)
        return;
    QTimer::singleShot(0, [] {
        Form1->OpenDialog1->Interact = [] { return std::optional(ChosenPaths); };
        Form1->SpeedButton1Click();
        Form1->SpeedButton7Click();
        auto* poll = new QTimer(Form1);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            static bool toldGoing = false;
            if (!toldGoing && Form1->RunGoingOn() && Form1->RunProgress().Dialog()) {
                toldGoing = true;
                TellParent(kRunGoing);
            }
            QProgressDialog* dialog = ProgressDialog();
            if (dialog && dialog->isVisible() &&
                dialog->labelText().contains("Носитель не отвечает…")) {
                poll->stop();
                TellParent(kStalledShown);
                Stop();
            }
        });
        poll->start(20);
    });
}
Q_COREAPP_STARTUP_FUNCTION(DriveTheWindow)

// The FUSE daemon serving `mountPoint`: the process whose command line names it.
pid_t DaemonOf(const std::string& mountPoint) {
    DIR* processes = opendir("/proc");
    pid_t found = 0;
    while (const dirent* entry = processes ? readdir(processes) : nullptr) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file("/proc/" + pid + "/cmdline");
        const std::string line{std::istreambuf_iterator<char>(file), {}};
        if (line.rfind("mount.exfat", 0) == 0 &&
            line.find('\0' + mountPoint + '\0') != std::string::npos)
            found = static_cast<pid_t>(std::stoi(pid));
    }
    if (processes)
        closedir(processes);
    return found;
}

// The child's main thread has ended: the child is a zombie, its other threads may still be in
// the kernel.
bool MainThreadEnded(pid_t child) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    const std::size_t afterName = line.rfind(") ");
    return afterName == std::string::npos || line.compare(afterName + 2, 1, "Z") == 0;
}

// The daemon goes on again whatever the test found, before the card is unmounted.
struct TStoppedDaemon {
    pid_t pid;
    ~TStoppedDaemon() { kill(pid, SIGCONT); }
};

struct TStallCase {
    const char* name;
    TStop stop;
    int signalNumber;
    int status;
};

void PrintTo(const TStallCase& row, std::ostream* out) {
    *out << row.name;
}

class StalledCard : public testing::TestWithParam<TStallCase> {};

TEST_P(StalledCard, EndsAsAskedOrGoesOn) {
    const TStallCase& row = GetParam();
    TExfatMount mount;
    if (const std::string whyNot = mount.Mount(); !whyNot.empty())
        GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
    const pid_t daemon = DaemonOf(mount.MountPoint());
    ASSERT_GT(daemon, 0) << "no exfat-fuse process for " << mount.MountPoint();
    TTestFolder folder(mount.MountPoint());
    constexpr int kFiles = 400;
    std::vector<std::string> names;
    ChosenPaths.clear();
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
        names.push_back(name);
        ChosenPaths << QString::fromStdString(folder.PathOf(name));
    }
    folder.Create(names);
    HowToStop = row.stop;

    const TTestFolder state;
    // Slow enough that the card is stopped mid-run.
    TProgramChild program({{"XDG_STATE_HOME", state.Path()}}, [] {
        static TCallHooks hooks;
        hooks.fail = [](const TSystemCall& call) {
            if (call.kind == ckRenameat)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return call.kind == ckRenameat2 ? EINVAL : call.kind == ckLinkat ? EPERM : 0;
        };
    });
    ASSERT_TRUE(program.Started());
    const pid_t child = program.Pid();

    ASSERT_EQ(program.NextByte(20), kRunGoing) << "the run did not start";
    ASSERT_EQ(kill(daemon, SIGSTOP), 0);
    const TStoppedDaemon stopped{daemon};
    ASSERT_EQ(program.NextByte(10), kStalledShown) << "the dialog did not tell of the stall";
    if (row.stop == stCardAnswers) {
        kill(daemon, SIGCONT);
        EXPECT_EQ(program.NextByte(10), kStallOver);
        const int status = program.Wait();
        ASSERT_NE(status, -1);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::vector<std::string> lower;
        for (std::string name : names)
            lower.push_back(name.replace(name.size() - 3, 3, "jpg"));
        std::map<std::string, std::string> renames;
        for (std::size_t i = 0; i < names.size(); ++i)
            renames[names[i]] = lower[i];
        EXPECT_EQ(folder.Listing(), ExpectedListing(names, renames));
        return;
    }
    const auto stopAsked = std::chrono::steady_clock::now();
    if (row.signalNumber != 0)
        kill(child, row.signalNumber);
    // Up to the end of the child's main thread: the dialog stays while the run is not over. A
    // bound against a hang only: the program is to end within 2 s. A call that the daemon had
    // already taken keeps the worker in the kernel, and the status, until the daemon goes on.
    std::string afterStop;
    bool ended = false;
    while (!(ended = MainThreadEnded(child)) &&
           std::chrono::steady_clock::now() - stopAsked < std::chrono::seconds(10)) {
        if (const char byte = program.NextByte(0)) {
            afterStop += byte;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    program.ClosePipe();
    ASSERT_TRUE(ended) << "the program did not end with the card stalled";
    EXPECT_EQ(afterStop.find(kDialogGone), std::string::npos) << afterStop;
    EXPECT_NE(afterStop.find(kDialogShown), std::string::npos) << afterStop;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - stopAsked);
    RecordProperty("ms_to_exit", static_cast<int>(took.count()));
    std::printf("ended %lld ms after the stop\n", static_cast<long long>(took.count()));
    kill(daemon, SIGCONT);
    const int status = program.Wait();
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), row.status);

    // The journal stays for the next start, which, with the card answering again, leaves each
    // file under one of its two names and nothing else.
    const std::string journalFolder = state.Path() + "/zelumbar";
    std::size_t journals = 0;
    for (const auto& entry : std::filesystem::directory_iterator(journalFolder))
        journals += entry.path().extension() == ".journal" ? 1 : 0;
    EXPECT_EQ(journals, 1u);
    // Through the daemon, after whatever it still had to do of the ended run.
    const TFileDescriptor card(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(card.Valid());
    fsync(card.Get());
    const TRecovery recovery = RecoverInterruptedRuns(journalFolder);
    for (const TFolderRepair& repaired : recovery.folders)
        EXPECT_TRUE(repaired.notPutRight.empty());
    std::map<std::string, std::string> byContent;
    for (const auto& [name, content] : folder.Listing())
        byContent[content] = name;
    ASSERT_EQ(byContent.size(), names.size());
    ASSERT_EQ(folder.Listing().size(), names.size());
    for (const std::string& name : names) {
        std::string lower = name;
        lower.replace(lower.size() - 3, 3, "jpg");
        const std::string& now = byContent[TTestFolder::ContentFor(name)];
        EXPECT_TRUE(now == name || now == lower) << name << " is now " << now;
    }
}

const TStallCase kCases[] = {
    {"SIGTERM", stSignal, SIGTERM, 143},
    {"SIGINT", stSignal, SIGINT, 130},
    {"stop_button", stStopButton, 0, kStuckRunStatus},
    {"close_box", stCloseBox, 0, kStuckRunStatus},
    {"card_answers_again", stCardAnswers, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Stops, StalledCard, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
