// The real program, offscreen in a child process, started over a journal folder that holds
// what no run wrote: a FIFO, a link to /dev/zero, a sparse file of 1 GiB, and the journal of a
// card whose FUSE daemon is stopped (SIGSTOP). Each time the window shows at once with «Обзор»
// disabled while the repair goes on; a SIGTERM or the close box meanwhile ends the program,
// also while the repair waits on the card; left alone, the repair ends, «Обзор» comes back and
// the message names the journals set aside, or the folder whose journal waits.
#include "engine/journal_format.h"
#include "window/app_main.h"
#include "window/main_window.h"

#include "exfat_mount.h"
#include "program_child.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The child's messages to the parent, one byte each.
constexpr char kShownWaiting = 'W'; // the window is shown, «Обзор» disabled
constexpr char kShownFree = 'F';    // the window is shown, «Обзор» already enabled
constexpr char kMessage = 'M';      // the repair's message is up, its text in MessageFile
constexpr char kBrowseBack = 'B';   // «Обзор» is enabled again

bool CloseWhenShown = false;
std::string MessageFile;

// Runs in the child as its QApplication is made, before the window exists.
void WatchTheStart() {
    if (ParentPipe < 0)
        return;
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll] {
        static bool shown = false;
        static bool waited = false;
        if (Form1 == nullptr || !Form1->isVisible())
            return;
        if (!shown) {
            shown = true;
            waited = !Form1->SpeedButton1->isEnabled();
            TellParent(waited ? kShownWaiting : kShownFree);
            // With SCREENSHOTS=folder, a picture of the window as the repair goes on.
            if (const QString shots = qEnvironmentVariable("SCREENSHOTS"); !shots.isEmpty()) {
                QTimer::singleShot(100, [shots] {
                    Form1->grab().save(shots + QStringLiteral("/start-during-repair.png"));
                });
            }
            // Once the repair has surely come to the card's folder, which it waits for up to 3 s.
            if (CloseWhenShown)
                QTimer::singleShot(500, [] { Form1->close(); });
        }
        if (waited && Form1->SpeedButton1->isEnabled()) {
            waited = false;
            TellParent(kBrowseBack);
        }
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal->objectName() == QStringLiteral("RecoveryMessage")) {
            poll->stop();
            const auto* text = modal->findChild<QPlainTextEdit*>("RecoveryMessageText");
            std::ofstream(MessageFile) << (text ? text->toPlainText().toStdString() : "");
            TellParent(kMessage);
        }
    });
    poll->start(5);
}
Q_COREAPP_STARTUP_FUNCTION(WatchTheStart)

// The FUSE daemon serving `mountPoint`: the process whose command line names it.
pid_t DaemonOf(const std::string& mountPoint) {
    pid_t found = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "cmdline");
        const std::string line{std::istreambuf_iterator<char>(file), {}};
        if (line.rfind("mount.exfat", 0) == 0 &&
            line.find('\0' + mountPoint + '\0') != std::string::npos)
            found = static_cast<pid_t>(std::stoi(pid));
    }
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

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// What is in the journal folder at the start.
enum TJournal { jnFifo, jnZeroLink, jnSparse, jnStalledCard };
// What the parent does once the window has shown.
enum TThen { thSignal, thCloseBox, thWaitForTheMessage };

struct TStartCase {
    const char* name;
    TJournal journal;
    TThen then;
};

void PrintTo(const TStartCase& row, std::ostream* out) {
    *out << row.name;
}

class StartRecovery : public testing::TestWithParam<TStartCase> {};

// The daemon goes on again whatever the test found, before the card is unmounted.
struct TStoppedDaemon {
    pid_t pid = 0;
    ~TStoppedDaemon() {
        if (pid > 0)
            kill(pid, SIGCONT);
    }
};

