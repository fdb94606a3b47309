// The click handlers of Form1: which page is in view, what each button and toggle does and the
// texts the flow puts on its labels. Every handler runs its body through RunGuarded, so that an
// exception ends the handler, shows the error box and leaves the message loop running. A run
// goes on the window's worker; the finish page follows once it has ended.
#include "window/wizard_flow.h"

#include "engine/card_names.h"
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/name_limit.h"
#include "engine/run_report.h"
#include "window/error_box.h"
#include "window/fit/window_fit.h"
#include "window/main_window.h"
#include "window/run/refusal_texts.h"
#include "window/run/run_progress.h"
#include "window/texts/system_error_text.h"
#include "window/texts/visible_name.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

std::int32_t SelectionCount = 0;
TRenameMode RenameMode = rmNone;
TNumberingOptions NumberingOptions;
std::int32_t TwoDigitClicks = 0;
std::int32_t FromZeroClicks = 0;
std::int32_t StartNumberClicks = 0;

void ResetWizardValues() {
    SelectionCount = 0;
    RenameMode = rmNone;
    NumberingOptions = TNumberingOptions();
    TwoDigitClicks = FromZeroClicks = StartNumberClicks = 0;
}

namespace {

// The flag follows the count of click events and never the control's own state.
void CountClick(std::int32_t& clicks, bool& flag) {
    ++clicks;
    if (clicks == 1) {
        flag = true;
    } else if (clicks == 2) {
        clicks = 0;
        flag = false;
    }
}

// The first SelectionCount chosen files, as bytes that name them on disk, with their folders.
// The dialog holds them too until a run has ended (ShowFinishPage lets them go): a check of
// the page that refuses a name, or a start number the run refuses, must not leave the next
// click to rename by path.
TSelection ChosenFiles(const TOpenDialog& dialog) {
    TSelection selection;
    selection.paths = dialog.EncodedFiles();
    selection.paths.resize(static_cast<std::size_t>(SelectionCount));
    selection.folders = dialog.HeldFolders();
    selection.folders.resize(selection.paths.size());
    selection.count = SelectionCount;
    return selection;
}

// The list behind «Подробнее…»: every refused file, in a text the user can scroll, select
// and copy, under the finish page's line. It opens over `window`, wide enough for its longest
// line, a long one wrapped, and high enough for all of them, within the screen's free area.
void ShowRefusalList(QWidget* window, const QString& line, const std::vector<TRefusal>& refusals) {
    QDialog box(window);
    box.setObjectName(QStringLiteral("RefusalList"));
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setWindowModality(Qt::ApplicationModal);
    auto* heading = new QLabel(line + QStringLiteral(":"), &box);
    auto* list = new QPlainTextEdit(&box);
    list->setObjectName(QStringLiteral("RefusalListText"));
    list->setReadOnly(true);
    list->setAccessibleName(line);
    const QString text = RefusalListText(refusals);
    list->setPlainText(text);
    heading->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(heading);
    layout->addWidget(list);
    layout->addWidget(buttons);

    FitTextDialog(box, *list, text, *window);
    box.exec();
}

// What the name page says of a text that a card would not store (UnstorableOnCard); empty
// when it would. A control character is shown by its visible sign.
QString UnstorableOnCardText(const std::string& text) {
    const TUnstorable found = UnstorableOnCard(text, RenameMode == rmChangeExtension);
    switch (found.kind) {
    case ukNone:
        break;
    case ukCharacter:
        return QStringLiteral("Имя не может содержать «%1»!")
            .arg(VisibleNameText(std::string(1, found.character)));
    case ukEndsInDot:
        return QStringLiteral("Имя не может кончаться точкой!");
    case ukEndsInSpace:
        return QStringLiteral("Имя не может кончаться пробелом!");
    }
    return {};
}

// What the name page says instead of starting a run whose every rename, or whose longest
// name, the folder could not take; empty when the run may start. A start number that does not
// convert is left to the run, which refuses it before any file is touched.
QString RefusedNameText(const TSelection& selection, const std::string& text) {
    if (text.find('/') != std::string::npos)
        return QStringLiteral("Имя не может содержать «/»!");
    const TNameLimit limit = SelectionNameLimit(selection);
    if (limit.fatNames) {
        if (QString refused = UnstorableOnCardText(text); !refused.isEmpty())
            return refused;
    }
    std::int64_t longest = 0;
    if (RenameMode == rmChangeName) {
        std::int32_t start = 0;
        if (NumberingOptions.UseStartNumber &&
            !ParseIntegerText(NumberingOptions.StartNumberText, start))
            return {};
        longest = LongestNumberedName(selection, text, FirstNumber(NumberingOptions, start),
                                      NumberingOptions.TwoDigit, limit.unit);
    } else {
        longest = LongestReplacedName(selection, text, limit.unit);
    }
    return NamePasses(longest, limit) ? QString() : QStringLiteral("Слишком длинное имя!");
}

// What the enter button of the name page would start, with the text and options as they stand.
TPreviewAsk NamePageAsk(const TForm1& form) {
    TPreviewAsk ask;
    ask.run = RenameMode == rmChangeName ? prNumbered : prReplaceExtensions;
    ask.text = QFile::encodeName(form.MaskEdit1->text()).toStdString();
    ask.options = NumberingOptions;
    ask.options.StartNumberText = form.Nacnum1->text().toStdString();
    return ask;
}

// The finish page's line for a run whose last write-out to the card failed. Only a run with its
// journal can be put right by the next start; without one, the user has to look.
QString NotWrittenToCardText(int systemError, bool journaled) {
    const QString why =
        QStringLiteral("Носитель не подтвердил запись: %1.").arg(SystemErrorText(systemError));
    return why + (journaled
                      ? QStringLiteral(" Вставьте его и запустите программу снова: "
                                       "незаконченное будет приведено в порядок.")
                      : QStringLiteral(" Проверьте файлы на нём, прежде чем ими пользоваться."));
}

// The finish page's line for a run whose card went away: what to do. The next start puts right
// only what a kept journal names; without a journal the user has to look, and where none was
// needed the files not renamed are under their old names.
QString MediumGoneText(bool journalKept, bool journaled) {
    if (journalKept) {
        return QStringLiteral("Носитель отключился во время работы. Вставьте его и запустите "
                              "программу снова: незаконченное будет приведено в порядок.");
    }
    return journaled
               ? QStringLiteral("Носитель отключился во время работы. Непереименованные файлы "
                                "сохранили прежние имена.")
               : QStringLiteral("Носитель отключился во время работы. Вставьте его и проверьте "
                                "файлы на нём, прежде чем ими пользоваться.");
}

} // namespace

