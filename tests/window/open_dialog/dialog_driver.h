// Drives the real open dialog in the tests as a user would: keys go to the widget with the
// focus, clicks to the widgets by their object names, and every warning box is answered and
// kept. One header for the dialog's test programs; everything in it is inline.
#pragma once

#include "window/open_dialog/dialog_settings.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/open_dialog.h"
#include "window/open_dialog/open_dialog_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "tests/window/modal_watch.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Writes a file whose name is given as raw bytes; its content names it, so each is distinct.
inline void WriteFile(const std::string& folder, const std::string& name) {
    std::ofstream(folder + "/" + name) << "content of " << name;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// What a use of the dialog gave.
struct TOutcome {
    bool confirmed = false;
    QStringList files;
    std::vector<std::string> encoded;
    QStringList warnings; // texts of the warning boxes shown meanwhile
};

// Answers every warning box with OK, keeping its text.
class TWarningWatch {
public:
    explicit TWarningWatch(QStringList& texts) {
        QObject::connect(&timer_, &QTimer::timeout, [&texts] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
            }
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

inline QWidget* Child(QWidget* dialog, const char* name) {
    return dialog->findChild<QWidget*>(QString::fromLatin1(name));
}

inline QString FileNameText(QWidget* dialog) {
    return static_cast<QLineEdit*>(Child(dialog, "fileNameBox"))->text();
}

// Keys go where the user's keys go: to the widget with the focus. A letter beyond ASCII comes
// as a key event with its text, as a keyboard layout gives it.
inline QWidget* Focus() {
    // After a warning box the dialog takes the focus back a moment later.
    if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000))
        qWarning("no widget has the keyboard focus");
    return QApplication::focusWidget();
}

inline void Keys(const QString& text) {
    for (const QChar letter : text) {
        QWidget* focus = Focus();
        if (letter.unicode() < 128) {
            QTest::keyClick(focus, letter.toLatin1());
            continue;
        }
        for (QTest::KeyAction action : {QTest::Press, QTest::Release})
            QTest::sendKeyEvent(action, focus, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    }
}
// Until the dialog has read its folder and looked up the names typed, or has closed.
inline bool WaitShown(TOpenDialogWindow* dialog) {
    return QTest::qWaitFor([dialog] { return !dialog->isVisible() || !dialog->IsBusy(); }, 20000);
}

// A key, and then what the dialog does about it, as a user waits to see it.
inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = Focus();
    if (!focus)
        focus = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<TOpenDialogWindow*>(focus->window());
    QTest::keyClick(focus, key, modifiers);
    if (dialog && key != Qt::Key_Escape)
        WaitShown(dialog);
}

// The dialog's configuration, as another start of the program finds it.
inline std::unique_ptr<QSettings> KeptSettings() {
    WaitForDialogSettingsWritten();
    return std::make_unique<QSettings>(QStringLiteral("zelumbar"), QStringLiteral("open-dialog"));
}

inline void ForgetKeptSettings() {
    auto settings = KeptSettings();
    settings->clear();
    settings->sync();
}

// Opens the real dialog in `folder` and lets `act` drive it once its list is shown; it starts
// at `folder` as it does without a kept folder, unless `keepSettings`.
inline TOutcome UseDialog(const QString& folder, const std::function<void(TOpenDialogWindow*)>& act,
                          bool keepSettings = false) {
    if (!keepSettings)
        ForgetKeptSettings();
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    TOutcome outcome;
    TWarningWatch warnings(outcome.warnings);
    TOpenDialog dialog(nullptr);
    WhenModalShows([&](QWidget* modal) {
        auto* window = qobject_cast<TOpenDialogWindow*>(modal);
        if (!window || !QTest::qWaitForWindowActive(window) || !WaitShown(window)) {
            modal->close();
            return;
        }
        act(window);
        // A dialog still open when `act` is done (a failed check, a choice refused) is
        // cancelled, so that the test ends.
        WaitShown(window);
        if (window->isVisible())
            window->reject();
    });
    outcome.confirmed = dialog.Execute();
    outcome.files = dialog.Files;
    outcome.encoded = dialog.EncodedFiles();
    QDir::setCurrent(before);
    return outcome;
}

// The list's row of the entry shown as `name`, or -1.
inline int RowOf(TOpenDialogWindow* dialog, const QString& name) {
    auto* model =
        static_cast<TFolderModel*>(static_cast<TFileListView*>(Child(dialog, "fileList"))->model());
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->EntryAt(row).ShownName() == name)
            return row;
    }
    return -1;
}

inline void ClickRow(TOpenDialogWindow* dialog, const QString& name,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    auto* list = static_cast<TFileListView*>(Child(dialog, "fileList"));
    const QModelIndex index = list->model()->index(RowOf(dialog, name), 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualRect(index).center());
}

inline int RowCount(TOpenDialogWindow* dialog) {
    return static_cast<TFileListView*>(Child(dialog, "fileList"))->model()->rowCount();
}

inline QHeaderView* Header(TOpenDialogWindow* dialog) {
    return static_cast<TFileListView*>(Child(dialog, "fileList"))->header();
}

inline void ClickHeader(TOpenDialogWindow* dialog, int column) {
    QHeaderView* header = Header(dialog);
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

// The shown names of the list's rows, top to bottom.
inline QStringList ShownRows(TOpenDialogWindow* dialog) {
    auto* model =
        static_cast<TFolderModel*>(static_cast<TFileListView*>(Child(dialog, "fileList"))->model());
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->EntryAt(row).ShownName();
    return names;
}

// Runs a dialog test program: its own configuration and home folder, so that what the dialog
// keeps and the places it finds are the test's, and Qt's Russian texts as the program has them.
template <typename TTest> int RunDialogTests(int argc, char** argv) {
    QTemporaryDir config, home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication application(argc, argv);
    QTranslator russian;
    if (russian.load(QStringLiteral("qtbase_ru"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&russian);
    TTest test;
    return QTest::qExec(&test, argc, argv);
}
