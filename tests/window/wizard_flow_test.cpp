// The wizard flow in Form1, driven by clicks inside the message loop with the file dialog
// replaced: the pages and texts of each road, the option toggles, the runs over real files in a
// temporary folder, the error box of a bad start number, and the end of the program.
#include "engine/rename_batch.h"
#include "engine/run_report.h"
#include "engine/system_calls.h"
#include "window/app_main.h"
#include "window/main_window.h"
#include "window/run/refusal_texts.h"
#include "window/wizard_flow.h"

#include "exfat_mount.h"
#include "screen_shot.h"

#include <QAccessible>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace {

using TListing = std::map<std::string, std::string>;

const QString kChoosePrompt = QStringLiteral("Выберите файлы для переименования:");
const QString kNothingChosen = QStringLiteral("Не выбран ни один файл!");
const QString kNamePrompt = QStringLiteral("Новое имя файла без расширения:");
const QString kExtensionPrompt = QStringLiteral("Новое расширение файла:");
const QString kEnterData = QStringLiteral("Введите данные!");
const QString kSetStart = QStringLiteral("Задать начальный номер");
const QString kUnsetStart = QStringLiteral("Не задавать нач.номер");

// One road of the state table: the user's steps from the start and what holds afterwards.
struct TRoad {
    const char* name = "";
    QStringList steps;
    bool ends = false;  // the program has ended
    QString page;       // the page in view, unless it ended
    QStringList labels; // Label1, Label2
    TRenameMode mode = rmNone;
    struct {
        bool twoDigit = false;
        bool fromZero = false;
        bool useStartNumber = false;
    } flags;
    struct {
        bool checkBox1 = false;
        bool nacnum1 = false;
    } shown;             // in view on Panel2
    QString box;         // the error box's text, if one came
    QStringList renamed; // the chosen files' names afterwards; empty: nothing renamed
    int total = 3;       // the finish page's number, if the run ran: the files renamed
};

// Exit codes of the message loop that tell how a road ended.
constexpr int kStillRunning = 77;
constexpr int kHung = 78;

std::string ContentOf(const std::string& name) {
    return "content of " + name;
}

void WriteFile(const std::filesystem::path& folder, const std::string& name,
               const std::string& content) {
    std::ofstream(folder / name) << content;
}

// Every entry of a folder with its content, names as raw bytes.
TListing Listing(const QString& folder) {
    TListing listing;
    for (const auto& entry :
         std::filesystem::directory_iterator(QFile::encodeName(folder).data())) {
        std::ifstream in(entry.path());
        listing[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return listing;
}

QByteArray Show(const TListing& listing) {
    QByteArray text;
    for (const auto& [name, content] : listing)
        text += "[" + QByteArray::fromStdString(name) + "] ";
    return text;
}

// Key presses carrying each character, Cyrillic ones too, as the keyboard sends them.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// A folder on which every rename takes a while, as on a slow file system.
int SlowRenameat2(int fromFolder, const char* from, int toFolder, const char* to,
                  unsigned int flags) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

// A memory card pulled before the run: its folder cannot be opened any more.
int PulledCardOpenat(int, const char*, int, ...) {
    errno = ENOTCONN;
    return -1;
}

// A memory card pulled after the second rename of the run.
std::atomic<int> RenamesBeforePull{0};
int PulledMidRunRenameat2(int fromFolder, const char* from, int toFolder, const char* to,
                          unsigned int flags) {
    if (RenamesBeforePull.fetch_sub(1) <= 0) {
        errno = ENOTCONN;
        return -1;
    }
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

// Counts the paint events a widget gets.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The page as the user sees it, in a format that compares pixel by pixel.
QImage Grab(QWidget* page) {
    return page->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<std::string> NumberedNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(QString("f%1.txt").arg(i, 5, 10, QChar('0')).toStdString());
    return names;
}

// Closes every message box that comes up, as the user would with its OK button, and keeps
// what it said; the same for the list of refused files, which it also copies as a user would.
class TBoxCatcher : public QObject {
public:
    QStringList texts;
    QStringList titles;
    QList<QMessageBox::Icon> icons;
    QList<QWidget*> parents;

    // The list of refused files: its heading, its text, and what a select-all and a copy in
    // the text put on the clipboard.
    struct TList {
        QString title;
        QString heading;
        QString text;
        QString copied;
        bool readOnly = false;
        bool scrolls = false;
        bool allInView = false;
        QWidget* parent = nullptr;
        QScreen* screen = nullptr;
        QRect frame;
        int room = 0;   // the width that the text's lines have in view
        int widest = 0; // the longest line, by the font's metrics
    };
    QList<TList> lists;

    TBoxCatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                titles << box->windowTitle();
                icons << box->icon();
                parents << box->parentWidget();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            } else if (modal->objectName() == "RefusalList") {
                TakeList(modal);
            }
        });
        timer_.start(10);
    }

private:
    void TakeList(QWidget* dialog) {
        auto* text = dialog->findChild<QPlainTextEdit*>("RefusalListText");
        auto* heading = dialog->findChild<QLabel*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!text || !heading || !buttons)
            return;
        QApplication::clipboard()->clear();
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        int widest = 0;
        for (const QString& line : text->toPlainText().split('\n'))
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line));
        const int room = text->viewport()->width() - 2 * int(text->document()->documentMargin());
        lists << TList{dialog->windowTitle(),
                       heading->text(),
                       text->toPlainText(),
                       QApplication::clipboard()->text(),
                       text->isReadOnly(),
                       text->verticalScrollBar()->maximum() > 0,
                       text->viewport()->height() >=
                           text->fontMetrics().lineSpacing() * int(text->blockCount()),
                       dialog->parentWidget(),
                       dialog->screen(),
                       dialog->frameGeometry(),
                       room,
                       widest};
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    QTimer timer_;
};

} // namespace

Q_DECLARE_METATYPE(TRoad)

class WizardFlowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QTemporaryDir> decoy_;
    TListing decoyFiles_;
    std::vector<std::string> names_;
    QString startDir_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TBoxCatcher> boxes_;
    std::optional<QStringList> answer_;
    // Mounted when a case first needs it; empty when mounted, else why it could not be.
    std::unique_ptr<TExfatMount> exfat_;
    std::string exfatWhyNot_;
    QStringList failures_;

    // A fresh folder holding one file of each name, each with its own content; the dialog
    // returns them in this order.
    void MakeFiles(const std::vector<std::string>& names, const QString& parent = {}) {
        folder_ = parent.isEmpty() ? std::make_unique<QTemporaryDir>()
                                   : std::make_unique<QTemporaryDir>(parent + "/files-XXXXXX");
        QVERIFY(folder_->isValid());
        names_ = names;
        for (const std::string& name : names)
            WriteFile(QFile::encodeName(folder_->path()).toStdString(), name, ContentOf(name));
    }

    QStringList ChosenPaths() const {
        QStringList paths;
        for (const std::string& name : names_)
            paths << QDir(folder_->path()).filePath(QFile::decodeName(name.c_str()));
        return paths;
    }

    // The chosen files, file i now named renamed[i].
    TListing Renamed(const QStringList& renamed) const {
        TListing listing;
        for (std::size_t i = 0; i < names_.size(); ++i)
            listing[QFile::encodeName(renamed[qsizetype(i)]).toStdString()] = ContentOf(names_[i]);
        return listing;
    }

    TListing Unchanged() const {
        TListing listing;
        for (const std::string& name : names_)
            listing[name] = ContentOf(name);
        return listing;
    }

    QWidget* Control(const QString& name) const { return form_->findChild<QWidget*>(name); }

    bool Fail(const QString& step, const QString& why) {
        failures_ << step + ": " + why;
        return false;
    }

    // One user action. "browse" confirms the dialog with the chosen files, "cancel" cancels it;
    // "type:T" and "start:T" type T into MaskEdit1 and Nacnum1, "paste:T" pastes T into MaskEdit1;
    // "space:C" and "double:C" press the space bar on C or double-click it; "close" closes the
    // window; any other step is a mouse click on the control of that name, which waits for a run it
    // starts to end, unless written "nowait:C". "wait:MS" lets the loop run that long;
    // "remove:NAME" deletes a chosen file behind the program's back, "rmdir" their folder; "stop"
    // waits for the progress dialog, presses «Остановить» and waits for the run to end.
    bool Step(const QString& step) {
        const QString kind = step.section(':', 0, 0);
        const QString argument = step.section(':', 1);
        if (kind == "browse" || kind == "cancel") {
            answer_ = kind == "browse" ? std::optional(ChosenPaths()) : std::nullopt;
            return Step("SpeedButton1");
        }
        if (kind == "close")
            return form_->close();
        if (kind == "wait") {
            QTest::qWait(argument.toInt());
            return true;
        }
        if (kind == "remove") {
            return QFile::remove(QDir(folder_->path()).filePath(argument)) ||
                   Fail(step, "no such file");
        }
        if (kind == "rmdir")
            return QDir(folder_->path()).removeRecursively() || Fail(step, "folder stays");
        if (kind == "stop")
            return StopRun(step);
        if (kind == "type" || kind == "start" || kind == "paste") {
            QLineEdit* edit = kind == "start" ? form_->Nacnum1 : form_->MaskEdit1;
            if (!edit->isVisible())
                return Fail(step, "the box is not in view");
            edit->clear();
            // No key types a control character; a paste brings it in.
            if (kind == "paste") {
                edit->insert(argument);
            } else {
                TypeText(edit, argument);
            }
            return true;
        }
        const QString name = argument.isEmpty() ? kind : argument;
        QWidget* control = Control(name);
        if (!control || !control->isVisible())
            return Fail(step, "the control is not in view");
        if (kind == "space") {
            QTest::keyClick(control, Qt::Key_Space);
        } else if (kind == "double") {
            // What the system delivers for a double click.
            const QPoint centre = control->rect().center();
            QTest::mousePress(control, Qt::LeftButton, {}, centre);
            QTest::mouseRelease(control, Qt::LeftButton, {}, centre);
            QTest::mouseDClick(control, Qt::LeftButton, {}, centre);
            QTest::mouseRelease(control, Qt::LeftButton, {}, centre);
        } else {
            QTest::mouseClick(control, Qt::LeftButton);
        }
        return kind == "nowait" || WaitForRun(step);
    }

    bool StopRun(const QString& step) {
        if (!QTest::qWaitFor(
                [this] {
                    return form_->RunProgress().Dialog() &&
                           form_->RunProgress().Dialog()->isVisible();
                },
                10000))
            return Fail(step, "no progress dialog");
        auto* stop = form_->RunProgress().Dialog()->findChild<QPushButton*>("StopButton");
        if (!stop)
            return Fail(step, "no stop button");
        QTest::mouseClick(stop, Qt::LeftButton);
        return WaitForRun(step);
    }

    // A click that starts a run returns at once; the road goes on once the run has ended.
    bool WaitForRun(const QString& step) {
        if (!form_->RunGoingOn())
            return true;
        QEventLoop loop;
        connect(form_.get(), &TForm1::RunEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return !form_->RunGoingOn() || Fail(step, "the run did not end");
    }

    // Runs the steps one after another inside the program's message loop and tells whether the
    // loop then ended (0) or went on (kStillRunning).
    int RunRoad(const QStringList& steps) {
        QObject guard;
        const bool endsProgram =
            !steps.isEmpty() && (steps.last() == "close" || steps.last() == "SpeedButton3");
        QTimer::singleShot(0, &guard, [&] {
            for (const QString& step : steps) {
                if (!Step(step))
                    break;
            }
            if (!endsProgram)
                QTimer::singleShot(0, &guard, [] { QCoreApplication::exit(kStillRunning); });
        });
        QTimer::singleShot(30000, &guard, [] { QCoreApplication::exit(kHung); }); // hang only
        return QApplication::exec();
    }

    QString PageInView() const {
        QStringList shown;
        for (QWidget* page : {form_->Panel1, form_->Panel2, form_->Panel3, form_->Panel4}) {
            if (page->isVisible())
                shown << page->objectName();
        }
        return shown.join(',');
    }

private slots:
    void initTestCase() { SetUpApplication(); }

    void cleanupTestCase() {
        folder_.reset();
        exfat_.reset();
    }

    void init() {
        ResetWizardValues();
        ProcessedTotal = 0;
        failures_.clear();
        answer_.reset();
        MakeFiles({"b.JPG", "c", "a.txt"});

        // The current directory holds files of the same names, which no run may touch.
        startDir_ = QDir::currentPath();
        decoy_ = std::make_unique<QTemporaryDir>();
        QVERIFY(decoy_->isValid());
        for (const std::string& name : names_)
            WriteFile(QFile::encodeName(decoy_->path()).toStdString(), name, "decoy " + name);
        decoyFiles_ = Listing(decoy_->path());
        QVERIFY(QDir::setCurrent(decoy_->path()));

        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->OpenDialog1->Interact = [this] { return answer_; };
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        boxes_ = std::make_unique<TBoxCatcher>();
    }

    void cleanup() {
        SystemCalls = TSystemCalls();
        boxes_.reset();
        const QString current = QDir::currentPath();
        QDir::setCurrent(startDir_);
        QCOMPARE(current, QDir(decoy_->path()).canonicalPath());
        QCOMPARE(Show(Listing(decoy_->path())), Show(decoyFiles_));
        QCOMPARE(Listing(decoy_->path()), decoyFiles_);
        Form1 = nullptr;
        form_.reset();
    }

    // Every transition from the program's start, one road per row. The dialog returns b.JPG, c,
    // a.txt in this order; "renamed" gives their names afterwards in that order.
    void stateTable_data() {
        QTest::addColumn<TRoad>("road");
        const QStringList start = {kChoosePrompt, kNamePrompt};
        const QStringList cancelled = {kNothingChosen, kNamePrompt};
        const QStringList extension = {kChoosePrompt, kExtensionPrompt};
        const QStringList enterData = {kChoosePrompt, kEnterData};
// Each row names only the fields that differ from the defaults; GCC 12 warns about the
// others even in designated initializers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
        const TRoad roads[] = {
            {.name = "1 start", .steps = {}, .page = "Panel1", .labels = start, .mode = rmNone},
            {.name = "2 browse confirmed",
             .steps = {"browse"},
             .page = "Panel4",
             .labels = start,
             .mode = rmNone},
            {.name = "3 browse cancelled",
             .steps = {"cancel"},
             .page = "Panel1",
             .labels = cancelled,
             .mode = rmNone},
            {.name = "3 cancelled twice",
             .steps = {"cancel", "cancel"},
             .page = "Panel1",
             .labels = cancelled,
             .mode = rmNone},
            {.name = "4 change name",
             .steps = {"browse", "SpeedButton4"},
             .page = "Panel2",
             .labels = start,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true}},
            {.name = "5 change extension",
             .steps = {"browse", "SpeedButton5"},
             .page = "Panel2",
             .labels = extension,
             .mode = rmChangeExtension},
            {.name = "6 upper case, MaskEdit1 empty",
             .steps = {"browse", "SpeedButton6"},
             .page = "Panel3",
             .labels = start,
             .mode = rmNone,
             .renamed = {"b.JPG", "c", "a.TXT"},
             .total = 2},
            {.name = "7 lower case, MaskEdit1 empty",
             .steps = {"browse", "SpeedButton7"},
             .page = "Panel3",
             .labels = start,
             .mode = rmNone,
             .renamed = {"b.jpg", "c", "a.txt"},
             .total = 2},
            {.name = "8 toggles, change name",
             .steps = {"browse", "SpeedButton4", "CheckBox1", "CheckBox2", "Selfnum1"},
             .page = "Panel2",
             .labels = start,
             .mode = rmChangeName,
             .flags = {.twoDigit = true, .fromZero = true, .useStartNumber = true},
             .shown = {.checkBox1 = true, .nacnum1 = true}},
            {.name = "8 toggles, change extension",
             .steps = {"browse", "SpeedButton5", "CheckBox2", "Selfnum1"},
             .page = "Panel2",
             .labels = extension,
             .mode = rmChangeExtension,
             .flags = {.fromZero = true, .useStartNumber = true},
             .shown = {.nacnum1 = true}},
            {.name = "9 empty text, change name",
             .steps = {"browse", "SpeedButton4", "SpeedButton2"},
             .page = "Panel2",
             .labels = enterData,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true}},
            {.name = "9 empty text, change extension",
             .steps = {"browse", "SpeedButton5", "SpeedButton2"},
             .page = "Panel2",
             .labels = enterData,
             .mode = rmChangeExtension},
            {.name = "9 empty text is refused before the start number is read",
             .steps = {"browse", "SpeedButton4", "Selfnum1", "start:12a", "SpeedButton2"},
             .page = "Panel2",
             .labels = enterData,
             .mode = rmChangeName,
             .flags = {.useStartNumber = true},
             .shown = {.checkBox1 = true, .nacnum1 = true}},
            {.name = "10 start number does not convert",
             .steps = {"browse", "SpeedButton4", "type:X", "Selfnum1", "start:12a", "SpeedButton2"},
             .page = "Panel2",
             .labels = start,
             .mode = rmChangeName,
             .flags = {.useStartNumber = true},
             .shown = {.checkBox1 = true, .nacnum1 = true},
             .box = "'12a' is not a valid integer value."},
            {.name = "11 change name",
             .steps = {"browse", "SpeedButton4", "type:X", "SpeedButton2"},
             .page = "Panel3",
             .labels = start,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true},
             .renamed = {"X1.JPG", "X2", "X3.txt"}},
            {.name = "11 Cyrillic base name",
             .steps = {"browse", "SpeedButton4", "type:Фото", "SpeedButton2"},
             .page = "Panel3",
             .labels = start,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true},
             .renamed = {"Фото1.JPG", "Фото2", "Фото3.txt"}},
            {.name = "11 from zero",
             .steps = {"browse", "SpeedButton4", "type:X", "CheckBox2", "SpeedButton2"},
             .page = "Panel3",
             .labels = start,
             .mode = rmChangeName,
             .flags = {.fromZero = true},
             .shown = {.checkBox1 = true},
             .renamed = {"X0.JPG", "X1", "X2.txt"}},
            {.name = "11 two digits and start number 9, which turns FromZero on",
             .steps = {"browse", "SpeedButton4", "type:X", "CheckBox1", "Selfnum1", "start:9",
                       "SpeedButton2"},
             .page = "Panel3",
             .labels = start,
             .mode = rmChangeName,
             .flags = {.twoDigit = true, .fromZero = true, .useStartNumber = true},
             .shown = {.checkBox1 = true, .nacnum1 = true},
             .renamed = {"X09.JPG", "X10", "X11.txt"}},
            {.name = "11 start number switched off again is not read",
             .steps = {"browse", "SpeedButton4", "type:X", "Selfnum1", "start:12a", "Selfnum1",
                       "SpeedButton2"},
             .page = "Panel3",
             .labels = start,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true},
             .renamed = {"X1.JPG", "X2", "X3.txt"}},
            {.name = "11 a single blank starts the run",
             .steps = {"browse", "SpeedButton4", "type: ", "SpeedButton2"},
             .page = "Panel3",
             .labels = start,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true},
             .renamed = {" 1.JPG", " 2", " 3.txt"}},
            {.name = "12 change extension",
             .steps = {"browse", "SpeedButton5", "type:md", "SpeedButton2"},
             .page = "Panel3",
             .labels = extension,
             .mode = rmChangeExtension,
             .renamed = {"b.md", "c", "a.md"},
             .total = 2},
            {.name = "12 the numbering options change nothing",
             .steps = {"browse", "SpeedButton5", "type:md", "CheckBox2", "Selfnum1", "start:12a",
                       "SpeedButton2"},
             .page = "Panel3",
             .labels = extension,
             .mode = rmChangeExtension,
             .flags = {.fromZero = true, .useStartNumber = true},
             .shown = {.nacnum1 = true},
             .renamed = {"b.md", "c", "a.md"},
             .total = 2},
            // The new names end with a dot and a blank, which are not kept.
            {.name = "12 a single blank starts the run",
             .steps = {"browse", "SpeedButton5", "type: ", "SpeedButton2"},
             .page = "Panel3",
             .labels = extension,
             .mode = rmChangeExtension,
             .renamed = {"b", "c", "a"},
             .total = 2},
            {.name = "13 exit",
             .steps = {"browse", "SpeedButton7", "SpeedButton3"},
             .ends = true,
             .labels = start,
             .mode = rmNone,
             .renamed = {"b.jpg", "c", "a.txt"}},
            {.name = "14 closed on Panel1",
             .steps = {"close"},
             .ends = true,
             .labels = start,
             .mode = rmNone},
            {.name = "14 closed on Panel4",
             .steps = {"browse", "close"},
             .ends = true,
             .labels = start,
             .mode = rmNone},
            {.name = "14 closed on Panel2",
             .steps = {"browse", "SpeedButton4", "type:X", "close"},
             .ends = true,
             .labels = start,
             .mode = rmChangeName,
             .shown = {.checkBox1 = true}},
            {.name = "14 closed on Panel3",
             .steps = {"browse", "SpeedButton6", "close"},
             .ends = true,
             .labels = start,
             .mode = rmNone,
             .renamed = {"b.JPG", "c", "a.TXT"}},
        };
