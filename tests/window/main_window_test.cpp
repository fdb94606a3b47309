// The built window against its design: every control's kind, page, place, size, text, font,
// visibility and focus; what shows at start; the fit of every text; the tab chain; the tooltip
// and the binding of the ten click handlers.
#include "window/main_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace {

// A null QString comes back for a widget with no text of its own, such as the page frames; it
// compares equal to the "" that their rows expect. QAbstractButton covers push buttons and check
// boxes alike.
QString TextOf(const QWidget* widget) {
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    return QString();
}

// The rectangle in which the widget's style draws the text.
QRect TextArea(const QWidget* widget) {
    // initFrom copies the widget's rectangle, state and font metrics into the option, and the
    // style then takes off its own margins. For a check box that leaves out the indicator, so the
    // area is narrower than the widget.
    if (auto* box = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom does not fill in the frame's line width, and the style insets the contents of a
        // line edit by it; without this line the area would come out too large.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    }
    // Labels end up here: their text may use everything inside the frame.
    return widget->contentsRect();
}

// Compared with a control's whole text, so a longer text that merely contains one of these does
// not count. Label3, Label6 and Label7 do carry such texts until the finish page is filled.
const QStringList kDesignTexts = {"текст1", "текст2", "Label3", "Label4", "Label6", "Label7"};

} // namespace