void ShowFinishPage(TForm1& form) {
    // The run is over, and its folders go with it: nothing holds the card any more.
    form.OpenDialog1->TakeHeldFolders();
    // The enter button's runs start on Panel2, the case runs on Panel4.
    form.Panel2->hide();
    form.Panel4->hide();
    form.Panel3->show();
    const TRunReport& report = *form.LastReport;
    // Beside «Всего переименовано:» the files that bear their new names: ProcessedTotal, the
    // files visited, would count the refused ones as renamed too.
    form.Label6->setText(QString::number(report.renamed));
    // A run stopped before its last file says so, and how many files it never reached.
    const std::int32_t visited = report.visited.load();
    const bool stopped = report.stopRequested.load() && visited < SelectionCount;
    // A write-out that failed leaves the renames not known to be on the card: neither
    // finished nor stopped is true of them; nor of a run whose card went away, whose last
    // write-out failed or met no card.
    const int syncError = report.syncError.load();
    const bool mediumGone = report.mediumGone.load() != 0;
    form.Label3->setText(mediumGone       ? QStringLiteral("Носитель недоступен!")
                         : syncError != 0 ? QStringLiteral("Не записано на носитель!")
                         : stopped        ? QStringLiteral("Остановлено!")
                                          : QStringLiteral("Завершено!"));
    // Without a refusal the page is as designed; with one, it says so and leads to the list.
    const bool refused = !report.refusals.empty();
    if (refused)
        form.Label7->setText(RefusedLine(report.refusals.size(), visited));
    form.Label7->setVisible(refused);
    form.SpeedButton8->setVisible(refused);
    if (stopped) {
        form.UntouchedLine->setText(QStringLiteral("Не тронуты: %1 из %2")
                                        .arg(SelectionCount - visited)
                                        .arg(SelectionCount));
        // In the refusal line's place, or under it.
        form.UntouchedLine->move(form.Label7->x(),
                                 refused ? form.Label7->geometry().bottom() + 1 : form.Label7->y());
    }
    form.UntouchedLine->setVisible(stopped);
    // Under the buttons: the run had no journal, so a crash would have left its files between
    // two steps for good; the card went away, or did not confirm the renames, and what to do.
    QStringList underButtons;
    const int journalError = report.journalError.load();
    if (journalError != 0)
        underButtons << JournalNotWrittenText(journalError);
    if (mediumGone) {
        underButtons << MediumGoneText(report.journalKept.load(), journalError == 0);
    } else if (syncError != 0) {
        underButtons << NotWrittenToCardText(syncError, journalError == 0);
    }
    form.JournalLine->setText(underButtons.join(QLatin1Char('\n')));
    form.JournalLine->setVisible(!underButtons.isEmpty());
    // Where the design puts it while its lines fit there; more lines take the room up to the
    // buttons, so that the last one stays on the page.
    QRect under = form.JournalLine->geometry();
    const int needed = form.JournalLine->heightForWidth(under.width());
    if (needed > under.height()) {
        under.setHeight(needed);
        under.moveBottom(std::min(under.bottom(), form.Panel3->contentsRect().bottom()));
        under.moveTop(std::max(under.top(), form.SpeedButton3->geometry().bottom() + 1));
        form.JournalLine->setGeometry(under);
    }
}

