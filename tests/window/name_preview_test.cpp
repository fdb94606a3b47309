// The preview on the name page, driven as the user drives it: files chosen through the dialog
// (its answer replaced), the change-name or change-extension page, keys typed into the box and
// the toggles clicked. The rows and the line of counts follow each change; the window grows to
// hold them while the page is in view and is back to its design on the next page; and the folder
// after the run is what the rows said.
#include "window/main_window.h"
#include "window/wizard_flow.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TListing = std::map<std::string, std::string>;

std::string ContentOf(const std::string& name) {
    return "content of " + name;
}

TListing Listing(const QString& folder) {
    TListing listing;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        std::ifstream file(QDir(folder).filePath(name).toStdString());
        listing[name.toStdString()] = std::string(std::istreambuf_iterator<char>(file), {});
    }
    return listing;
}

} // namespace

class NamePreviewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<TForm1> form_;
    QStringList chosen_;

    // A fresh folder holding `names`, each with its own content, of which the dialog returns
    // `chosen` in this order.
    void MakeFiles(const std::vector<std::string>& names, const std::vector<std::string>& chosen) {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        for (const std::string& name : names) {
            std::ofstream(
                QDir(folder_->path()).filePath(QString::fromStdString(name)).toStdString())
                << ContentOf(name);
        }
        chosen_.clear();
        for (const std::string& name : chosen)
            chosen_ << QDir(folder_->path()).filePath(QString::fromStdString(name));
    }

    // The window on the page of `button` («Изменить имя файла» or «Изменить расширение файла»).
    void OpenPage(QPushButton*(TForm1::*button)) {
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        form_->OpenDialog1->Interact = [this] { return std::optional<QStringList>(chosen_); };
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTest::mouseClick(form_->SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(form_.get()->*button, Qt::LeftButton);
        QVERIFY(form_->Panel2->isVisible());
    }

    QString Counts() const { return form_->PreviewCounts->text(); }

    // The second column, row by row.
    QStringList Rows() const {
        QStringList rows;
        const QAbstractItemModel& model = *form_->PreviewList->model();
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, 1).data().toString();
        return rows;
    }

    // The counts and the rows come to read `counts` and `rows`: waited for, since a preview
    // of the text before may read the same counts.
    void ExpectPreview(const QString& counts, const QStringList& rows) {
        if (QTest::qWaitFor([&] { return Counts() == counts && Rows() == rows; }, 10000))
            return;
        QCOMPARE(Counts(), counts);
        QCOMPARE(Rows(), rows);
    }

    // One key event a character, as a keyboard types it; QTest's own takes Latin-1 only.
    void Type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(form_->MaskEdit1, &press);
            QCoreApplication::sendEvent(form_->MaskEdit1, &release);
        }
    }

