#include "window/app_main.h"

#include "window/error_box.h"
#include "window/main_window.h"
#include "window/open_dialog/dialog_settings.h"
#include "window/qt_translations.h"
#include "window/run/quit_signals.h"
#include "window/start_recovery.h"

#include "engine/run_journal.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <QWidget>

#include <memory>
#include <unistd.h>

void SetUpApplication() {
    // The title is the application name and not a display name: on X11 Qt adds a display name
    // to every window title, and the main window's caption must read as designed.
    QApplication::setApplicationName(QStringLiteral("Зелумбар"));
    QApplication::setApplicationVersion(QStringLiteral(ZELUMBAR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZELUMBAR_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zelumbar.svg")));
    InstallQtTranslations();
}

namespace {

// A run going on stops as by «Остановить» and the window closes once the file being renamed
// has all its steps; true then. Without a run there is nothing to wait for.
bool StopRunAndClose() {
    if (Form1 == nullptr || !Form1->RunGoingOn())
        return false;
    Form1->close();
    return true;
}

// A run that does not end when stopped is blocked in the file system, on a card that does not
// answer, and may never come back: joining it would hang the program. The process ends without
// it. Everything of ours on disk is whole: the dialog's settings once their write has ended,
// the run's journal, written under a passing name and renamed, which the next start finds
// (a cut write of one is removed there), and every file renamed whole or put right from it.
[[noreturn]] void EndWithoutTheRun(int status) {
    // A call the card's driver has already taken keeps its thread, and with it the process and
    // its connection to the display, until the card answers or is pulled: the windows leave the
    // screen now, and the exit status follows once that thread is gone.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    WaitForDialogSettingsWritten();
    _exit(status != 0 ? status : kStuckRunStatus);
}

} // namespace

int AppMain(int& argc, char** argv) {
    // Before Qt starts a thread of its own: every thread holds the quit signals back, so that
    // none is cut in a system call and the loop alone takes them.
    TQuitSignals::HoldBack();
    QApplication application(argc, argv);
    std::unique_ptr<TForm1> window;
    int status = 0;

    RunGuarded([&] {
        SetUpApplication();
        TQuitSignals quitSignals;
        QObject::connect(&quitSignals, &TQuitSignals::Received, [&status](int signalNumber) {
            if (StopRunAndClose()) {
                // As a shell reports a process ended by the signal; the first one counts.
                status = status != 0 ? status : 128 + signalNumber;
                return;
            }
            // No run, or the stopped one is over (its error box still open, say).
            TQuitSignals::EndAsSignalled(status != 0 ? status - 128 : signalNumber);
        });
        // A logout asks first: the run stops, and the session ends the program as it ends
        // every other.
        QObject::connect(&application, &QGuiApplication::commitDataRequest,
                         [](QSessionManager&) { StopRunAndClose(); });
        RunJournalFolder = DefaultJournalFolder();
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        QObject::connect(&Form1->RunProgress(), &TRunProgress::StopStuck,
                         [&status] { EndWithoutTheRun(status); });
        // What an interrupted run left is put right before anything else is renamed, while the
        // window is already there: no run starts until the repair is over.
        auto* recovery = new TStartRecovery(*Form1);
        Form1->show();
        recovery->Start(RunJournalFolder);
        QApplication::exec();
        // The window closed while the repair goes on: it ends before its next journal, or,
        // stuck on a card, is left behind as a stuck run is; its journal stays for a later start.
        if (recovery->Going() && !recovery->StopWithin(TRunProgress::kStopGraceMs))
            EndWithoutTheRun(status);
    });
    // The dialog writes its kept folder off the GUI thread; the program ends after that write.
    WaitForDialogSettingsWritten();

    Form1 = nullptr;
    return status;
}