TEST_P(StartRecovery, WindowShowsAtOnceAndTheProgramEndsWhenAsked) {
    const TStartCase& row = GetParam();
    const TTestFolder state;
    const TTestFolder config;
    const std::string journals = state.Path() + "/zelumbar";
    fs::create_directory(journals);
    const std::string journal = journals + "/run-9-9-1.journal";
    TExfatMount mount;
    std::unique_ptr<TTestFolder> card;
    TStoppedDaemon stopped;
    const std::string passing = "zelumbar-999999999-1-IMG_0001.JPG";
    switch (row.journal) {
    case jnFifo:
        ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
        break;
    case jnZeroLink:
        fs::create_symlink("/dev/zero", journal);
        break;
    case jnSparse:
        std::ofstream(journal).close();
        fs::resize_file(journal, std::uintmax_t{1} << 30);
        break;
    case jnStalledCard: {
        if (const std::string whyNot = mount.Mount(); !whyNot.empty())
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot;
        card = std::make_unique<TTestFolder>(mount.MountPoint());
        card->Create({passing, "IMG_0002.JPG"});
        struct stat status;
        ASSERT_EQ(stat(card->Path().c_str(), &status), 0);
        TRunJournal written;
        written.folderPath = card->Path();
        written.device = status.st_dev;
        written.inode = status.st_ino;
        written.processId = 999999999;
        written.processStart = 12345;
        written.renames = {{"IMG_0001.JPG", "IMG_0001.jpg", true},
                           {"IMG_0002.JPG", "IMG_0002.jpg", true}};
        std::ofstream(journal, std::ios::binary) << EncodeJournal(written);
        stopped.pid = DaemonOf(mount.MountPoint());
        ASSERT_GT(stopped.pid, 0) << "no exfat-fuse process for " << mount.MountPoint();
        ASSERT_EQ(kill(stopped.pid, SIGSTOP), 0);
        break;
    }
    }
    MessageFile = state.Path() + "/message.txt";
    CloseWhenShown = row.then == thCloseBox;

    const auto started = std::chrono::steady_clock::now();
    TProgramChild program({{"XDG_STATE_HOME", state.Path()}, {"XDG_CONFIG_HOME", config.Path()}});
    ASSERT_TRUE(program.Started());
    const pid_t child = program.Pid();

    // A bound against a hang only; the figure is printed.
    const char shown = program.NextByte(5);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(shown == kShownWaiting || shown == kShownFree) << "no window within 5 s";
    RecordProperty("ms_to_window", static_cast<int>(took.count()));
    std::printf("window shown %lld ms after the start\n", static_cast<long long>(took.count()));
    if (row.journal == jnStalledCard) {
        EXPECT_EQ(shown, kShownWaiting) << "«Обзор» is enabled while the repair waits on the card";
    }

    auto stopAsked = std::chrono::steady_clock::now();
    if (row.then == thCloseBox)
        stopAsked += std::chrono::milliseconds(500);
    if (row.then == thSignal)
        kill(child, SIGTERM);
    if (row.then != thWaitForTheMessage) {
        bool ended = false;
        while (!(ended = MainThreadEnded(child)) &&
               std::chrono::steady_clock::now() - stopAsked < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(ended) << "the program did not end during the repair";
        std::printf("ended %lld ms after the stop\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - stopAsked)
                                               .count()));
        if (stopped.pid > 0)
            kill(stopped.pid, SIGCONT);
        const int status = program.Wait();
        ASSERT_NE(status, -1);
        const int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        // The close box: 0 once the repair ended, else as a stuck run ends.
        EXPECT_EQ(code, row.then == thSignal           ? 143
                        : row.journal == jnStalledCard ? kStuckRunStatus
                                                       : 0);
    } else {
        std::string told;
        for (char byte = 0; (byte = program.NextByte(10)) != 0 && byte != kMessage;)
            told += byte;
        ASSERT_TRUE(fs::exists(MessageFile)) << "no message; the child told " << told;
        if (shown == kShownWaiting) {
            EXPECT_EQ(told, std::string(1, kBrowseBack));
        }
        const std::string message = ReadWhole(MessageFile);
        if (row.journal == jnStalledCard) {
            EXPECT_NE(message.find("Ждёт папку " + card->Path()), std::string::npos) << message;
        } else {
            EXPECT_NE(message.find("не читается"), std::string::npos) << message;
            EXPECT_NE(message.find(journals + "/run-9-9-1.unreadable"), std::string::npos)
                << message;
        }
        kill(child, SIGTERM);
        const int status = program.Wait();
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
    program.ClosePipe();

    if (row.journal == jnStalledCard) {
        // Kept for the next start, which puts the card's folder right once the card answers.
        kill(stopped.pid, SIGCONT);
        EXPECT_TRUE(fs::exists(journal));
    }
}

const TStartCase kCases[] = {
    {"fifo_message", jnFifo, thWaitForTheMessage},
    {"fifo_sigterm", jnFifo, thSignal},
    {"zero_link_message", jnZeroLink, thWaitForTheMessage},
    {"zero_link_sigterm", jnZeroLink, thSignal},
    {"sparse_1GiB_message", jnSparse, thWaitForTheMessage},
    {"stalled_card_message", jnStalledCard, thWaitForTheMessage},
    {"stalled_card_sigterm", jnStalledCard, thSignal},
    {"stalled_card_close_box", jnStalledCard, thCloseBox},
};

INSTANTIATE_TEST_SUITE_P(Journals, StartRecovery, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
