#include "window/main_window.h"

#include "window/accessible_relations.h"
#include "window/accessible_roles.h"
#include "window/error_box.h"
#include "window/fit/window_fit.h"
#include "window/font_substitutes.h"
#include "window/keyboard_press.h"
#include "window/page_focus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), OpenDialog1(std::make_unique<TOpenDialog>(this)),
      progress_(new TRunProgress(this)) {
    // The design names Windows faces; map them before any font of the design is resolved.
    InstallFontSubstitutes();
    setupUi(this);
    // Where the frame's top-left corner stands at start; uic keeps only the size of a window.
    move(210, 259);

    Label1->setText(QStringLiteral("Выберите файлы для переименования:"));
    Label2->setText(QStringLiteral("Новое имя файла без расширения:"));
    Label4->setText(QStringLiteral("Что вы хотите сделать:"));

    // What a screen reader says for each box, and which text on the page describes it. A
    // label's buddy gives the relation; none of these labels has a mnemonic, so nothing else
    // changes.
    MaskEdit1->setAccessibleName(QStringLiteral("Новое имя файла без расширения"));
    Label2->setBuddy(MaskEdit1);
    Nacnum1->setAccessibleName(QStringLiteral("Начальный номер"));
    SetLabelledBy(Nacnum1, Selfnum1);
    Label5->setBuddy(Label6);
    SpeakAsWindow(this);
    SpeakAsPage(Panel1, Label1);
    SpeakAsPage(Panel2, Label2);
    SpeakAsPage(Panel3, Label3);
    SpeakAsPage(Panel4, Label4);

    // The whole wizard by keyboard: each page opens with the focus on what it asks for, Tab
    // goes through its controls in reading order (the design's tab stops), and Return presses
    // the button with the focus; in the name page's boxes it presses «Ввод».
    FocusOnShow(Panel1, SpeedButton1);
    FocusOnShow(Panel4, SpeedButton4);
    FocusOnShow(Panel2, MaskEdit1);
    FocusOnShow(Panel3, SpeedButton3);
    for (QPushButton* button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4,
                                SpeedButton5, SpeedButton6, SpeedButton7, SpeedButton8, Selfnum1})
        PressOnReturn(button, button);
    PressOnReturn(MaskEdit1, SpeedButton2);
    PressOnReturn(Nacnum1, SpeedButton2);

    // Every keystroke in either box asks the preview anew; the toggles ask in their handlers.
    // Bound to the preview, not to the window: a screen reader would take a connection between
    // two widgets for one controlling the other.
    NamePreview = std::make_unique<TNamePreview>(*Panel2, *PreviewList, *PreviewCounts);
    connect(MaskEdit1, &QLineEdit::textChanged, NamePreview.get(), &TNamePreview::Update);
    connect(Nacnum1, &QLineEdit::textChanged, NamePreview.get(), &TNamePreview::Update);
}

TForm1::~TForm1() = default;

void TForm1::StartRun(TSelection selection, std::function<void(const TSelection&, TRunReport&)> run,
                      std::function<void()> finish) {
    if (worker_.Running())
        return;
    finish_ = std::move(finish);
    // Until the run ends the window takes no clicks or keys: nothing may start a second run or
    // change an option. It is not disabled, so a short run looks as if it had no thread at all.
    QApplication::instance()->installEventFilter(this);
    // Shared with the progress, which names the file being renamed.
    auto files = std::make_shared<const TSelection>(std::move(selection));
    worker_.Start([files, run = std::move(run)](TRunReport& report) { run(*files, report); }, this,
                  [this] { EndRun(); });
    progress_->Start(files, worker_.Report());
}

void TForm1::EndRun() {
    progress_->Finish();
    QApplication::instance()->removeEventFilter(this);
    std::function<void()> finish = std::exchange(finish_, nullptr);
    RunGuarded(
        [&] {
            LastReport = worker_.Finish();
            if (!closeAfterRun_)
                finish();
        },
        this);
    emit RunEnded();
    if (closeAfterRun_)
        close();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!placed_) {
        placed_ = true;
        KeepOnScreen();
    }
}

void TForm1::KeepOnScreen() {
    // The designed place counts pixels of 96 dpi: at 200 % on a 1024 x 768 screen, which is
    // 512 x 384 of them, the window would reach 516, 476 and «Обзор» be out of reach. A window
    // manager's frame, known only after the window is mapped, counts too.
    KeepFramedOnScreen(this);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (worker_.Running()) {
        // The run stops after the file being renamed; the window closes once it has.
        worker_.Report().stopRequested.store(true);
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // The progress dialog is a window of its own and keeps its input.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
