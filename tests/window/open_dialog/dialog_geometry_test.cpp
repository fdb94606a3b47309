// The dialog on a small screen (1024 × 768, set by the offscreen platform's configuration),
// at the scale the test is started with (QT_SCALE_FACTOR): never larger than the screen's
// free area, wholly on it, its buttons inside it.
#include "tests/window/open_dialog/dialog_driver.h"

#include <QPushButton>
#include <QScreen>

class DialogGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void fitsTheScreen() {
        QTemporaryDir folder;
        QString shown;
        UseDialog(folder.path(), [&](TOpenDialogWindow* dialog) {
            const QRect area = dialog->screen()->availableGeometry();
            const QRect frame = dialog->frameGeometry();
            shown = QStringLiteral("%1×%2 at %3,%4 in %5×%6")
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(frame.x())
                        .arg(frame.y())
                        .arg(area.width())
                        .arg(area.height());
            QVERIFY2(area.contains(frame), qPrintable(shown));
            for (const char* name : {"openButton", "cancelButton", "fileNameBox", "pathBox"}) {
                QWidget* widget = Child(dialog, name);
                const QRect inDialog(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
                QVERIFY2(dialog->rect().contains(inDialog), name);
            }
            Key(Qt::Key_Escape);
        });
        qInfo("dialog %s, scale %s", qPrintable(shown), qgetenv("QT_SCALE_FACTOR").constData());
    }
};

int main(int argc, char** argv) {
    return RunDialogTests<DialogGeometryTest>(argc, argv);
}

#include "dialog_geometry_test.moc"