#pragma GCC diagnostic pop
        for (const TRoad& road : roads)
            QTest::newRow(road.name) << road;
    }

    void stateTable() {
        QFETCH(TRoad, road);

        QCOMPARE(RunRoad(road.steps), road.ends ? 0 : kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));

        const bool ran = !road.renamed.isEmpty();
        const TListing expected = ran ? Renamed(road.renamed) : Unchanged();
        const TListing actual = Listing(folder_->path());
        QCOMPARE(Show(actual), Show(expected));
        QCOMPARE(actual, expected);
        QCOMPARE(ProcessedTotal, ran ? 3 : 0);
        QCOMPARE(boxes_->texts, road.box.isEmpty() ? QStringList{} : QStringList{road.box});

        QCOMPARE(SelectionCount, road.steps.contains("browse") ? 3 : 0);
        QCOMPARE(RenameMode, road.mode);
        QCOMPARE(NumberingOptions.TwoDigit, road.flags.twoDigit);
        QCOMPARE(NumberingOptions.FromZero, road.flags.fromZero);
        QCOMPARE(NumberingOptions.UseStartNumber, road.flags.useStartNumber);
        if (road.ends)
            return;
        QCOMPARE(PageInView(), road.page);
        QCOMPARE(form_->Label1->text(), road.labels[0]);
        QCOMPARE(form_->Label2->text(), road.labels[1]);
        QCOMPARE(form_->Label4->text(), QStringLiteral("Что вы хотите сделать:"));
        if (road.page == "Panel2") {
            QCOMPARE(form_->CheckBox1->isVisible(), road.shown.checkBox1);
            QCOMPARE(form_->Nacnum1->isVisible(), road.shown.nacnum1);
            QCOMPARE(form_->Selfnum1->text(), road.shown.nacnum1 ? kUnsetStart : kSetStart);
            QVERIFY(form_->CheckBox2->isVisible());
            QVERIFY(form_->Selfnum1->isVisible());
        }
        QCOMPARE(form_->Label3->text(), ran ? QStringLiteral("Завершено!") : "Label3");
        QCOMPARE(form_->Label6->text(), ran ? QString::number(road.total) : "Label6");
    }

    // A cancel keeps Panel1 with its message; the next confirmed choice, here of one file,
    // leads on as any other.
    void cancelThenSuccess() {
        QCOMPARE(RunRoad({"cancel"}), kStillRunning);
        QCOMPARE(PageInView(), "Panel1");
        QCOMPARE(form_->Label1->text(), kNothingChosen);
        QCOMPARE(form_->OpenDialog1->Files, QStringList{});

        MakeFiles({"Single.TXT"});
        QCOMPARE(RunRoad({"browse"}), kStillRunning);
        QCOMPARE(PageInView(), "Panel4");
        QCOMPARE(SelectionCount, 1);
        QCOMPARE(RunRoad({"SpeedButton7"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(Listing(folder_->path()), Renamed({"Single.txt"}));
        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label6->text(), "1");
    }

    // Click events of each toggle: the flag follows their number, and the run shows it.
    void clickCounts_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QStringList>("renamed");
        const QStringList plain = {"X1.JPG", "X2", "X3.txt"};
        // clang-format off
        QTest::newRow("CheckBox1 twice") << QStringList{"CheckBox1", "CheckBox1"} << false << plain;
        QTest::newRow("CheckBox1 three times") << QStringList{"CheckBox1", "CheckBox1", "CheckBox1"}
            << true << QStringList{"X01.JPG", "X02", "X03.txt"};
        QTest::newRow("CheckBox1 space bar twice")
            << QStringList{"space:CheckBox1", "space:CheckBox1"} << false << plain;
        QTest::newRow("CheckBox1 space bar and mouse, three")
            << QStringList{"space:CheckBox1", "CheckBox1", "space:CheckBox1"}
            << true << QStringList{"X01.JPG", "X02", "X03.txt"};
        QTest::newRow("CheckBox2 twice") << QStringList{"CheckBox2", "CheckBox2"} << false << plain;
        QTest::newRow("CheckBox2 three times") << QStringList{"CheckBox2", "CheckBox2", "CheckBox2"}
            << true << QStringList{"X0.JPG", "X1", "X2.txt"};
        QTest::newRow("CheckBox2 space bar three times")
            << QStringList{"space:CheckBox2", "space:CheckBox2", "space:CheckBox2"}
            << true << QStringList{"X0.JPG", "X1", "X2.txt"};
        // The start number is typed after the first click and stays through the others.
        QTest::newRow("Selfnum1 twice") << QStringList{"Selfnum1", "start:7", "Selfnum1"}
            << false << plain;
        QTest::newRow("Selfnum1 three times")
            << QStringList{"Selfnum1", "start:7", "Selfnum1", "Selfnum1"}
            << true << QStringList{"X7.JPG", "X8", "X9.txt"};
        QTest::newRow("Selfnum1 double click leaves it off")
            << QStringList{"Selfnum1", "start:7", "Selfnum1", "double:Selfnum1"} << false << plain;
        QTest::newRow("Selfnum1 double click leaves it on")
            << QStringList{"Selfnum1", "start:7", "double:Selfnum1"}
            << true << QStringList{"X7.JPG", "X8", "X9.txt"};
        // clang-format on
    }

    void clickCounts() {
        QFETCH(QStringList, clicks);
        QFETCH(bool, flag);
        QFETCH(QStringList, renamed);
        const QString control = clicks.last().section(':', -1);

        QCOMPARE(RunRoad(QStringList{"browse", "SpeedButton4", "type:X"} + clicks), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        if (control == "CheckBox1") {
            QCOMPARE(NumberingOptions.TwoDigit, flag);
            QCOMPARE(form_->CheckBox1->isChecked(), flag);
        } else if (control == "CheckBox2") {
            QCOMPARE(NumberingOptions.FromZero, flag);
            QCOMPARE(form_->CheckBox2->isChecked(), flag);
        } else {
            QCOMPARE(NumberingOptions.UseStartNumber, flag);
            QCOMPARE(form_->Nacnum1->isVisible(), flag);
            QCOMPARE(form_->Selfnum1->text(), flag ? kUnsetStart : kSetStart);
            QCOMPARE(form_->Nacnum1->text(), "7");
        }

        QCOMPARE(RunRoad({"SpeedButton2"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(boxes_->texts, QStringList{});
        QCOMPARE(Listing(folder_->path()), Renamed(renamed));
    }

    // Only the files renamed count, neither a refused one nor one without a dot, which the
    // extension run leaves alone; the number is plain decimal text.
    void finishPage_data() {
        QTest::addColumn<int>("extraFiles");
        QTest::addColumn<QString>("total");
        QTest::newRow("a refused and a skipped file") << 0 << "1";
        QTest::newRow("four digits, no grouping") << 1231 << "1232";
    }

    void finishPage() {
        QFETCH(int, extraFiles);
        QFETCH(QString, total);
        std::vector<std::string> names = {"a.txt", "b.txt", "c"};
        for (int i = 0; i < extraFiles; ++i)
            names.push_back("f" + std::to_string(i) + ".txt");
        MakeFiles(names);
        // Not chosen: takes the new name of a.txt.
        const std::string blocker = QFile::encodeName(folder_->path()).toStdString();
        WriteFile(blocker, "a.md", "in the way");

        QCOMPARE(RunRoad({"browse", "SpeedButton5", "type:md", "SpeedButton2"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));

        QStringList renamed = {"a.txt", "b.md", "c"};
        for (int i = 0; i < extraFiles; ++i)
            renamed << QString("f%1.md").arg(i);
        TListing expected = Renamed(renamed);
        expected["a.md"] = "in the way";
        QCOMPARE(Listing(folder_->path()), expected);

        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label3->text(), QStringLiteral("Завершено!"));
        QCOMPARE(form_->Label5->text(), QStringLiteral("Всего переименовано:"));
        QCOMPARE(form_->Label6->text(), total);
        QCOMPARE(form_->SpeedButton3->text(), QStringLiteral("Выход"));
        QVERIFY(form_->SpeedButton3->isVisible());
    }

    // The finish page after each kind of run: beside «Всего переименовано:» the files that
    // bear their new names, read back from the disk; the refusal line with the files visited.
    void finishPages_data() {
        QTest::addColumn<int>("files");         // f00.txt, f01.txt, ...
        QTest::addColumn<QStringList>("taken"); // files not chosen
        QTest::addColumn<QString>("hook");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("renamed");
        QTest::addColumn<QString>("line"); // empty: no refusal line; %v the files visited
        QTest::addColumn<bool>("stopped");
        const QStringList changeName = {"browse", "SpeedButton4", "type:x", "SpeedButton2"};
        QStringList taken22;
        for (int i = 1; i <= 22; ++i)
            taken22 << QString("X%1.TXT").arg(i);
        // clang-format off
        QTest::newRow("all renamed") << 3 << QStringList{} << "" << changeName << 3 << "" << false;
        QTest::newRow("some taken, in another letter case")
            << 30 << taken22 << "" << changeName << 8 << "Не переименованы: 22 из 30" << false;
        QTest::newRow("all refused")
            << 3 << QStringList{"x1.txt", "X2.txt", "x3.TXT"} << "" << changeName << 0
            << "Не переименованы: 3 из 3" << false;
        QTest::newRow("a stopped run")
            << 300 << QStringList{} << "slow"
            << QStringList{"browse", "SpeedButton4", "type:x", "nowait:SpeedButton2", "stop"}
            << -1 << "" << true;
        QTest::newRow("a stopped run with refusals")
            << 300 << QStringList{"x1.txt", "X2.TXT"} << "slow"
            << QStringList{"browse", "SpeedButton4", "type:x", "nowait:SpeedButton2", "stop"}
            << -1 << "Не переименованы: 2 из %v" << true;
        QTest::newRow("a card pulled before the run")
            << 4 << QStringList{} << "pulled" << changeName << 0 << "Не переименованы: 4 из 4" << false;
        QTest::newRow("a card pulled after two files")
            << 4 << QStringList{} << "pulled after 2" << changeName << 2
            << "Не переименованы: 2 из 4" << false;
        QTest::newRow("the folder removed")
            << 3 << QStringList{} << ""
            << QStringList{"browse", "rmdir", "SpeedButton4", "type:x", "SpeedButton2"} << 0
            << "Не переименованы: 3 из 3" << false;
        // clang-format on
    }

    void finishPages() {
        QFETCH(int, files);
        QFETCH(QStringList, taken);
        QFETCH(QString, hook);
        QFETCH(QStringList, steps);
        QFETCH(int, renamed);
        QFETCH(QString, line);
        QFETCH(bool, stopped);
        std::vector<std::string> names;
        for (int i = 0; i < files; ++i)
            names.push_back(QString("f%1.txt").arg(i, 2, 10, QChar('0')).toStdString());
        MakeFiles(names);
        for (const QString& name : taken) {
            WriteFile(QFile::encodeName(folder_->path()).toStdString(), name.toStdString(),
                      "in the way");
        }
        if (hook == "slow")
            SystemCalls.renameat2 = SlowRenameat2;
        if (hook == "pulled")
            SystemCalls.openat = PulledCardOpenat;
        if (hook == "pulled after 2") {
            RenamesBeforePull = 2;
            SystemCalls.renameat2 = PulledMidRunRenameat2;
        }

        QCOMPARE(RunRoad(steps), kStillRunning);
        SystemCalls = TSystemCalls();
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));

        // Files of the selection that bear the name the run gave them.
        int onDisk = 0;
        if (QDir(folder_->path()).exists()) {
            for (const auto& [name, content] : Listing(folder_->path())) {
                if (name[0] == 'x' && content.starts_with("content of "))
                    ++onDisk;
            }
        }
        if (renamed >= 0) {
            QCOMPARE(onDisk, renamed);
        } else {
            QVERIFY2(onDisk > 0 && onDisk < files, qPrintable(QString::number(onDisk)));
        }
        QCOMPARE(ProcessedTotal, hook == "slow" ? form_->LastReport->visited.load() : files);

        QCOMPARE(PageInView(), "Panel3");
        // A card that went away, here a folder on ext4 without a journal: the page says so, and
        // that the files not renamed kept their names.
        const bool pulled = hook.startsWith("pulled");
        QCOMPARE(form_->Label3->text(), pulled ? QStringLiteral("Носитель недоступен!")
                                        : stopped ? QStringLiteral("Остановлено!")
                                                  : QStringLiteral("Завершено!"));
        QCOMPARE(form_->JournalLine->isVisible(), pulled);
        if (pulled) {
            QCOMPARE(form_->JournalLine->text(),
                     QStringLiteral("Носитель отключился во время работы. Непереименованные "
                                    "файлы сохранили прежние имена."));
        }
        QCOMPARE(form_->Label5->text(), QStringLiteral("Всего переименовано:"));
        QCOMPARE(form_->Label6->text(), QString::number(onDisk));
        const int visited = form_->LastReport->visited.load();
        QCOMPARE(form_->Label7->isVisible(), !line.isEmpty());
        QCOMPARE(form_->SpeedButton8->isVisible(), !line.isEmpty());
        if (!line.isEmpty())
            QCOMPARE(form_->Label7->text(), QString(line).replace("%v", QString::number(visited)));
        // The files never reached: every chosen file that kept its name and was not visited.
        QCOMPARE(form_->UntouchedLine->isVisible(), stopped);
        if (stopped) {
            QVERIFY2(visited > 0 && visited < files, qPrintable(QString::number(visited)));
            int untouched = 0;
            for (const std::string& name : names) {
                if (Listing(folder_->path()).contains(name))
                    ++untouched;
            }
            const int refused = int(form_->LastReport->refusals.size());
            QCOMPARE(untouched, files - visited + refused);
            QCOMPARE(form_->UntouchedLine->text(),
                     QString("Не тронуты: %1 из %2").arg(files - visited).arg(files));
            // Under «Всего переименовано:», and under the refusal line when there is one; both
            // above the buttons.
            const QRect told = form_->UntouchedLine->geometry();
            QVERIFY(told.top() > form_->Label5->geometry().bottom());
            if (!line.isEmpty())
                QVERIFY(told.top() > form_->Label7->geometry().bottom());
            QVERIFY(told.bottom() < form_->SpeedButton3->geometry().top());
            QVERIFY(form_->UntouchedLine->fontMetrics().horizontalAdvance(
                        form_->UntouchedLine->text()) <= told.width());
        }
        // The folder is made again for the checks of the end.
        QDir().mkpath(folder_->path());
    }

    // Texts that no file could take are refused on the name page before any file is touched,
    // as an empty one is; the user mends the text and the run goes. Just at the folder's limit
    // the run takes the text: 255 bytes on ext4, 255 UTF-16 units on exFAT, where a Cyrillic
    // letter counts once and not twice. A card refuses the characters of FAT's rule and an
    // extension that would end the name in a dot or a space, which ext4 takes. The files are
    // b.JPG, c and a.txt: the change-name run gives TEXT1.JPG, TEXT2, TEXT3.txt, the extension
    // run b.TEXT and a.TEXT.
    void namePageTexts_data() {
        QTest::addColumn<bool>("onExfat");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: the run takes the text
        const QString name = "SpeedButton4";
        const QString extension = "SpeedButton5";
        const QString slash = QStringLiteral("Имя не может содержать «/»!");
        const QString tooLong = QStringLiteral("Слишком длинное имя!");
        const auto latin = [](int length) { return QString(length, QChar(u'w')); };
        const auto cyrillic = [](int length) { return QString(length, QChar(u'я')); };
        const auto contains = [](const QString& shown) {
            return QStringLiteral("Имя не может содержать «%1»!").arg(shown);
        };
        // clang-format off
        QTest::newRow("/ in a base") << false << name << "Лето/2019" << slash;
        QTest::newRow("/ in an extension") << false << extension << "jp/g" << slash;
        QTest::newRow("/ alone on exFAT") << true << name << "/" << slash;
        QTest::newRow("ext4: a base at the limit") << false << name << latin(250) << "";
        QTest::newRow("ext4: a base one over") << false << name << latin(251) << tooLong;
        QTest::newRow("ext4: a Cyrillic base at the limit") << false << name << cyrillic(125) << "";
        QTest::newRow("ext4: a Cyrillic base one over") << false << name << cyrillic(126) << tooLong;
        QTest::newRow("ext4: an extension at the limit") << false << extension << latin(253) << "";
        QTest::newRow("ext4: an extension one over") << false << extension << latin(254) << tooLong;
        QTest::newRow("exFAT: a base at the limit") << true << name << latin(250) << "";
        QTest::newRow("exFAT: a base one over") << true << name << latin(251) << tooLong;
        QTest::newRow("exFAT: a Cyrillic base at the limit") << true << name << cyrillic(250) << "";
        QTest::newRow("exFAT: a Cyrillic base one over") << true << name << cyrillic(251) << tooLong;
        QTest::newRow("exFAT: a Cyrillic extension at the limit")
            << true << extension << cyrillic(253) << "";
        QTest::newRow("exFAT: a Cyrillic extension one over")
            << true << extension << cyrillic(254) << tooLong;
        QTest::newRow("exFAT: * in a base") << true << name << "IMG*" << contains("*");
        QTest::newRow("exFAT: ? in an extension") << true << extension << "j?g" << contains("?");
        QTest::newRow("exFAT: the first of two told") << true << name << "a:b|c" << contains(":");
        QTest::newRow("exFAT: \\ before the limit")
            << true << name << "\\" + latin(251) << contains("\\");
        QTest::newRow("exFAT: a tab, shown by its sign") << true << name << "a\tb" << contains("␉");
        QTest::newRow("exFAT: an extension ending in a dot")
            << true << extension << "jpg." << QStringLiteral("Имя не может кончаться точкой!");
        QTest::newRow("exFAT: an extension ending in a space")
            << true << extension << "jpg " << QStringLiteral("Имя не может кончаться пробелом!");
        QTest::newRow("exFAT: a base ending in a space, a number after it")
            << true << name << "Фото " << "";
        QTest::newRow("exFAT: DEL, which cards store") << true << name << "a\x7f" "b" << "";
        QTest::newRow("ext4: the characters a card refuses") << false << name << "*?:<>|\"\\" << "";
        QTest::newRow("ext4: a tab") << false << extension << "j\tg" << "";
        // clang-format on
    }

    void namePageTexts() {
        QFETCH(bool, onExfat);
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        if (onExfat) {
            if (!exfat_) {
                exfat_ = std::make_unique<TExfatMount>();
                exfatWhyNot_ = exfat_->Mount();
            }
            if (!exfatWhyNot_.empty())
                QSKIP(qPrintable("exFAT cannot be mounted here: " + QString(exfatWhyNot_.c_str())));
            MakeFiles(names_, QString::fromStdString(exfat_->MountPoint()));
        }
        const bool changeName = operation == "SpeedButton4";
        const QStringList taken = changeName
                                      ? QStringList{text + "1.JPG", text + "2", text + "3.txt"}
                                      : QStringList{"b." + text, "c", "a." + text};

        static const QRegularExpression control(QStringLiteral("[\\x01-\\x1f\\x7f]"));
        const QString enter = text.contains(control) ? "paste:" : "type:";
        QCOMPARE(RunRoad({"browse", operation, enter + text, "SpeedButton2"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        if (refusal.isEmpty()) {
            QCOMPARE(PageInView(), "Panel3");
            QCOMPARE(Listing(folder_->path()), Renamed(taken));
            QCOMPARE(form_->Label6->text(), changeName ? "3" : "2");
            QVERIFY(!form_->Label7->isVisible());
            return;
        }
        // Refused as an empty text is: the page as it was, nothing visited, nothing renamed.
        QCOMPARE(PageInView(), "Panel2");
        QCOMPARE(form_->Label2->text(), refusal);
        QVERIFY(form_->Label2->fontMetrics().horizontalAdvance(refusal) <= form_->Label2->width());
        static const QRegularExpression notInAFileName(QStringLiteral("[^A-Za-z0-9]+"));
        ShootScreen(*form_,
                    QStringLiteral("refused-") +
                        QString::fromUtf8(QTest::currentDataTag()).replace(notInAFileName, "-"));
        QCOMPARE(form_->MaskEdit1->text(), text);
        QCOMPARE(ProcessedTotal, 0);
        QCOMPARE(boxes_->texts, QStringList{});
        QCOMPARE(Listing(folder_->path()), Unchanged());

        QCOMPARE(RunRoad({"type:x", "SpeedButton2"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(Listing(folder_->path()),
                 Renamed(changeName ? QStringList{"x1.JPG", "x2", "x3.txt"}
                                    : QStringList{"b.x", "c", "a.x"}));
    }

    // A start number that does not convert: the box, then Panel2 as it was with nothing
    // renamed, the same box on the next try, and a run once the text is mended.
    void badStartNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("12a") << "12a"
                             << "'12a' is not a valid integer value.";
        QTest::newRow("empty") << ""
                               << "'' is not a valid integer value.";
        QTest::newRow("Cyrillic letter") << "12б"
                                         << "'12б' is not a valid integer value.";
    }

    void badStartNumber() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QStringList road = {"browse",   "SpeedButton4",  "type:Фото",    "CheckBox1",
                                  "Selfnum1", "start:" + text, "SpeedButton2", "SpeedButton2"};
        QCOMPARE(RunRoad(road), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));

        QCOMPARE(boxes_->texts, (QStringList{message, message}));
        QCOMPARE(boxes_->titles, (QStringList{"Зелумбар", "Зелумбар"}));
        QCOMPARE(boxes_->icons, (QList{QMessageBox::Critical, QMessageBox::Critical}));
        // Over the window, not in the middle of the screen.
        QCOMPARE(boxes_->parents, (QList<QWidget*>{form_.get(), form_.get()}));
        QCOMPARE(Listing(folder_->path()), Unchanged());
        QCOMPARE(ProcessedTotal, 0);
        QCOMPARE(PageInView(), "Panel2");
        QCOMPARE(form_->Label2->text(), kNamePrompt);
        QCOMPARE(form_->MaskEdit1->text(), QStringLiteral("Фото"));
        QCOMPARE(form_->Nacnum1->text(), text);
        QVERIFY(form_->Nacnum1->isVisible());
        QCOMPARE(int(RenameMode), int(rmChangeName));
        QVERIFY(NumberingOptions.TwoDigit && !NumberingOptions.FromZero &&
                NumberingOptions.UseStartNumber);

        QCOMPARE(RunRoad({"start:12", "SpeedButton2"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(boxes_->texts.size(), 2);
        QCOMPARE(Listing(folder_->path()), Renamed({"Фото12.JPG", "Фото13", "Фото14.txt"}));
        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label6->text(), "3");
    }

    // Files the run could not rename: the finish page says how many, and «Подробнее…» lists
    // them under their reasons.
    void refusalsAreTold_data() {
        QTest::addColumn<QStringList>("blockers"); // files not chosen
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("list");
        const QStringList changeName = {"browse", "SpeedButton4", "type:Foto", "SpeedButton2",
                                        "SpeedButton8"};
        QTest::newRow("a taken name")
            << QStringList{"Foto1.JPG"} << changeName << QStringList{"b.JPG", "Foto2", "Foto3.txt"}
            << "2"
            << "Не переименованы: 1 из 3"
            << QStringList{"Имя уже занято (1):",
                           "    «b.JPG» → «Foto1.JPG», занято файлом «Foto1.JPG»"};
        QTest::newRow("taken in another letter case")
            << QStringList{"foto1.jpg", "FOTO3.TXT"} << changeName
            << QStringList{"b.JPG", "Foto2", "a.txt"} << "1"
            << "Не переименованы: 2 из 3"
            << QStringList{
                   "Имя уже занято (2):", "    «b.JPG» → «Foto1.JPG», занято файлом «foto1.jpg»",
                   "    «a.txt» → «Foto3.txt», занято файлом «FOTO3.TXT»"};
        QTest::newRow("a file gone before the run")
            << QStringList{}
            << QStringList{"browse",       "SpeedButton5", "type:md",     "remove:c",
                           "remove:a.txt", "SpeedButton2", "SpeedButton8"}
            << QStringList{"b.md", "", ""} << "1"
            << "Не переименованы: 1 из 3" << QStringList{"Файл не найден (1):", "    «a.txt»"};
    }

    void refusalsAreTold() {
        QFETCH(QStringList, blockers);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, renamed);
        QFETCH(QString, total);
        QFETCH(QString, line);
        QFETCH(QStringList, list);
        for (const QString& blocker : blockers) {
            WriteFile(QFile::encodeName(folder_->path()).toStdString(), blocker.toStdString(),
                      "in the way");
        }

        QCOMPARE(RunRoad(steps), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));

        TListing expected;
        for (qsizetype i = 0; i < renamed.size(); ++i) {
            if (!renamed[i].isEmpty())
                expected[renamed[i].toStdString()] = ContentOf(names_[std::size_t(i)]);
        }
        for (const QString& blocker : blockers)
            expected[blocker.toStdString()] = "in the way";
        QCOMPARE(Show(Listing(folder_->path())), Show(expected));

        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label3->text(), QStringLiteral("Завершено!"));
        QCOMPARE(form_->Label6->text(), total);
        QVERIFY(form_->Label7->isVisible());
        QCOMPARE(form_->Label7->text(), line);
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(form_->Label7);
        QCOMPARE(told->text(QAccessible::Name), line);
        QVERIFY(!told->state().invisible);
        QVERIFY(form_->SpeedButton8->isVisible());
        QCOMPARE(form_->SpeedButton8->text(), QStringLiteral("Подробнее…"));
        QCOMPARE(boxes_->texts, QStringList{});
        QCOMPARE(boxes_->lists.size(), 1);
        QCOMPARE(boxes_->lists[0].title, QStringLiteral("Зелумбар"));
        QCOMPARE(boxes_->lists[0].heading, line + ":");
        QCOMPARE(boxes_->lists[0].text, list.join('\n'));
        QCOMPARE(boxes_->lists[0].copied, list.join('\n'));
    }

    // Without a refusal the finish page is the design's, pixel for pixel (the picture was taken
    // of the page as it was before refusals were told, with the focus on «Выход», where the page
    // puts it), and a short run shows no progress.
    void finishPageAsDesignedWithoutRefusals() {
        QCOMPARE(RunRoad({"browse", "SpeedButton4", "type:X", "SpeedButton2"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(form_->Label6->text(), "3");
        QVERIFY(form_->findChildren<QProgressDialog*>().isEmpty());

        const QImage designed = QImage(QFINDTESTDATA("data/finish_page_as_designed.png"))
                                    .convertToFormat(QImage::Format_RGB32);
        QVERIFY(!designed.isNull());
        QCOMPARE(Grab(form_->Panel3), designed);
    }

    // With refusals only the new line and its button are added; the rest stays as designed.
    void refusalsAddOnlyTheirLine() {
        MakeFiles({"b.JPG", "c", "a.txt", "d.txt"});
        WriteFile(QFile::encodeName(folder_->path()).toStdString(), "x4.TXT", "in the way");
        QCOMPARE(RunRoad({"browse", "SpeedButton4", "type:X", "SpeedButton2"}), kStillRunning);
        QCOMPARE(form_->Label6->text(), "3");
        QCOMPARE(form_->Label7->text(), QStringLiteral("Не переименованы: 1 из 4"));

        const QImage designed = QImage(QFINDTESTDATA("data/finish_page_as_designed.png"))
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage shown = Grab(form_->Panel3);
        QCOMPARE(shown.size(), designed.size());
        const QRect line = form_->Label7->geometry();
        const QRect button = form_->SpeedButton8->geometry();
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (!line.contains(x, y) && !button.contains(x, y) &&
                    shown.pixel(x, y) != designed.pixel(x, y))
                    ++differing;
            }
        }
        QCOMPARE(differing, 0);
        QVERIFY(line.bottom() < form_->SpeedButton3->geometry().top());
        QVERIFY(!button.intersects(form_->SpeedButton3->geometry()));
    }

    // A run whose write-out the card did not confirm, or whose card went away: the page calls
    // it neither finished nor stopped, and under the buttons it says why and what to do (put
    // right by the next start only where the journal was kept), after the journal's line when
    // there is one, whole on the page; the rest of the page as after any run.
    void finishPageWhenTheCardDidNotConfirm_data() {
        QTest::addColumn<int>("journalError");
        QTest::addColumn<int>("syncError");
        QTest::addColumn<int>("mediumGone");
        QTest::addColumn<bool>("journalKept");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("lines"); // under the buttons; none: hidden
        const auto notConfirmed = [](const QString& reason) {
            return QStringLiteral("Носитель не подтвердил запись: ") + reason +
                   QStringLiteral(". Вставьте его и запустите программу снова: незаконченное "
                                  "будет приведено в порядок.");
        };
        const QString pulled = notConfirmed(QStringLiteral("носитель больше не доступен"));
        const QString io =
            notConfirmed(QStringLiteral("ошибка ввода-вывода: носитель повреждён или извлечён"));
        const QString noJournal = QStringLiteral("Журнал не записан: на носителе нет места");
        // Without a journal the next start has nothing to put right: the user is told to look.
        const auto notConfirmedUnjournaled = [](const QString& reason) {
            return QStringLiteral("Носитель не подтвердил запись: ") + reason +
                   QStringLiteral(". Проверьте файлы на нём, прежде чем ими пользоваться.");
        };
        const QString done = QStringLiteral("Завершено!");
        const QString notWritten = QStringLiteral("Не записано на носитель!");
        const QString gone = QStringLiteral("Носитель недоступен!");
        const QString goneKept =
            QStringLiteral("Носитель отключился во время работы. Вставьте его и запустите "
                           "программу снова: незаконченное будет приведено в порядок.");
        const QString goneClean =
            QStringLiteral("Носитель отключился во время работы. Непереименованные файлы сохранили "
                           "прежние имена.");
        const QString goneUnjournaled =
            QStringLiteral("Носитель отключился во время работы. Вставьте его и проверьте файлы на "
                           "нём, прежде чем ими пользоваться.");
        // clang-format off
        QTest::newRow("the card pulled") << 0 << ENOTCONN << 0 << false << false << notWritten << QStringList{pulled};
        QTest::newRow("an I/O error") << 0 << EIO << 0 << false << false << notWritten << QStringList{io};
        QTest::newRow("a stopped run") << 0 << EIO << 0 << false << true << notWritten << QStringList{io};
        QTest::newRow("no journal either") << ENOSPC << EIO << 0 << false << false << notWritten << QStringList{noJournal, notConfirmedUnjournaled(QStringLiteral("ошибка ввода-вывода: носитель повреждён или извлечён"))};
        QTest::newRow("no journal, stopped") << ENOSPC << ENOTCONN << 0 << false << true << notWritten << QStringList{noJournal, notConfirmedUnjournaled(QStringLiteral("носитель больше не доступен"))};
        QTest::newRow("confirmed, no journal") << ENOSPC << 0 << 0 << false << false << done << QStringList{noJournal};
        QTest::newRow("confirmed, stopped") << 0 << 0 << 0 << false << true << QStringLiteral("Остановлено!") << QStringList{};
        QTest::newRow("the card gone, its journal kept") << 0 << ENOTCONN << ENOTCONN << true << false << gone << QStringList{goneKept};
        QTest::newRow("the card gone, its last write-out confirmed") << 0 << 0 << ECONNABORTED << true << false << gone << QStringList{goneKept};
        QTest::newRow("the card gone, stopped") << 0 << EIO << EIO << true << true << gone << QStringList{goneKept};
        QTest::newRow("the card gone before anything was left open") << 0 << 0 << ENODEV << false << false << gone << QStringList{goneClean};
        QTest::newRow("the card gone, no journal") << ENOSPC << ENOTCONN << ENOTCONN << false << false << gone << QStringList{noJournal, goneUnjournaled};
        // clang-format on
    }

    void finishPageWhenTheCardDidNotConfirm() {
        QFETCH(int, journalError);
        QFETCH(int, syncError);
        QFETCH(int, mediumGone);
        QFETCH(bool, journalKept);
        QFETCH(bool, stopped);
        QFETCH(QString, heading);
        QFETCH(QStringList, lines);
        // On the name page, whose run's report is filled here as the engine would.
        QCOMPARE(RunRoad({"browse", "SpeedButton4"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(SelectionCount, 3);
        TRunReport& report = *form_->LastReport;
        report.visited = stopped ? 1 : 3;
        report.renamed = stopped ? 1 : 3;
        report.stopRequested = stopped;
        report.journalError = journalError;
        report.syncError = syncError;
        report.mediumGone = mediumGone;
        report.journalKept = journalKept;
        ShowFinishPage(*form_);
        // With SCREENSHOTS=folder, a picture of the page.
        if (const QString shots = qEnvironmentVariable("SCREENSHOTS"); !shots.isEmpty()) {
            form_->grab().save(shots + QStringLiteral("/not-confirmed-%1.png")
                                           .arg(QString::fromUtf8(QTest::currentDataTag())));
        }

        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label3->text(), heading);
        QVERIFY(form_->Label3->fontMetrics().horizontalAdvance(heading) <= form_->Label3->width());
        QCOMPARE(form_->Label5->text(), QStringLiteral("Всего переименовано:"));
        QCOMPARE(form_->Label6->text(), stopped ? "1" : "3");
        QVERIFY(!form_->Label7->isVisible());
        QCOMPARE(form_->UntouchedLine->isVisible(), stopped);
        if (stopped)
            QCOMPARE(form_->UntouchedLine->text(), QStringLiteral("Не тронуты: 2 из 3"));
        QVERIFY(form_->SpeedButton3->isVisible());
        QCOMPARE(form_->JournalLine->isVisible(), !lines.isEmpty());
        if (lines.isEmpty())
            return;
        QCOMPARE(form_->JournalLine->text(), lines.join('\n'));
        // Under the buttons, every line of it on the page.
        const QRect under = form_->JournalLine->geometry();
        QVERIFY(under.top() > form_->SpeedButton3->geometry().bottom());
        QVERIFY2(form_->JournalLine->heightForWidth(under.width()) <= under.height(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(form_->JournalLine->heightForWidth(under.width()))
                                .arg(under.height())));
        QVERIFY(under.bottom() < form_->Panel3->height());
    }

    // 30 names taken in another letter case: the list names each holder as spelt on disk,
    // all 30 of them, in a read-only text that scrolls and copies whole.
    void thirtyRefusalsAllListedWithTheirHolders() {
        MakeFiles(NumberedNames(30));
        QStringList expected{"Имя уже занято (30):"};
        for (int i = 0; i < 30; ++i) {
            const QString holder = QString("X%1.TXT").arg(i + 1);
            WriteFile(QFile::encodeName(folder_->path()).toStdString(), holder.toStdString(),
                      "in the way");
            expected << QString("    «%1» → «x%2.txt», занято файлом «%3»")
                            .arg(QString::fromStdString(names_[std::size_t(i)]))
                            .arg(i + 1)
                            .arg(holder);
        }
        QCOMPARE(RunRoad({"browse", "SpeedButton4", "type:x", "SpeedButton2", "SpeedButton8"}),
                 kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(form_->Label6->text(), "0");
        QCOMPARE(form_->Label7->text(), QStringLiteral("Не переименованы: 30 из 30"));
        QCOMPARE(boxes_->lists.size(), 1);
        const TBoxCatcher::TList& list = boxes_->lists[0];
        QCOMPARE(list.heading, QStringLiteral("Не переименованы: 30 из 30:"));
        QCOMPARE(list.text.split('\n').size(), 31);
        QCOMPARE(list.copied, list.text);
        QCOMPARE(list.text.split('\n'), expected);
        QVERIFY(list.readOnly);
        // The box is as high as its 30 lines, or scrolls where the screen is lower.
        QVERIFY(list.scrolls || list.allInView);
        // Nothing on disk changed but what the run was refused.
        TListing onDisk = Unchanged();
        for (int i = 0; i < 30; ++i)
            onDisk[QString("X%1.TXT").arg(i + 1).toStdString()] = "in the way";
        QCOMPARE(Listing(folder_->path()), onDisk);
    }

    // 100 000 refusals: the list holds every one of them, under their one reason.
    void longRefusalListHoldsAll() {
        form_->LastReport->refusals.assign(
            100000, TRefusal{"a.txt", "b.txt", rfNameTaken, EEXIST, "", "B.TXT"});
        form_->LastReport->visited = 100000;
        ShowFinishPage(*form_);
        QCOMPARE(form_->Label7->text(), QStringLiteral("Не переименованы: 100000 из 100000"));
        QCOMPARE(RunRoad({"SpeedButton8"}), kStillRunning);
        QCOMPARE(boxes_->lists.size(), 1);
        const QStringList lines = boxes_->lists[0].text.split('\n');
        QCOMPARE(lines.size(), 100001);
        QCOMPARE(lines.first(), QStringLiteral("Имя уже занято (100000):"));
        QCOMPARE(lines.last(), QStringLiteral("    «a.txt» → «b.txt», занято файлом «B.TXT»"));
        QCOMPARE(boxes_->lists[0].copied.size(), boxes_->lists[0].text.size());
        form_->LastReport->refusals.clear();
    }

    // «Подробнее…» with 250 refusals opens over the window, on its screen, wide enough that no
    // line is cut (or as wide as the screen), and scrolls through the lines that do not fit.
    void refusalListFitsItsLines() {
        for (int i = 0; i < 250; ++i) {
            const std::string name = "Отпуск на море, лето 2019 — IMG_" + std::to_string(1000 + i);
            form_->LastReport->refusals.push_back(
                TRefusal{name + ".JPG", "Фото" + std::to_string(i + 1) + ".JPG", rfNameTaken,
                         EEXIST, "", "фото" + std::to_string(i + 1) + ".jpg"});
        }
        form_->LastReport->visited = 300;
        ShowFinishPage(*form_);
        QCOMPARE(RunRoad({"SpeedButton8"}), kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QCOMPARE(boxes_->lists.size(), 1);
        const TBoxCatcher::TList& list = boxes_->lists[0];
        QCOMPARE(list.text.split('\n').size(), 251);
        QCOMPARE(list.parent, form_.get());
        QCOMPARE(list.screen, form_->screen());
        const QRect available = form_->screen()->availableGeometry();
        QVERIFY2(available.contains(list.frame), qPrintable(QString("%1,%2 %3x%4")
                                                                .arg(list.frame.x())
                                                                .arg(list.frame.y())
                                                                .arg(list.frame.width())
                                                                .arg(list.frame.height())));
        QVERIFY2(list.widest <= list.room || list.frame.width() == available.width(),
                 qPrintable(QString("longest line %1, room %2").arg(list.widest).arg(list.room)));
        QVERIFY(list.frame.width() > 360);
        QVERIFY(list.scrolls);
        form_->LastReport->refusals.clear();
    }

    // A long run on a slow folder: the dialog comes, counts, the window still paints and takes
    // no input, and «Остановить» ends the run after the file being renamed.
    void longRunShowsProgressAndStops() {
        constexpr int kFiles = 3000;
        MakeFiles(NumberedNames(kFiles));
        SystemCalls.renameat2 = SlowRenameat2;
        QCOMPARE(RunRoad({"browse", "SpeedButton4", "type:X", "nowait:SpeedButton2"}),
                 kStillRunning);
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
        QVERIFY(form_->RunGoingOn());

        // Neither an option nor a second run can be had meanwhile.
        QTest::mouseClick(form_->CheckBox2, Qt::LeftButton);
        QTest::keyClick(form_->MaskEdit1, Qt::Key_Y);
        QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
        QVERIFY(!form_->CheckBox2->isChecked());
        QVERIFY(!NumberingOptions.FromZero);
        QCOMPARE(form_->MaskEdit1->text(), "X");

        QTRY_VERIFY_WITH_TIMEOUT(
            form_->RunProgress().Dialog() && form_->RunProgress().Dialog()->isVisible(), 10000);
        QProgressDialog* dialog = form_->RunProgress().Dialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Зелумбар"));
        QCOMPARE(dialog->maximum(), kFiles);
        // How many are done and which file is being renamed, read in the same step.
        const QStringList told = dialog->labelText().split('\n');
        const int done = dialog->value();
        QVERIFY(done > 0);
        QCOMPARE(told, (QStringList{QString("Переименование файлов: %1 из 3000").arg(done),
                                    QString("«f%1.txt»").arg(done - 1, 5, 10, QChar('0'))}));
        // Over the whole window: no button of it stands out beside the dialog.
        QVERIFY2(dialog->frameGeometry().contains(form_->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(dialog->frameGeometry().x())
                                .arg(dialog->frameGeometry().y())
                                .arg(dialog->frameGeometry().width())
                                .arg(dialog->frameGeometry().height())));
        const int seen = dialog->value();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->value() > seen, 10000);

        TPaintCounter paints(form_->Panel2);
        form_->Panel2->update();
        QTRY_VERIFY_WITH_TIMEOUT(paints.paints > 0, 10000);
        QVERIFY(form_->RunGoingOn());

        auto* stop = dialog->findChild<QPushButton*>("StopButton");
        QVERIFY(stop);
        QCOMPARE(stop->text(), QStringLiteral("Остановить"));
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form_->RunGoingOn(), 10000);

        const int total = ProcessedTotal;
        QVERIFY2(total > 0 && total < kFiles, qPrintable(QString::number(total)));
        QCOMPARE(form_->LastReport->visited.load(), total);
        QStringList renamed;
        for (int i = 0; i < kFiles; ++i) {
            renamed << (i < total ? QString("X%1.txt").arg(i + 1)
                                  : QString::fromStdString(names_[std::size_t(i)]));
        }
        QCOMPARE(Listing(folder_->path()), Renamed(renamed));
        QCOMPARE(PageInView(), "Panel3");
        QCOMPARE(form_->Label6->text(), QString::number(total));
        QVERIFY(!form_->Label7->isVisible());
        QVERIFY(form_->findChildren<QProgressDialog*>().isEmpty());
    }

    // A name longer than the dialog is wide is cut in its middle, so that its start and its
    // extension still show; the dialog keeps the window's size.
    void progressCutsALongName() {
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i) {
            names.push_back(QString("%1-%2.jpeg")
                                .arg(QString(200, QChar('w')))
                                .arg(i, 3, 10, QChar('0'))
                                .toStdString());
        }
        MakeFiles(names);
        SystemCalls.renameat2 = SlowRenameat2;
        QCOMPARE(RunRoad({"browse", "nowait:SpeedButton6"}), kStillRunning);
        QTRY_VERIFY_WITH_TIMEOUT(
            form_->RunProgress().Dialog() && form_->RunProgress().Dialog()->isVisible(), 10000);
        QProgressDialog* dialog = form_->RunProgress().Dialog();
        QCOMPARE(dialog->size(), form_->size());
        const auto* text = dialog->findChild<QLabel*>("ProgressText");
        QVERIFY(text);
        const QString name = dialog->labelText().split('\n').value(1);
        QVERIFY2(name.startsWith("«www") && name.endsWith(".jpeg»") && name.contains("…"),
                 qPrintable(name));
        QVERIFY(text->fontMetrics().horizontalAdvance(name) <= text->width());
        QVERIFY(text->geometry().right() <= dialog->width());
        QTRY_VERIFY_WITH_TIMEOUT(!form_->RunGoingOn(), 20000);
    }

    // Closing the window mid-run stops the run after the file being renamed; the loop then
    // ends with 0 and every file is there once, renamed or as it was.
    void closingMidRunStopsIt() {
        constexpr int kFiles = 2000;
        MakeFiles(NumberedNames(kFiles));
        SystemCalls.renameat2 = SlowRenameat2;
        QCOMPARE(RunRoad({"browse", "SpeedButton5", "type:md", "nowait:SpeedButton2", "wait:300",
                          "close"}),
                 0);
        QVERIFY(!form_->RunGoingOn());
        QVERIFY(!form_->isVisible());

        const int total = ProcessedTotal;
        QVERIFY2(total > 0 && total < kFiles, qPrintable(QString::number(total)));
        QStringList renamed;
        for (int i = 0; i < kFiles; ++i) {
            renamed << (i < total ? QString("f%1.md").arg(i, 5, 10, QChar('0'))
                                  : QString::fromStdString(names_[std::size_t(i)]));
        }
        QCOMPARE(Listing(folder_->path()), Renamed(renamed));
    }
};

QTEST_MAIN(WizardFlowTest)
#include "wizard_flow_test.moc"