private slots:
    void init() { ResetWizardValues(); }
    void cleanup() {
        Form1 = nullptr;
        form_.reset();
        folder_.reset();
    }

    void eachKeystrokeUpdatesTheRows() {
        MakeFiles({"b.JPG", "c", "a.txt"}, {"b.JPG", "c", "a.txt"});
        OpenPage(&TForm1::SpeedButton4);
        const QAbstractItemModel& model = *form_->PreviewList->model();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("b.JPG"));

        Type(QStringLiteral("Ф"));
        ExpectPreview(QStringLiteral("Будет переименовано: 3 из 3"),
                      QStringList{"Ф1.JPG", "Ф2", "Ф3.txt"});
        Type(QStringLiteral("ото"));
        ExpectPreview(QStringLiteral("Будет переименовано: 3 из 3"),
                      QStringList{"Фото1.JPG", "Фото2", "Фото3.txt"});
        QTest::keyClick(form_->MaskEdit1, Qt::Key_Backspace);
        ExpectPreview(QStringLiteral("Будет переименовано: 3 из 3"),
                      QStringList{"Фот1.JPG", "Фот2", "Фот3.txt"});
    }

    void optionsAndTakenNames() {
        // x2.TXT is not chosen, and holds X2.txt, letter case not counting: the second file
        // cannot take it, until the numbers start from zero.
        MakeFiles({"b.txt", "a.txt", "x2.TXT"}, {"b.txt", "a.txt"});
        OpenPage(&TForm1::SpeedButton4);
        Type(QStringLiteral("X"));
        ExpectPreview(QStringLiteral("Будет переименовано: 1 из 2"),
                      QStringList{"X1.txt", "остаётся: имя «X2.txt» занято файлом «x2.TXT»"});
        QTest::mouseClick(form_->CheckBox2, Qt::LeftButton);
        ExpectPreview(QStringLiteral("Будет переименовано: 2 из 2"),
                      QStringList{"X0.txt", "X1.txt"});
        QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);
        ExpectPreview(QStringLiteral("Будет переименовано: 2 из 2"),
                      QStringList{"X00.txt", "X01.txt"});
        QTest::mouseClick(form_->Selfnum1, Qt::LeftButton);
        QTest::keyClicks(form_->Nacnum1, QStringLiteral("1a"));
        ExpectPreview(QStringLiteral("Будет переименовано: 0 из 2"),
                      QStringList{"остаётся: начальный номер не число",
                                  "остаётся: начальный номер не число"});
        QTest::keyClick(form_->Nacnum1, Qt::Key_Backspace);
        // A start number above 0 is the first file's number.
        ExpectPreview(QStringLiteral("Будет переименовано: 2 из 2"),
                      QStringList{"X01.txt", "X02.txt"});
    }

    void extensionPageAndEarlierFiles() {
        MakeFiles({"a.txt", "a.doc", "README"}, {"a.txt", "a.doc", "README"});
        OpenPage(&TForm1::SpeedButton5);
        Type(QStringLiteral("bak"));
        ExpectPreview(QStringLiteral("Будет переименовано: 1 из 3"),
                      QStringList{"a.bak", "остаётся: имя «a.bak» раньше получит файл «a.txt»",
                                  "остаётся: в имени нет точки"});
    }

    // What the rows say is what the enter button then does.
    void theRunDoesWhatTheRowsSay() {
        MakeFiles({"b.JPG", "c", "a.txt", "X2"}, {"b.JPG", "c", "a.txt"});
        OpenPage(&TForm1::SpeedButton4);
        Type(QStringLiteral("X"));
        QVERIFY(QTest::qWaitFor(
            [&] { return Counts() == QStringLiteral("Будет переименовано: 2 из 3"); }, 10000));
        const QStringList rows = Rows();
        QCOMPARE(rows.size(), 3);
        TListing expected = {{"X2", ContentOf("X2")}};
        const std::vector<std::string> names = {"b.JPG", "c", "a.txt"};
        for (int i = 0; i < 3; ++i) {
            const bool kept = rows[i].startsWith(QStringLiteral("остаётся"));
            expected[kept ? names[std::size_t(i)] : rows[i].toStdString()] =
                ContentOf(names[std::size_t(i)]);
        }
        QSignalSpy ended(form_.get(), &TForm1::RunEnded);
        QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QCOMPARE(Listing(folder_->path()), expected);
    }

    // The window grows to hold the preview, within the screen, and is back to its design on the
    // finish page; the page's controls stay where they are.
    void windowGrowsWhileThePageIsInView() {
        MakeFiles({"a.txt"}, {"a.txt"});
        OpenPage(&TForm1::SpeedButton4);
        const QRect free = form_->screen()->availableGeometry();
        QVERIFY(form_->width() > 306 && form_->height() > 217);
        QVERIFY(free.contains(form_->frameGeometry()));
        QVERIFY(form_->Panel2->geometry().contains(form_->PreviewList->geometry()));
        QCOMPARE(form_->MaskEdit1->geometry(), QRect(24, 136, 265, 25));
        QCOMPARE(form_->SpeedButton2->geometry(), QRect(120, 168, 81, 22));
        QVERIFY(form_->PreviewCounts->geometry().top() > form_->SpeedButton2->geometry().bottom());

        Type(QStringLiteral("X"));
        QSignalSpy ended(form_.get(), &TForm1::RunEnded);
        QTest::mouseClick(form_->SpeedButton2, Qt::LeftButton);
        QVERIFY(ended.wait(10000));
        QVERIFY(form_->Panel3->isVisible());
        QCOMPARE(form_->size(), QSize(306, 217));
        QCOMPARE(form_->Panel2->size(), QSize(305, 217));
    }

    // As many files as a camera card holds: every row is there, the counts come, and the view
    // asks only for the rows it shows.
    void tenThousandFiles() {
        std::vector<std::string> names;
        for (int i = 1; i <= 10000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            names.emplace_back(name);
        }
        MakeFiles(names, names);
        OpenPage(&TForm1::SpeedButton4);
        Type(QStringLiteral("DSC_"));
        QVERIFY(QTest::qWaitFor(
            [&] { return Counts() == QStringLiteral("Будет переименовано: 10000 из 10000"); },
            10000));
        const QStringList rows = Rows();
        QCOMPARE(rows.size(), 10000);
        QCOMPARE(rows.front(), QStringLiteral("DSC_1.JPG"));
        QCOMPARE(rows.back(), QStringLiteral("DSC_10000.JPG"));
    }
};

QTEST_MAIN(NamePreviewTest)
#include "name_preview_test.moc"