void TForm1::SpeedButton1Click() {
    RunGuarded(
        [this] {
            if (OpenDialog1->Execute()) {
                SelectionCount = static_cast<std::int32_t>(OpenDialog1->Files.size());
                Panel1->hide();
                Panel4->show();
            }
            if (SelectionCount == 0)
                Label1->setText(QStringLiteral("Не выбран ни один файл!"));
        },
        this);
}

void TForm1::SpeedButton2Click() {
    RunGuarded(
        [this] {
            const QString text = MaskEdit1->text();
            if (text.isEmpty()) {
                Label2->setText(QStringLiteral("Введите данные!"));
                return;
            }
            // Typed text becomes bytes the way the file system stores names.
            const std::string bytes = QFile::encodeName(text).toStdString();
            if (RenameMode == rmChangeName)
                NumberingOptions.StartNumberText = Nacnum1->text().toStdString();
            TSelection selection = ChosenFiles(*OpenDialog1);
            if (const QString refused = RefusedNameText(selection, bytes); !refused.isEmpty()) {
                Label2->setText(refused);
                return;
            }
            NamePreview->Stop(); // the run renames now; what it would do is known
            if (RenameMode == rmChangeName) {
                // The run works on its own copy of the options and hands it back when it has
                // ended; a start number that does not convert leaves them as they were.
                auto options = std::make_shared<TNumberingOptions>(NumberingOptions);
                StartRun(
                    std::move(selection),
                    [bytes, options](const TSelection& chosen, TRunReport& report) {
                        RenameNumbered(chosen, bytes, *options, report);
                    },
                    [this, options] {
                        NumberingOptions = *options;
                        ShowFinishPage(*this);
                    });
            } else if (RenameMode == rmChangeExtension) {
                StartRun(
                    std::move(selection),
                    [bytes](const TSelection& chosen, TRunReport& report) {
                        ReplaceExtensions(chosen, bytes, report);
                    },
                    [this] { ShowFinishPage(*this); });
            }
        },
        this);
}

void TForm1::SpeedButton3Click() {
    // The loop ends once this handler has returned.
    RunGuarded([] { QCoreApplication::exit(0); }, this);
}

void TForm1::SpeedButton4Click() {
    RunGuarded(
        [this] {
            RenameMode = rmChangeName;
            MaskEdit1->setAccessibleName(QStringLiteral("Новое имя файла без расширения"));
            Panel4->hide();
            Panel2->show();
            CheckBox1->show();
            Selfnum1->show();
            Label2->setText(QStringLiteral("Новое имя файла без расширения:"));
            NamePreview->Begin(ChosenFiles(*OpenDialog1), [this] { return NamePageAsk(*this); });
            NamePreview->Update();
        },
        this);
}

void TForm1::SpeedButton5Click() {
    RunGuarded(
        [this] {
            RenameMode = rmChangeExtension;
            MaskEdit1->setAccessibleName(QStringLiteral("Новое расширение файла"));
            Panel4->hide();
            Panel2->show();
            Label2->setText(QStringLiteral("Новое расширение файла:"));
            NamePreview->Begin(ChosenFiles(*OpenDialog1), [this] { return NamePageAsk(*this); });
            NamePreview->Update();
        },
        this);
}

void TForm1::SpeedButton6Click() {
    RunGuarded(
        [this] {
            StartRun(
                ChosenFiles(*OpenDialog1),
                [](const TSelection& selection, TRunReport& report) {
                    ChangeExtensionCase(selection, cdUpper, report);
                },
                [this] { ShowFinishPage(*this); });
        },
        this);
}

void TForm1::SpeedButton7Click() {
    RunGuarded(
        [this] {
            StartRun(
                ChosenFiles(*OpenDialog1),
                [](const TSelection& selection, TRunReport& report) {
                    ChangeExtensionCase(selection, cdLower, report);
                },
                [this] { ShowFinishPage(*this); });
        },
        this);
}

void TForm1::CheckBox1Click() {
    RunGuarded(
        [this] {
            CountClick(TwoDigitClicks, NumberingOptions.TwoDigit);
            NamePreview->Update();
        },
        this);
}

void TForm1::Selfnum1Click() {
    RunGuarded(
        [this] {
            CountClick(StartNumberClicks, NumberingOptions.UseStartNumber);
            // The typed start number stays in the box while it is hidden.
            if (NumberingOptions.UseStartNumber) {
                Nacnum1->show();
                Selfnum1->setText(QStringLiteral("Не задавать нач.номер"));
            } else {
                Nacnum1->hide();
                Selfnum1->setText(QStringLiteral("Задать начальный номер"));
            }
            NamePreview->Update();
        },
        this);
}

void TForm1::CheckBox2Click() {
    RunGuarded(
        [this] {
            CountClick(FromZeroClicks, NumberingOptions.FromZero);
            NamePreview->Update();
        },
        this);
}

void TForm1::SpeedButton8Click() {
    RunGuarded([this] { ShowRefusalList(this, Label7->text(), LastReport->refusals); }, this);
}
