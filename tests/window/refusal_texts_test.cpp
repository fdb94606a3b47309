// The words for refused files: every reason the engine gives, and every system error a rename
// can meet, in the program's own Russian. Run under LANG=C, where the C library speaks English.
#include "engine/run_report.h"
#include "window/run/refusal_texts.h"
#include "window/texts/system_error_text.h"

#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <cstring>

namespace {

// Tells the C library's English from the program's own Russian. Only the ASCII letters A to Z
// count, in either case; digits, punctuation and Cyrillic pass. The pattern is static, so it is
// built once for the many rows that call this.
bool HasLatinLetter(const QString& text) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(latin);
}

// A refusal of a.txt with Фото1.txt as the wanted name. The last two strings stay empty; a test
// that needs a further name sets that field on the result. The wanted name ends in Latin letters,
// which matters to any check with HasLatinLetter.
TRefusal Refused(TRefusalReason reason, int error) {
    return TRefusal{"a.txt", "Фото1.txt", reason, error, "", ""};
}

} // namespace

class RefusalTextsTest : public QObject {
    Q_OBJECT

private slots:
    // The test means something only where the C library's texts are English.
    void cLibrarySpeaksEnglishHere() {
        // Were these texts translated, a C library message that slipped through would hold no
        // Latin letters, and HasLatinLetter could not notice it.
        QCOMPARE(QString::fromLocal8Bit(std::strerror(ENOTCONN)),
                 QStringLiteral("Transport endpoint is not connected"));
    }

