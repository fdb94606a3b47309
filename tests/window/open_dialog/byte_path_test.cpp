// The dialog's paths as bytes: a typed name taken in the folder shown, with ".", ".." and
// repeated slashes resolved, and the parent of a folder.
#include "window/open_dialog/byte_path.h"

#include <QTest>

#include <string>

// Table-driven: each _data slot fills rows, and Qt Test runs the slot of the same name once per
// row. Paths are held as QByteArray, not QString, so that a name reaches the function and the
// comparison byte for byte.
class BytePathTest : public QObject {
    Q_OBJECT

private slots:
    void resolvePath_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("plain name")
            << QByteArray("/home/u") << QByteArray("a.txt") << QByteArray("/home/u/a.txt");
        QTest::newRow("absolute name")
            << QByteArray("/home/u") << QByteArray("/etc/x") << QByteArray("/etc/x");
        QTest::newRow("into a subfolder")
            << QByteArray("/home/u") << QByteArray("sub/a") << QByteArray("/home/u/sub/a");
        // A "." is dropped at the start of the name and in the middle of it.
        QTest::newRow("dot") << QByteArray("/home/u") << QByteArray("./a/./b")
                             << QByteArray("/home/u/a/b");
        QTest::newRow("dot dot") << QByteArray("/home/u/sub") << QByteArray("../a")
                                 << QByteArray("/home/u/a");
        // The first ".." uses up "home"; the two left over are dropped at the root instead of
        // failing.
        QTest::newRow("above the root")
            << QByteArray("/home") << QByteArray("../../../a") << QByteArray("/a");
        // The doubled slash folds in the folder as in the name, and the trailing slash of both
        // goes.
        QTest::newRow("repeated slashes")
            << QByteArray("/home//u/") << QByteArray("b//c/") << QByteArray("/home/u/b/c");
        QTest::newRow("the root itself") << QByteArray("/") << QByteArray("..") << QByteArray("/");
        QTest::newRow("empty name")
            << QByteArray("/home/u") << QByteArray() << QByteArray("/home/u");
        QTest::newRow("in the root") << QByteArray("/") << QByteArray("etc") << QByteArray("/etc");
        // Three dots are an ordinary name: just "." and ".." have a meaning.
        QTest::newRow("dots in a name")
            << QByteArray("/x") << QByteArray("...") << QByteArray("/x/...");
        // "a..b" is one ordinary component, which the ".." after it takes off again.
        QTest::newRow("dot dot inside a name")
            << QByteArray("/x") << QByteArray("a..b/..") << QByteArray("/x");
        // A lone 0xE9 is not valid UTF-8; decoding the name to text and back would lose it.
        QTest::newRow("bytes not UTF-8")
            << QByteArray("/x") << QByteArray("caf\xe9") << QByteArray("/x/caf\xe9");
        QTest::newRow("blanks kept")
            << QByteArray("/x") << QByteArray(" a /  b ") << QByteArray("/x/ a /  b ");
    }

    void resolvePath() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, path);
        QCOMPARE(QByteArray::fromStdString(ResolvePath(folder.toStdString(), name.toStdString())),
                 path);
    }

    void parentFolder_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("parent");
        // The root is its own parent, so going up ends there.
        QTest::newRow("root") << QByteArray("/") << QByteArray("/");
        // Cutting at the last slash would leave an empty path; the root is wanted.
        QTest::newRow("top folder") << QByteArray("/home") << QByteArray("/");
        QTest::newRow("deeper") << QByteArray("/home/u/sub") << QByteArray("/home/u");
        QTest::newRow("bytes not UTF-8") << QByteArray("/x/caf\xe9/y") << QByteArray("/x/caf\xe9");
    }

    void parentFolder() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, parent);
        QCOMPARE(QByteArray::fromStdString(ParentFolder(path.toStdString())), parent);
    }
};

QTEST_APPLESS_MAIN(BytePathTest)
#include "byte_path_test.moc"