// QTest runs each private slot as a test, calling init before and cleanup after every one and
// every data row, so no test sees what another did to its form. Helpers stay outside the slots
// section, or they would be run as tests.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Owns the form and, through it, every control; a control's pointer is dead once this is reset
    // or replaced.
    std::unique_ptr<TForm1> form_;

    // Searches the whole tree below the form by object name. The result is null when no control
    // has that name, and the form itself is never found.
    QWidget* Control(const QString& name) { return form_->findChild<QWidget*>(name); }

    // The form shown and active, with the given page in view, as the flow would leave it.
    void ShowPage(QWidget* page) {
        // Sets only the pages' own flags. A control hidden by itself, such as CheckBox1 or
        // Nacnum1, stays hidden when its page comes into view, so a test that needs it shows it
        // separately.
        for (QWidget* each : {form_->Panel1, form_->Panel2, form_->Panel3, form_->Panel4})
            each->setVisible(each == page);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // QApplication::focusWidget() gives a control only while its window is active, and the tab
        // chain test depends on it.
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

private slots:
    void init() {
        form_ = std::make_unique<TForm1>();
        // A widget is normally polished just before it is first shown, and only then has the fonts
        // and palette its style gives it. Several tests read fonts and sizes of a form they never
        // show, so the polishing is done here.
        form_->ensurePolished();
        for (QWidget* child : form_->findChildren<QWidget*>())
            child->ensurePolished();
    }
    // Runs after a failed test too, so a window left on the screen cannot take the focus from the
    // next test's form.
    void cleanup() { form_.reset(); }

    // Reads the form before it is shown, so these are the values it was built with, untouched by a
    // window manager.
    void windowAsDesigned() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("ЗЕЛУМБАР"));
        QCOMPARE(form_->size(), QSize(306, 217));
        // Equal bounds are what keeps the window managers from letting the frame be dragged.
        QCOMPARE(form_->minimumSize(), QSize(306, 217));
        QCOMPARE(form_->maximumSize(), QSize(306, 217));
        QCOMPARE(form_->pos(), QPoint(210, 259));
        QCOMPARE(form_->focusPolicy(), Qt::NoFocus);
    }

    // Shown on a screen with room for it, the window stands where the design puts it.
    void shownAtDesignedPlaceWhereItFits() {
        // The window alone reaches x = 516 and y = 476 (210 + 306 and 259 + 217), so this holds
        // only on a screen with at least that much room and the frame's besides.
        ShowPage(form_->Panel1);
        QCOMPARE(form_->pos(), QPoint(210, 259));
        QCOMPARE(form_->size(), QSize(306, 217));
    }

    // A frame of 308 x 219 (the window and a frame one pixel wide) on screens of several sizes.
    void fitOnScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        // Its right edge is at 210 + 308 = 518 and its lower edge at 259 + 219 = 478; each row
        // turns on whether these lie inside the available area.
        const QRect designed(210, 259, 308, 219);
        // clang-format off
        QTest::newRow("fits") << designed << QRect(0, 0, 1024, 768) << designed;
        // The boundary case: both edges touch the end of the area exactly, which still counts as
        // fitting, so nothing moves.
        QTest::newRow("fits to the last pixel") << designed << QRect(0, 0, 518, 478) << designed;
        // Neither axis fits, so both are centred: (512 - 308) / 2 = 102 and (384 - 219) / 2 = 82,
        // rounded down.
        QTest::newRow("200 % of 1024 x 768") << designed << QRect(0, 0, 512, 384) << QRect(102, 82, 308, 219);
        // The axes are settled separately: 478 is past 440, so y becomes (440 - 219) / 2 = 110,
        // while x fits and keeps 210.
        QTest::newRow("a panel along the bottom") << designed << QRect(0, 0, 1024, 440) << QRect(210, 110, 308, 219);
        // The centre is counted from the area's own left edge: 300 + (724 - 308) / 2 = 508.
        QTest::newRow("a panel along the left") << designed << QRect(300, 0, 724, 768) << QRect(508, 259, 308, 219);
        // The designed x lies left of this screen altogether: 1024 + (800 - 308) / 2 = 1270.
        QTest::newRow("a second screen to the right") << designed << QRect(1024, 0, 800, 600) << QRect(1270, 259, 308, 219);
        // Coordinates may be negative: -600 + (600 - 219) / 2 = -410, with the half pixel dropped
        // from 190.5.
        QTest::newRow("a screen above") << designed << QRect(0, -600, 800, 600) << QRect(210, -410, 308, 219);
        // A frame larger than the area in both directions is cut down to the area itself.
        QTest::newRow("smaller than the window") << designed << QRect(0, 0, 300, 200) << QRect(0, 0, 300, 200);
        // Only the width is cut, from 308 to 256; the height fits at y = 259 and is left alone.
        QTest::newRow("narrower than the window") << designed << QRect(0, 0, 256, 768) << QRect(0, 259, 256, 219);
        // clang-format on
    }

    void fitOnScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(FitOnScreen(frame, available), fitted);
        // By now the result equals the row's rectangle, so this checks the table as well: no row
        // may expect a frame that sticks out of its area.
        QVERIFY(available.contains(fitted));
    }

    void pagesAreRaisedPanels() {
        for (QFrame* page : {form_->Panel1, form_->Panel2, form_->Panel3, form_->Panel4}) {
            QCOMPARE(page->frameShape(), QFrame::Panel);
            QCOMPARE(page->frameShadow(), QFrame::Raised);
            QCOMPARE(page->lineWidth(), 1);
            // QFontInfo tells the font really in use after matching, in pixels, whereas
            // QFont::pixelSize() gives -1 for a font set in points.
            QCOMPARE(QFontInfo(page->font()).pixelSize(), 11);
        }
    }

    // The row's tag is the control's object name, by which the test finds it. The geometry is
    // relative to the parent, and "visible" is the control's own flag: Label2 has true although
    // its page, Panel2, has false.
    void controlsAsDesigned_data() {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<Qt::FocusPolicy>("focus");

        // QTest requires each value of a row to have exactly the type of its column, and these
        // constants keep the enum type. StrongFocus takes the focus by Tab and by click.
        const auto no = Qt::NoFocus;
        const auto tab = Qt::StrongFocus;
        // clang-format off
        QTest::newRow("Panel1") << "QFrame" << "TForm1" << QRect(0, 0, 305, 217) << "" << 11 << false << true << no;
        QTest::newRow("Panel2") << "QFrame" << "TForm1" << QRect(0, 0, 305, 217) << "" << 11 << false << false << no;
        QTest::newRow("Panel3") << "QFrame" << "TForm1" << QRect(0, 0, 305, 217) << "" << 11 << false << false << no;
        QTest::newRow("Panel4") << "QFrame" << "TForm1" << QRect(0, 0, 305, 217) << "" << 11 << false << false << no;
        QTest::newRow("Label1") << "QLabel" << "Panel1" << QRect(2, 72, 297, 25) << "Выберите файлы для переименования:" << 13 << true << true << no;
        QTest::newRow("SpeedButton1") << "QPushButton" << "Panel1" << QRect(112, 120, 81, 22) << "Обзор" << 13 << true << true << tab;
        QTest::newRow("Label2") << "QLabel" << "Panel2" << QRect(24, 16, 273, 17) << "Новое имя файла без расширения:" << 13 << true << true << no;
        QTest::newRow("SpeedButton2") << "QPushButton" << "Panel2" << QRect(120, 168, 81, 22) << "Ввод" << 13 << true << true << tab;
        QTest::newRow("LLL") << "QLabel" << "Panel2" << QRect(256, 184, 3, 13) << "" << 11 << false << false << no;
        QTest::newRow("Selfnum1") << "QPushButton" << "Panel2" << QRect(24, 104, 151, 22) << "Задать начальный номер" << 11 << false << true << tab;
        QTest::newRow("MaskEdit1") << "QLineEdit" << "Panel2" << QRect(24, 136, 265, 25) << "" << 15 << false << true << tab;
        // Hidden by its own flag, like Nacnum1, Label7 and SpeedButton8: bringing the page into
        // view is not enough to show it.
        QTest::newRow("CheckBox1") << "QCheckBox" << "Panel2" << QRect(24, 56, 209, 17) << "Нумерация в виде 00, 01, 02 и т.д." << 11 << false << false << tab;
        QTest::newRow("Nacnum1") << "QLineEdit" << "Panel2" << QRect(184, 104, 105, 21) << "" << 12 << false << false << tab;
        QTest::newRow("CheckBox2") << "QCheckBox" << "Panel2" << QRect(24, 80, 193, 17) << "Нумерация с нуля" << 11 << false << true << tab;
        QTest::newRow("Label3") << "QLabel" << "Panel3" << QRect(16, 32, 273, 16) << "Label3" << 13 << true << true << no;
        QTest::newRow("SpeedButton3") << "QPushButton" << "Panel3" << QRect(112, 120, 81, 22) << "Выход" << 13 << true << true << tab;
        QTest::newRow("Label5") << "QLabel" << "Panel3" << QRect(16, 64, 161, 16) << "Всего переименовано:" << 13 << false << true << no;
        QTest::newRow("Label6") << "QLabel" << "Panel3" << QRect(176, 64, 89, 16) << "Label6" << 13 << true << true << no;
        QTest::newRow("Label7") << "QLabel" << "Panel3" << QRect(2, 88, 297, 16) << "Label7" << 13 << false << false << no;
        QTest::newRow("SpeedButton8") << "QPushButton" << "Panel3" << QRect(200, 120, 89, 22) << "Подробнее…" << 11 << false << false << tab;
        QTest::newRow("Label4") << "QLabel" << "Panel4" << QRect(2, 32, 297, 25) << "Что вы хотите сделать:" << 13 << true << true << no;
        QTest::newRow("SpeedButton4") << "QPushButton" << "Panel4" << QRect(16, 64, 281, 22) << "Изменить имя файла" << 13 << true << true << tab;
        QTest::newRow("SpeedButton5") << "QPushButton" << "Panel4" << QRect(16, 96, 281, 22) << "Изменить расширение файла" << 13 << true << true << tab;
        QTest::newRow("SpeedButton6") << "QPushButton" << "Panel4" << QRect(16, 128, 281, 22) << "Повысить регистр расширения" << 13 << true << true << tab;
        QTest::newRow("SpeedButton7") << "QPushButton" << "Panel4" << QRect(16, 160, 281, 22) << "Понизить регистр расширения" << 13 << true << true << tab;
        // clang-format on
    }

    void controlsAsDesigned() {
        QFETCH(QString, className);
        QFETCH(QString, page);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, visible);
        QFETCH(Qt::FocusPolicy, focus);

        QWidget* control = Control(QTest::currentDataTag());
        QVERIFY(control);
        // className() names the most derived class that declares Q_OBJECT, so a control whose own
        // subclass declares it would fail here although it still is, say, a QLineEdit.
        QCOMPARE(control->metaObject()->className(), className);
        QCOMPARE(control->parentWidget()->objectName(), page);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(TextOf(control), text);
        const QFontInfo font(control->font());
        // A missing font is silently replaced by another, and the family read through QFontInfo
        // shows it.
        QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.weight(), bold ? QFont::Bold : QFont::Normal);
        // The form is not shown here, so isVisible() would be false for every control; isHidden()
        // tells the control's own flag whatever its parents do.
        QCOMPARE(!control->isHidden(), visible);
        QCOMPARE(control->focusPolicy(), focus);
        // The two sides agree when CheckBox1 has a tooltip and every other control has none.
        QCOMPARE(control->toolTip().isEmpty(), control != form_->CheckBox1);

        if (auto* label = qobject_cast<QLabel*>(control)) {
            // These three stand at the left of their boxes; all other labels are centred. Every
            // label keeps its text at the top.
            const bool centred =
                !QStringList{"Label5", "Label6", "LLL"}.contains(label->objectName());
            QCOMPARE(label->alignment(),
                     (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
            QVERIFY(!label->wordWrap());
            // With automatic detection, a text containing something like markup would be drawn as
            // rich text instead of as it is written.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QVERIFY(!button->isFlat());
            // This includes Selfnum1, which acts as a switch: its state is not held in the button,
            // so isChecked() says nothing about it.
            QVERIFY(!button->isCheckable());
            QVERIFY(!button->autoDefault());
        }
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            QVERIFY(!box->isChecked());
            QVERIFY(!box->isTristate());
        }
        // An input mask would restrict which characters can be typed and how many; despite its
        // name MaskEdit1 has none.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            QVERIFY(edit->inputMask().isEmpty());
    }

    // Shows the form without ShowPage, which would set the pages itself and hide what the
    // constructor chose.
    void onlyFirstPageShowsAtStart() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

        QStringList visiblePages;
        // QLabel is a QFrame too, so a search of the whole tree would also report Label1; the
        // pages are the form's direct children.
        for (QFrame* page : form_->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            if (page->isVisible())
                visiblePages << page->objectName();
        }
        QCOMPARE(visiblePages, QStringList{"Panel1"});

        QVERIFY(form_->Label1->isVisible() && form_->SpeedButton1->isVisible());
        QCOMPARE(form_->Label1->text(), QStringLiteral("Выберите файлы для переименования:"));
        QCOMPARE(form_->SpeedButton1->text(), QStringLiteral("Обзор"));
        QVERIFY(form_->Label1->geometry().bottom() < form_->SpeedButton1->geometry().top());
        // Asks the form for its own focus control, which is known even when the window is not the
        // active one.
        QCOMPARE(form_->focusWidget(), form_->SpeedButton1);
    }

    void designTextsAndLLLNeverShow() {
        // Every page in view in turn: what the flow shows later must not uncover a design text.
        for (QFrame* page : {form_->Panel1, form_->Panel2, form_->Panel4}) {
            ShowPage(page);
            QVERIFY(!form_->LLL->isVisible());
            for (QWidget* control : form_->findChildren<QWidget*>()) {
                // isVisible() is true only if every parent is visible as well, so this picks out
                // the controls of the page in view.
                if (control->isVisible()) {
                    QVERIFY2(!kDesignTexts.contains(TextOf(control)),
                             qPrintable(control->objectName()));
                }
            }
        }
        // The finish page is left out of the loop because Label3 and Label6 still show their
        // design texts here, where no run has filled them in. Only LLL is checked on it.
        ShowPage(form_->Panel3);
        QVERIFY(!form_->LLL->isVisible());
    }

    // Pairs a control with a text it may show; the text is measured without being set, so a
    // control can have several rows.
    void textsFitTheirBoxes_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        // The design's texts and every text the flow puts there later; the total's widest value.
        // clang-format off
        QTest::newRow("Label1 prompt") << "Label1" << "Выберите файлы для переименования:";
        QTest::newRow("Label1 none chosen") << "Label1" << "Не выбран ни один файл!";
        QTest::newRow("SpeedButton1") << "SpeedButton1" << "Обзор";
        QTest::newRow("Label2 name") << "Label2" << "Новое имя файла без расширения:";
        QTest::newRow("Label2 extension") << "Label2" << "Новое расширение файла:";
        QTest::newRow("Label2 empty entry") << "Label2" << "Введите данные!";
        QTest::newRow("SpeedButton2") << "SpeedButton2" << "Ввод";
        QTest::newRow("Selfnum1 off") << "Selfnum1" << "Задать начальный номер";
        QTest::newRow("Selfnum1 on") << "Selfnum1" << "Не задавать нач.номер";
        QTest::newRow("CheckBox1") << "CheckBox1" << "Нумерация в виде 00, 01, 02 и т.д.";
        QTest::newRow("CheckBox2") << "CheckBox2" << "Нумерация с нуля";
        // The box scrolls a text that is too long, so what matters in this row is the height: a
        // line of the 15-pixel font inside a 25-pixel box less its frame.
        QTest::newRow("MaskEdit1 line") << "MaskEdit1" << "Йй";
        // The smallest 32-bit integer, with its sign the longest that type can give: 11
        // characters.
        QTest::newRow("Nacnum1 line") << "Nacnum1" << "-2147483648";
        QTest::newRow("Label3") << "Label3" << "Завершено!";
        QTest::newRow("Label5") << "Label5" << "Всего переименовано:";
        QTest::newRow("Label6 total") << "Label6" << "2147483647";
        QTest::newRow("SpeedButton3") << "SpeedButton3" << "Выход";
        // Both counts at the largest 32-bit integer, the widest this line can become with such
        // counts.
        QTest::newRow("Label7 refusals") << "Label7" << "Не переименованы: 2147483647 из 2147483647";
        QTest::newRow("SpeedButton8") << "SpeedButton8" << "Подробнее…";
        QTest::newRow("Label4") << "Label4" << "Что вы хотите сделать:";
        QTest::newRow("SpeedButton4") << "SpeedButton4" << "Изменить имя файла";
        QTest::newRow("SpeedButton5") << "SpeedButton5" << "Изменить расширение файла";
        QTest::newRow("SpeedButton6") << "SpeedButton6" << "Повысить регистр расширения";
        QTest::newRow("SpeedButton7") << "SpeedButton7" << "Понизить регистр расширения";
        // clang-format on
    }

    void textsFitTheirBoxes() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QWidget* widget = Control(control);
        // Widths measured in a substitute font would prove nothing, so the family is settled
        // first.
        QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("Liberation Sans"));

        const QFontMetrics metrics(widget->font());
        const QRect area = TextArea(widget);
        const int width = metrics.horizontalAdvance(text);
        // The advance width is compared with the area the style leaves for text, not with the
        // widget's width, so a button's border or a check box's indicator cannot hide an overflow.
        QVERIFY2(width <= area.width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(width).arg(area.width())));
        QVERIFY2(
            metrics.height() <= area.height(),
            qPrintable(
                QStringLiteral("%1 px high in %2 px").arg(metrics.height()).arg(area.height())));
    }

    void longLabelTextIsCutNotWrapped() {
        ShowPage(form_->Panel1);
        // Far wider than the 297-pixel box, so the text would have to wrap or be cut, or the label
        // would have to grow; the geometry check below excludes the last.
        form_->Label1->setText(QString(200, QChar(u'Ж')));
        QCoreApplication::processEvents();
        QCOMPARE(form_->Label1->geometry(), QRect(2, 72, 297, 25));

        // One line at the top of the box: the lower part of the box stays empty.
        const QImage image = form_->Label1->grab().toImage();
        // The bottom left pixel lies below the first line of text, so it gives the bare background
        // to compare with.
        const QColor background = image.pixelColor(0, image.height() - 1);
        const int lineHeight = QFontMetrics(form_->Label1->font()).height();
        // Starts one row below the line's height; a second, wrapped line would leave ink in these
        // rows.
        for (int y = lineHeight + 1; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y), background);
        }
        // Without this an empty label would pass the test as well: some pixel halfway down the
        // line must differ from the background.
        bool inked = false;
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixelColor(x, lineHeight / 2) != background;
        QVERIFY(inked);
    }

    void totalStandsInCreamBox() {
        ShowPage(form_->Panel3);
        const QImage total = form_->Label6->grab().toImage();
        const QImage caption = form_->Label5->grab().toImage();
        // The text is short and stands at the top left, so the bottom right corner shows the box's
        // fill and no ink.
        const QPoint corner(total.width() - 1, total.height() - 1);
        QCOMPARE(total.pixelColor(corner), QColor(255, 251, 240));
        // The caption beside it must show the page's own colour, so the cream belongs to the total
        // alone.
        QCOMPARE(caption.pixelColor(0, caption.height() - 1),
                 form_->Panel3->palette().color(QPalette::Window));
    }

    // The total keeps the dark text of its cream box under a dark palette, where the page's
    // own text turns light.
    void totalReadableUnderDarkPalette() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        // The form made by init was built under the default palette; a new one built after the
        // change shows how the constructor copes with a dark one.
        form_ = std::make_unique<TForm1>();
        form_->Label6->setText("2147483647");
        ShowPage(form_->Panel3);
        const QImage total = form_->Label6->grab().toImage();
        // Put back before the first check of the picture, because a failing check leaves the
        // function at once and the dark palette would stay for the tests that follow.
        QApplication::setPalette(QPalette());

        const QColor cream(255, 251, 240);
        int inked = 0;
        for (int y = 0; y < total.height(); ++y) {
            for (int x = 0; x < total.width(); ++x) {
                const QColor pixel = total.pixelColor(x, y);
                if (pixel == cream)
                    continue;
                // White, the page's text colour here, has lightness 255, while the cream has (255
                // + 240) / 2, about 248; text that followed the palette would therefore fail the
                // check below.
                ++inked;
                // Anti-aliased edges lie between the ink and the cream, never lighter.
                QVERIFY2(pixel.lightness() <= cream.lightness(), qPrintable(pixel.name()));
            }
        }
        // Guards against an empty picture, in which the loop above would have found nothing to
        // object to.
        QVERIFY(inked > 50);
        int darkest = 255;
        for (int y = 0; y < total.height(); ++y) {
            for (int x = 0; x < total.width(); ++x)
                darkest = std::min(darkest, total.pixelColor(x, y).lightness());
        }
        // Somewhere a stroke covers its pixel fully, and there the ink must be pure black; a grey
        // text would pass the earlier check but not this one.
        QCOMPARE(darkest, 0);
    }

    // What a screen reader finds: the boxes' names and the labels that describe them.
    void accessibleNamesAndLabels_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("MaskEdit1") << "MaskEdit1"
                                   << "Новое имя файла без расширения"
                                   << "Label2";
        // The describing control here is a button, which has no buddy as a QLabel has, so the
        // relation has to come from somewhere other than setBuddy.
        QTest::newRow("Nacnum1") << "Nacnum1"
                                 << "Начальный номер"
                                 << "Selfnum1";
        // The accessible name of a label is its text, here still the design text.
        QTest::newRow("Label6") << "Label6"
                                << "Label6"
                                << "Label5";
    }

    void accessibleNamesAndLabels() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, label);
        // Nacnum1 and Label6 are not in view even now; names and relations are expected of hidden
        // controls too.
        ShowPage(form_->Panel2);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(Control(control));
        QAccessibleInterface* describing = QAccessible::queryAccessibleInterface(Control(label));
        QVERIFY(box && describing);
        QCOMPARE(box->text(QAccessible::Name), name);

        const auto labels = box->relations(QAccessible::Label);
        // Exactly one: a second label would make a screen reader announce the box twice.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), Control(label));
        QCOMPARE(labels[0].second, QAccessible::Relation(QAccessible::Label));
        // No controlling tie is reported beside the label, not even for Nacnum1, which Selfnum1
        // shows and hides.
        QVERIFY(box->relations(QAccessible::Controlled).isEmpty());
        // The way back is asked only of a QLabel, so the row of Nacnum1, described by a button,
        // skips it.
        if (qobject_cast<QLabel*>(Control(label))) {
            // A label tells whom it labels, too.
            const auto labelled = describing->relations(QAccessible::Labelled);
            QCOMPARE(labelled.size(), 1);
            QCOMPARE(labelled[0].first->object(), Control(control));
        }
    }

    // The start number box still reads and edits as a text box for a screen reader.
    void startNumberBoxIsEditableText() {
        // The box is hidden by its own flag, and showing the page alone would leave it so.
        form_->Nacnum1->show();
        ShowPage(form_->Panel2);
        form_->Nacnum1->setText("12");
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form_->Nacnum1);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QVERIFY(box->state().editable && box->state().focusable);
        QCOMPARE(box->text(QAccessible::Value), "12");
        QAccessibleTextInterface* text = box->textInterface();
        // Null would mean that the interface offers no text access at all, and the calls below go
        // through this pointer.
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 2);
        QCOMPARE(text->text(0, 2), "12");
        // Offset 2 is the end of "12", so the insertion gives "123", and it must reach the widget
        // itself.
        box->editableTextInterface()->insertText(2, "3");
        QCOMPARE(form_->Nacnum1->text(), "123");
        // Selection number 0 from offset 1 up to but not including 3, which in "123" is "23".
        text->setSelection(0, 1, 3);
        QCOMPARE(form_->Nacnum1->selectedText(), "23");
        QCOMPARE(text->selectionCount(), 1);
    }

    // The relations change nothing that shows: the captions keep their text and no box takes a
    // shortcut.
    void labelsKeepTheirLook() {
        // A buddy gives a label a shortcut only when its text marks a letter with an ampersand;
        // the texts checked below have none.
        QCOMPARE(form_->Label2->buddy(), form_->MaskEdit1);
        QCOMPARE(form_->Label5->buddy(), form_->Label6);
        QCOMPARE(form_->Label2->text(), QStringLiteral("Новое имя файла без расширения:"));
        QCOMPARE(form_->Label5->text(), QStringLiteral("Всего переименовано:"));
    }

    void editBoxesHaveNoLengthLimit_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("MaskEdit1") << "MaskEdit1";
        QTest::newRow("Nacnum1") << "Nacnum1";
    }

    void editBoxesHaveNoLengthLimit() {
        QFETCH(QString, control);
        auto* edit = qobject_cast<QLineEdit*>(Control(control));
        // Past QLineEdit's own default limit of 32767.
        const QString text(100000, QChar(u'я'));
        edit->setText(text);
        // setText silently cuts a text to the box's maximum length, so only comparing the whole
        // text shows that no limit applies.
        QCOMPARE(edit->text(), text);
    }

    // Tab goes through every button and box of the page in view, from the control the page opens
    // with, and round again; hidden ones are passed over. On the name page the boxes keep the
    // design's order (name, two digits, start number, from zero), each button beside its box.
    void tabChainThroughEveryControl_data() {
        // "shown" lists the controls to uncover before the page opens. "chain" begins and ends
        // with the same control, so a page with four stops has five entries, and the last step
        // proves that the focus comes round.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("chain");
        // clang-format off
        QTest::newRow("files") << "Panel1" << QStringList{}
            << QStringList{"SpeedButton1", "SpeedButton1"};
        QTest::newRow("operations") << "Panel4" << QStringList{}
            << QStringList{"SpeedButton4", "SpeedButton5", "SpeedButton6", "SpeedButton7", "SpeedButton4"};
        QTest::newRow("extension page") << "Panel2" << QStringList{}
            << QStringList{"MaskEdit1", "SpeedButton2", "Selfnum1", "CheckBox2", "MaskEdit1"};
        QTest::newRow("name page") << "Panel2" << QStringList{"CheckBox1"}
            << QStringList{"MaskEdit1", "SpeedButton2", "CheckBox1", "Selfnum1", "CheckBox2", "MaskEdit1"};
        QTest::newRow("name page, start number") << "Panel2" << QStringList{"CheckBox1", "Nacnum1"}
            << QStringList{"MaskEdit1", "SpeedButton2", "CheckBox1", "Selfnum1", "Nacnum1", "CheckBox2", "MaskEdit1"};
        QTest::newRow("extension page, start number") << "Panel2" << QStringList{"Nacnum1"}
            << QStringList{"MaskEdit1", "SpeedButton2", "Selfnum1", "Nacnum1", "CheckBox2", "MaskEdit1"};
        QTest::newRow("finish") << "Panel3" << QStringList{}
            << QStringList{"SpeedButton3", "SpeedButton3"};
        QTest::newRow("finish, refused files") << "Panel3" << QStringList{"SpeedButton8"}
            << QStringList{"SpeedButton3", "SpeedButton8", "SpeedButton3"};
        // clang-format on
    }

    void tabChainThroughEveryControl() {
        QFETCH(QString, page);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, chain);
        for (const QString& control : shown)
            Control(control)->show();
        ShowPage(Control(page));

        // The first entry is read before any key is sent, so it also checks which control the page
        // opens with.
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int step = 1; step < chain.size(); ++step) {
            // Each key goes to whichever control has the focus at that moment, just as a typed key
            // would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, chain);

        // Shift+Tab goes the same way back.
        QStringList back{QApplication::focusWidget()->objectName()};
        for (int step = 1; step < chain.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            // Putting each stop in front lets the same chain serve for both directions: on the
            // operations page the list grows from 4 to 7, 4 and so on to 4, 5, 6, 7, 4.
            back.prepend(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(back, chain);
    }

    void twoDigitOptionShowsItsHint() {
        form_->CheckBox1->show();
        ShowPage(form_->Panel2);
        const QPoint centre = form_->CheckBox1->rect().center();
        // The event is sent directly instead of resting the mouse over the box and waiting for the
        // tooltip delay; it needs the point both in the box's and in the screen's coordinates.
        QHelpEvent event(QEvent::ToolTip, centre, form_->CheckBox1->mapToGlobal(centre));
        QApplication::sendEvent(form_->CheckBox1, &event);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("Нумеровать простые числа ввиде 01, 02, 03 и тд."));
        // The tooltip is a window of its own and would otherwise stay up into the next test.
        QToolTip::hideText();
    }

    void designBindsEachHandlerOnce() {
        // Pairs each control with the form's slot for its click. The test takes these connections
        // apart, so the form cannot be used afterwards; init builds a fresh one for the next test.
        const QList<QPair<QString, QByteArray>> bindings = {
            {"SpeedButton1", "SpeedButton1Click()"}, {"SpeedButton2", "SpeedButton2Click()"},
            {"SpeedButton3", "SpeedButton3Click()"}, {"SpeedButton4", "SpeedButton4Click()"},
            {"SpeedButton5", "SpeedButton5Click()"}, {"SpeedButton6", "SpeedButton6Click()"},
            {"SpeedButton7", "SpeedButton7Click()"}, {"CheckBox1", "CheckBox1Click()"},
            {"Selfnum1", "Selfnum1Click()"},         {"CheckBox2", "CheckBox2Click()"},
            {"SpeedButton8", "SpeedButton8Click()"},
        };
        for (const auto& [control, handler] : bindings) {
            // disconnect returns true only if it removed something. The leading "1" is the mark
            // that the SLOT macro puts before a signature, added by hand because the name comes
            // from the table.
            QObject* sender = Control(control);
            // The form's connection table itself: the pair is there, then nothing else is left
            // between this control and the form (no other handler, signal or second binding).
            QVERIFY2(QObject::disconnect(sender, SIGNAL(clicked()), form_.get(), "1" + handler),
                     qPrintable(control));
            // Null for the signal and the slot matches any connection between the two objects. It
            // must come after the named disconnect, or it would remove the very binding being
            // looked for.
            QVERIFY2(!QObject::disconnect(sender, nullptr, form_.get(), nullptr),
                     qPrintable(control));
        }
        // By now the listed bindings are gone, so every control, listed or not, must have no
        // connection to the form left.
        for (QWidget* other : form_->findChildren<QWidget*>()) {
            QVERIFY2(!QObject::disconnect(other, nullptr, form_.get(), nullptr),
                     qPrintable(other->objectName()));
        }
    }

    void doubleClickOnSpeedButtonGivesTwoClicks() {
        ShowPage(form_->Panel2);
        QSignalSpy clicks(form_->Selfnum1, &QAbstractButton::clicked);
        // Through the window, as the system delivers it: press, release, press, release.
        const QPoint centre = form_->Selfnum1->mapTo(form_.get(), form_->Selfnum1->rect().center());
        // The point is in the window's coordinates: Selfnum1 stands at (24, 104) with its centre
        // at (75, 10) inside it, which gives (99, 114).
        QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {}, centre);
        // The second press arrives as a double-click event; a button that ignored it would give
        // one click here, and a quick user would flip the option only once.
        QCOMPARE(clicks.count(), 2);
    }
};

// Supplies main with a QApplication, which widgets need before the first is made. The moc include
// that follows is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