    // Each reason in Russian, as the list words it.
    void refusalWording_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("leftAs");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("text");
        const QString io = QStringLiteral("ошибка ввода-вывода: носитель повреждён или извлечён");
        // clang-format off
        QTest::newRow("taken") << int(rfNameTaken) << 0 << "" << "" << "«a.txt»: имя «Фото1.txt» уже занято";
        QTest::newRow("taken, the holder known") << int(rfNameTaken) << 0 << "" << "ФОТО1.TXT" << "«a.txt»: имя «Фото1.txt» уже занято файлом «ФОТО1.TXT»";
        QTest::newRow("not allowed") << int(rfNameNotAllowed) << 0 << "" << "" << "«a.txt»: имя «Фото1.txt» недопустимо";
        QTest::newRow("not allowed, too long") << int(rfNameNotAllowed) << ENAMETOOLONG << "" << "" << "«a.txt»: имя «Фото1.txt» недопустимо: слишком длинное имя";
        QTest::newRow("not allowed, EINVAL") << int(rfNameNotAllowed) << EINVAL << "" << "" << "«a.txt»: имя «Фото1.txt» недопустимо";
        QTest::newRow("gone") << int(rfFileGone) << ENOENT << "" << "" << "«a.txt»: файл не найден";
        QTest::newRow("not stored on the card") << int(rfNameNotStored) << ENOENT << "" << "" << "«a.txt»: имя «Фото1.txt» нельзя записать на этот носитель";
        QTest::newRow("end not held") << int(rfEndNotHeld) << 0 << "" << "" << "«a.txt»: имя кончается точкой или пробелом, а эта файловая система таких имён не хранит";
        QTest::newRow("no permission") << int(rfNotPermitted) << EACCES << "" << "" << "«a.txt»: нет прав доступа";
        QTest::newRow("not permitted, no error") << int(rfNotPermitted) << 0 << "" << "" << "«a.txt»: нет прав на переименование";
        QTest::newRow("read-only") << int(rfNotPermitted) << EROFS << "" << "" << "«a.txt»: носитель доступен только для чтения";
        QTest::newRow("busy") << int(rfNotPermitted) << EBUSY << "" << "" << "«a.txt»: файл занят";
        QTest::newRow("other") << int(rfOtherError) << EIO << "" << "" << "«a.txt»: " + io;
        QTest::newRow("other, no error") << int(rfOtherError) << 0 << "" << "" << "«a.txt»: ошибка";
        QTest::newRow("pulled card") << int(rfOtherError) << ENOTCONN << "" << "" << "«a.txt»: носитель больше не доступен";
        QTest::newRow("left under the passing name") << int(rfOtherError) << EIO << "a.txt~1" << ""
            << "«a.txt»: " + io + "; файл оставлен под именем «a.txt~1»";
        // clang-format on
    }

    void refusalWording() {
        QFETCH(int, reason);
        QFETCH(int, error);
        QFETCH(QString, leftAs);
        QFETCH(QString, holder);
        QFETCH(QString, text);
        // Both names are set for every row, empty ones too, so a row without them also checks that
        // no stray clause is added.
        TRefusal refusal = Refused(TRefusalReason(reason), error);
        refusal.leftAs = leftAs.toStdString();
        refusal.holderName = holder.toStdString();
        QCOMPARE(RefusalListLine(refusal), text);
    }

    // An empty placeholder that could not be removed is told beside the reason, under its name.
    void emptyFileLeftIsTold() {
        TRefusal refusal = Refused(rfOtherError, EIO);
        // The placeholder bears the wanted name, while the line still opens with the old one,
        // a.txt.
        refusal.emptyFileLeftAs = "Фото1.txt";
        QCOMPARE(RefusalListLine(refusal),
                 QStringLiteral("«a.txt»: ошибка ввода-вывода: носитель повреждён или извлечён; "
                                "под именем «Фото1.txt» остался пустой файл"));
    }

    // A name holding a line break stays on the one line of its file, its control characters
    // shown as signs, in each place of the line that names a file; the next file keeps its line.
    void namesStayOnTheirLine() {
        TRefusal taken{"a\nb.txt",   "x\n1.txt", rfNameTaken, EEXIST,
                       "a\tb.txt~1", "X\n1.TXT", "x\r1.txt"};
        const QString line = QStringLiteral("«a␊b.txt»: имя «x␊1.txt» уже занято файлом «X␊1.TXT»; "
                                            "файл оставлен под именем «a␉b.txt~1»; под именем "
                                            "«x␍1.txt» остался пустой файл");
        QCOMPARE(RefusalListLine(taken), line);
        const TRefusal notAllowed{"c\x1b.txt", "y\n.txt", rfNameNotAllowed, 0, "", ""};
        QCOMPARE(RefusalListText({taken, notAllowed}),
                 QStringLiteral("Имя уже занято (1):\n"
                                "    «a␊b.txt» → «x␊1.txt», занято файлом «X␊1.TXT»; файл оставлен "
                                "под именем «a␉b.txt~1»; под именем «x␍1.txt» остался пустой файл\n"
                                "Имя недопустимо (1):\n"
                                "    «c␛.txt» → «y␊.txt»"));
    }

    // The list groups the files by reason, the reasons in the order they first came, each with
    // its count and its files in the run's order; the new name stands beside a file only where
    // the reason is about it.
    void listGroupsByReason() {
        const std::vector<TRefusal> refusals = {
            {"a.txt", "x1.txt", rfNameTaken, EEXIST, "", "X1.TXT"},
            {"b.txt", "x2.txt", rfFileGone, ENOENT, "", ""},
            {"c.txt", "x3.txt", rfNameTaken, 0, "", ""},
            {"d.txt", "x*.txt", rfNameNotStored, ENOENT, "", ""},
            {"e.txt", "x5.txt", rfFileGone, ENOENT, "", ""},
            {"f.txt", "x6.txt", rfNameNotAllowed, ENAMETOOLONG, "", ""},
            {"g.txt", "x7.txt", rfNameNotAllowed, EINVAL, "", ""},
        };
        QCOMPARE(RefusalListText(refusals).split('\n'),
                 (QStringList{
                     "Имя уже занято (2):", "    «a.txt» → «x1.txt», занято файлом «X1.TXT»",
                     "    «c.txt» → «x3.txt»", "Файл не найден (2):", "    «b.txt»", "    «e.txt»",
                     "Имя нельзя записать на этот носитель (1):", "    «d.txt» → «x*.txt»",
                     "Имя недопустимо: слишком длинное имя (1):", "    «f.txt» → «x6.txt»",
                     "Имя недопустимо (1):", "    «g.txt» → «x7.txt»"}));
        QCOMPARE(RefusalListText({}), QString());
    }

    // A card pulled after the first 40 of 10 000 files: the first file met the card's process
    // killed (ECONNABORTED), every later one the card gone (ENOTCONN, ENODEV); one heading
    // holds them all, as one reason in the user's words, and lists every file.
    void pulledCardIsOneReason() {
        std::vector<TRefusal> refusals;
        QStringList files;
        for (int i = 40; i < 10000; ++i) {
            const std::string name = "IMG_" + std::to_string(10000 + i).substr(1) + ".JPG";
            const int error = i == 40 ? ECONNABORTED : i % 2 == 0 ? ENOTCONN : ENODEV;
            refusals.push_back({name, name.substr(0, 9) + "jpg", rfOtherError, error, "", ""});
            files << QStringLiteral("    «%1»").arg(QString::fromStdString(name));
        }
        const QStringList lines = RefusalListText(refusals).split('\n');
        QCOMPARE(lines.size(), 9961);
        QCOMPARE(lines[0], QStringLiteral("Носитель больше не доступен (9960):"));
        QCOMPARE(lines.mid(1), files);
    }

    // Every error a rename or a folder read can meet has words of the program's own, whichever
    // reason the engine files it under.
    void everyListedErrorInRussian_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        // Wording shared by several errors is held once, so that all their rows expect exactly the
        // same text.
        const QString gone = QStringLiteral("носитель больше не доступен");
        const QString network = QStringLiteral("сетевой носитель больше не доступен");
        // clang-format off
        const std::pair<int, QString> table[] = {
            {EACCES, "нет прав доступа"},
            {EPERM, "нет прав доступа"},
            {EROFS, "носитель доступен только для чтения"},
            {ENOSPC, "на носителе нет места"},
            {EDQUOT, "превышена дисковая квота"},
            {EIO, "ошибка ввода-вывода: носитель повреждён или извлечён"},
            {ENOTCONN, gone}, {ENODEV, gone}, {ENXIO, gone}, {ENOMEDIUM, gone},
            {ENAMETOOLONG, "слишком длинное имя"},
            {EXDEV, "файл на другом носителе"},
            {ELOOP, "слишком много символических ссылок"},
            {EBUSY, "файл занят"}, {ETXTBSY, "файл занят"},
            {EMLINK, "слишком много ссылок на файл"},
            {ENOTDIR, "часть пути не является папкой"},
            {EISDIR, "это папка"},
            {EINVAL, "недопустимое имя или действие"},
            {ENOENT, "файл или папка не найдены"},
            {EEXIST, "имя уже занято"}, {ENOTEMPTY, "имя уже занято"},
            {EILSEQ, "недопустимые символы в имени"},
            {ENOMEM, "не хватает памяти"},
            {EMFILE, "открыто слишком много файлов"}, {ENFILE, "открыто слишком много файлов"},
            {ESTALE, "папка на носителе больше не существует"},
            {ETIMEDOUT, "носитель не отвечает"},
            {EOPNOTSUPP, "файловая система не поддерживает это действие"},
            {ENOSYS, "файловая система не поддерживает это действие"},
            {EMEDIUMTYPE, "неподходящий тип носителя"},
            {EUCLEAN, "файловая система повреждена, нужна проверка"},
            {EFBIG, "файл слишком велик"},
            {EOVERFLOW, "файл слишком велик для этой системы"},
            {EAGAIN, "носитель временно недоступен, попробуйте ещё раз"},
            {EINTR, "действие прервано"}, {ECANCELED, "действие прервано"},
            {EREMOTEIO, "ошибка обмена с сетевым носителем"},
            {EPROTO, "ошибка обмена с сетевым носителем"},
            {EHOSTDOWN, network}, {EHOSTUNREACH, network}, {ENETDOWN, network},
            {ENETUNREACH, network}, {ENETRESET, network},
            {ECONNABORTED, "носитель больше не доступен"},
            {ECONNRESET, network}, {ECONNREFUSED, network}, {ENOLINK, network},
            {ESHUTDOWN, network},
            {ENOKEY, "зашифрованная папка заперта: нет ключа"},
            {EKEYEXPIRED, "зашифрованная папка заперта: нет ключа"},
            {EKEYREVOKED, "зашифрованная папка заперта: нет ключа"},
            {EBADF, "внутренняя ошибка программы"}, {EFAULT, "внутренняя ошибка программы"},
        };
        // clang-format on
        for (const auto& [error, text] : table)
            QTest::addRow("%s", strerrorname_np(error)) << error << text;
    }

    void everyListedErrorInRussian() {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(SystemErrorText(error), text);
        // These two reasons pass the error's words through unchanged. RefusalReasonText gives them
        // without the «a.txt»: that RefusalListLine puts in front.
        for (const TRefusalReason reason : {rfNotPermitted, rfOtherError}) {
            const QString shown = RefusalReasonText(Refused(reason, error));
            QCOMPARE(shown, text);
            // The comparison above has tied the shown text to the table, so this also catches a
            // Latin letter typed by mistake among the table's Cyrillic ones.
            QVERIFY2(!HasLatinLetter(shown), qPrintable(shown));
        }
        // The wanted name aside, which is the user's own.
        const QString notAllowed =
            RefusalReasonText(Refused(rfNameNotAllowed, error)).remove(QStringLiteral("Фото1.txt"));
        // Only the alphabet is checked, not the exact words, since some errors add a cause to this
        // reason and others do not. Left in, the "txt" of the wanted name would fail every row.
        QVERIFY2(!HasLatinLetter(notAllowed), qPrintable(notAllowed));
    }

    // An error nobody listed keeps the C library's words, with its number to look it up by.
    void unlistedErrorKeepsItsNumber_data() {
        QTest::addColumn<int>("error");
        QTest::newRow("ECHRNG") << ECHRNG;
        QTest::newRow("EL3HLT") << EL3HLT;
        // A number with no errno name: the fallback must hold for it as well as for real but
        // unlisted errors.
        QTest::newRow("no such error") << 4000;
    }

    void unlistedErrorKeepsItsNumber() {
        QFETCH(int, error);
        // Asks strerror at run time instead of spelling out its words; for 4000 the text begins
        // «ошибка 4000: ».
        const QString expected = QStringLiteral("ошибка %1: %2")
                                     .arg(error)
                                     .arg(QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(SystemErrorText(error), expected);
        // The fallback must reach the refusal whole, number included, just as listed words do.
        QCOMPARE(RefusalReasonText(Refused(rfOtherError, error)), expected);
    }
};

// Only strings are tested, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(RefusalTextsTest)
#include "refusal_texts_test.moc"
