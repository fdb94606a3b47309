// The open dialog readable at the size it opens at, on the screen and at the scale or font
// dots per inch the test is started with (the offscreen platform's configuration, and
// QT_SCALE_FACTOR or QT_FONT_DPI): the names of a camera folder whole in their column by the
// font's metrics, «Места» narrowed before any name is cut and its names whole where the row has
// room, a name too long even so cut in the middle with its whole text in a tooltip that fits the
// screen, and a long status line elided without widening the dialog.
#include "tests/window/open_dialog/dialog_driver.h"

#include "window/open_dialog/elided_label.h"
#include "window/open_dialog/places_panel.h"

#include <QHelpEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

TFileListView* List(TOpenDialogWindow* dialog) {
    return static_cast<TFileListView*>(Child(dialog, "fileList"));
}

// The width a cell needs to show its text and icon whole, by the list's font and style.
int NeededWidth(TFileListView* list, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    option.decorationSize = QSize(icon, icon);
    return QStyledItemDelegate().sizeHint(option, index).width();
}

// The tooltip the list shows over a row's name.
QString ToolTipOver(TFileListView* list, int row) {
    QToolTip::hideText();
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A tooltip's lines fit the screen's width, and read as `whole` with their breaks left out.
void ExpectToolTipFits(QWidget* over, const QString& tip, const QString& whole) {
    QCOMPARE(QString(tip).remove(QLatin1Char('\n')), whole);
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : tip.split(QLatin1Char('\n'))) {
        QVERIFY2(metrics.horizontalAdvance(line) < over->screen()->availableGeometry().width(),
                 qPrintable(line));
    }
}

QString Scale() {
    return QStringLiteral("scale %1, font dpi %2")
        .arg(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")),
             qEnvironmentVariable("QT_FONT_DPI", QStringLiteral("-")));
}

} // namespace

class DialogReadableTest : public QObject {
    Q_OBJECT

private slots:
    void cameraNamesFitTheirColumn() {
        QTemporaryDir folder;
        const std::string path = Bytes(folder.path());
        QStringList names;
        for (int i = 1; i <= 30; ++i)
            names << QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        names << QStringLiteral("DSC_20240512_143015.JPG")
              << QStringLiteral("PXL_20240512_143015123.MP4")
              << QStringLiteral("IMG_20240512_143015_HDR.JPG") << QStringLiteral("MVI_0042.MOV")
              << QStringLiteral("заметки о поездке на море летом.txt");
        for (const QString& name : names)
            WriteFile(path, Bytes(name));
        UseDialog(folder.path(), [&](TOpenDialogWindow* dialog) {
            TFileListView* list = List(dialog);
            QHeaderView* header = list->header();
            const int column = header->sectionSize(TFolderModel::NameColumn);
            qInfo("%s: dialog %d×%d, columns %d %d %d %d (hidden: %d) of the list's %d, places "
                  "%d, screen %d×%d",
                  qPrintable(Scale()), dialog->width(), dialog->height(), column,
                  header->sectionSize(1), header->sectionSize(2), header->sectionSize(3),
                  header->isSectionHidden(3), list->width(), Child(dialog, "places")->width(),
                  dialog->screen()->availableGeometry().width(),
                  dialog->screen()->availableGeometry().height());
            // The numbered photos are whole on every screen; a longer name may be cut only once
            // «Места» is as narrow as it goes and «Снято», with no date yet, as its header.
            auto* places = qobject_cast<TPlacesPanel*>(Child(dialog, "places"));
            const int least = 6 * dialog->fontMetrics().averageCharWidth();
            for (const QString& name : names) {
                const QModelIndex index = list->model()->index(RowOf(dialog, name), 0);
                const int needed = NeededWidth(list, index);
                const QString why = QStringLiteral("%1 needs %2 px, «Имя» is %3 px, «Места» %4 px "
                                                   "at %5")
                                        .arg(name)
                                        .arg(needed)
                                        .arg(column)
                                        .arg(places->width())
                                        .arg(Scale());
                if (name.startsWith(QLatin1String("IMG_00"))) {
                    QVERIFY2(needed <= column, qPrintable(why));
                    QVERIFY(!list->IsElided(index));
                } else if (list->IsElided(index)) {
                    QVERIFY2(places->width() <= least, qPrintable(why));
                    QCOMPARE(header->sectionSize(TFolderModel::ShotColumn),
                             header->sectionSizeHint(TFolderModel::ShotColumn));
                }
            }
            // Every place's name whole while the names leave the room for it.
            const int room = list->width() + places->width() - header->length() -
                             2 * list->frameWidth() -
                             list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
            int widestName = 0;
            for (const QString& name : names) {
                widestName = std::max(
                    widestName, NeededWidth(list, list->model()->index(RowOf(dialog, name), 0)));
            }
            if (room + column - widestName >= places->WantedWidth())
                QCOMPARE(places->width(), places->WantedWidth());
            // The other columns show their texts whole too.
            for (int column : {TFolderModel::SizeColumn, TFolderModel::DateColumn}) {
                const QModelIndex index = list->model()->index(0, column);
                QVERIFY2(NeededWidth(list, index) <= header->sectionSize(column),
                         qPrintable(index.data().toString()));
            }
            // No tooltip over a name shown whole.
            QCOMPARE(ToolTipOver(list, RowOf(dialog, QStringLiteral("IMG_0001.JPG"))), QString());
            Key(Qt::Key_Escape);
        });
    }

    void nameTooLongIsCutInTheMiddleWithItsTooltip() {
        QTemporaryDir folder;
        // As long as a name goes: 255 bytes.
        const QString name = QStringLiteral("Отпуск_") + QString(227, QLatin1Char('x')) +
                             QStringLiteral("_конец.JPG");
        QCOMPARE(name.toUtf8().size(), 255);
        WriteFile(Bytes(folder.path()), Bytes(name));
        UseDialog(folder.path(), [&](TOpenDialogWindow* dialog) {
            TFileListView* list = List(dialog);
            QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
            const int row = RowOf(dialog, name);
            QVERIFY(list->IsElided(list->model()->index(row, 0)));
            ExpectToolTipFits(list, ToolTipOver(list, row), name);
            Key(Qt::Key_Escape);
        });
    }

    void longStatusIsElidedWithoutWideningTheDialog() {
        QTemporaryDir folder;
        // No photo: no read of shot times writes the status line meanwhile.
        WriteFile(Bytes(folder.path()), "notes.txt");
        UseDialog(folder.path(), [&](TOpenDialogWindow* dialog) {
            auto* status = qobject_cast<TElidedLabel*>(Child(dialog, "status"));
            QVERIFY(status);
            const QSize before = dialog->size();
            const QString text =
                QStringLiteral("Папок: 0, файлов: 30000. Выбор будет открыт, когда файлы встанут "
                               "по дате съёмки: прочитано дат 12345 из 30000, ") +
                QStringLiteral("скрытых не показано: 12. ").repeated(4);
            status->setText(text);
            QApplication::processEvents();
            QCOMPARE(dialog->size(), before);
            QVERIFY(dialog->rect().contains(
                QRect(status->mapTo(dialog, QPoint(0, 0)), status->size())));
            QVERIFY(status->IsElided());
            QVERIFY(status->ShownText().endsWith(QChar(0x2026)));
            QVERIFY(status->fontMetrics().horizontalAdvance(status->ShownText()) <=
                    status->contentsRect().width());
            QCOMPARE(status->text(), text);
            QHelpEvent help(QEvent::ToolTip, status->rect().center(),
                            status->mapToGlobal(status->rect().center()));
            QApplication::sendEvent(status, &help);
            QVERIFY(QToolTip::isVisible());
            ExpectToolTipFits(status, QToolTip::text(), text);
            // A short text is shown whole, and has no tooltip.
            status->setText(QStringLiteral("Папок: 0, файлов: 1"));
            QApplication::processEvents();
            QVERIFY(!status->IsElided());
            Key(Qt::Key_Escape);
        });
    }
};

int main(int argc, char** argv) {
    return RunDialogTests<DialogReadableTest>(argc, argv);
}

#include "dialog_readable_test.moc"
