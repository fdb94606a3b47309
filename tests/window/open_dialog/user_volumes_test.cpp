// The mount table read from recorded /proc/self/mountinfo texts, and which of its mounts the
// dialog's places show for the user "anna" (uid 1000, home /home/anna).
#include "window/open_dialog/user_volumes.h"

#include "window/open_dialog/places.h"

#include <QTest>

namespace {

// A desktop with a card, a stick at /run/media, an sshfs mount and the desktop's own FUSE
// helpers; a system FUSE mount of root; a network share; a label with a blank.
const char* const kDesktop =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
    "40 28 0:39 / /home rw,relatime shared:5 - ext4 /dev/vda2 rw\n"
    "61 28 8:17 / /media/anna/CANON\\040EOS rw,nosuid,nodev,relatime shared:300 - vfat /dev/sdb1 "
    "rw,fmask=0022,dmask=0022,codepage=437\n"
    "62 28 8:33 / /run/media/anna/STICK rw,nosuid,nodev - exfat /dev/sdc1 rw\n"
    "63 40 0:50 / /home/anna/server rw,nosuid,nodev - fuse.sshfs anna@host:/srv "
    "rw,user_id=1000,group_id=1000\n"
    "64 28 0:51 / /run/user/1000/gvfs rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse "
    "rw,user_id=1000,group_id=1000\n"
    "65 28 0:52 / /run/user/1000/doc rw,nosuid,nodev - fuse.portal portal "
    "rw,user_id=1000,group_id=1000\n"
    "66 28 0:53 / /var/lib/lxcfs rw,nosuid,nodev - fuse.lxcfs lxcfs rw,user_id=0,group_id=0\n"
    "67 28 0:54 / /mnt/share rw - cifs //nas/share rw,vers=3.0\n"
    "68 28 0:55 / /media/anna ro - tmpfs tmpfs rw\n"
    "69 40 0:56 / /home/anna/other rw - fuse.sshfs bob@host:/ rw,user_id=1001\n"
    "70 28 0:57 / /srv/nfs rw - nfs4 nas:/export rw\n"
    "71 28 0:58 / /media/anna/CANON\\040EOS/DCIM rw - tmpfs tmpfs rw\n";

} // namespace

// Each test here but the first comes in a pair: the slot ending in _data fills a table, and Qt
// Test runs the slot of the same name once for each row, QFETCH reading the row's columns by their
// names.
class UserVolumesTest : public QObject {
    Q_OBJECT

private slots:
    void parsesEveryLine() {
        const std::vector<TMount> mounts = ParseMountInfo(kDesktop);
        // Checked first, because a failed QCOMPARE leaves the test, and the indexes 3 and 5 below
        // need a table that long.
        QCOMPARE(mounts.size(), std::size_t(14));
        // Index 3 is the line with id 61. The table writes the blank as \040, octal for 32, since
        // a bare blank would end the field.
        QCOMPARE(QByteArray::fromStdString(mounts[3].mountPoint),
                 QByteArray("/media/anna/CANON EOS"));
        // This line has an optional field, shared:300, so the type is found by the lone hyphen
        // before it and not by a fixed column.
        QCOMPARE(QByteArray::fromStdString(mounts[3].fsType), QByteArray("vfat"));
        QCOMPARE(QByteArray::fromStdString(mounts[3].source), QByteArray("/dev/sdb1"));
        // The run's journal finds the card's volume by this number.
        QCOMPARE(QByteArray::fromStdString(mounts[3].device), QByteArray("8:17"));
        // These are the options after the source, not the mount's own "rw,nosuid,nodev" before the
        // hyphen; user_id, by which a FUSE mount's owner is told, stands here.
        QCOMPARE(QByteArray::fromStdString(mounts[5].superOptions),
                 QByteArray("rw,user_id=1000,group_id=1000"));
    }

    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("mountPoints");
        QTest::newRow("empty") << QByteArray() << QByteArrayList{};
        QTest::newRow("no optional fields")
            << QByteArray("1 0 8:1 / /a rw - ext4 /dev/sda1 rw\n") << QByteArrayList{"/a"};
        // The text also ends without a line break, so the last line counts even when it is not
        // closed.
        QTest::newRow("several optional fields")
            << QByteArray("1 0 8:1 / /b rw shared:1 master:2 - ext4 /dev/x rw")
            << QByteArrayList{"/b"};
        // The octal codes 011, 012 and 134 are 9, 10 and 92: tab, line break and backslash.
        QTest::newRow("tab, line break and backslash escaped")
            << QByteArray("1 0 8:1 / /a\\011b\\012c\\134d rw - ext4 x rw\n")
            << QByteArrayList{"/a\tb\nc\\d"};
        // 9 is no octal digit, and the second backslash ends the field with no digits after it;
        // both stay as they are.
        QTest::newRow("a backslash that escapes nothing")
            << QByteArray("1 0 8:1 / /a\\9z\\ rw - ext4 x rw\n") << QByteArrayList{"/a\\9z\\"};
        QTest::newRow("bytes not UTF-8")
            << QByteArray("1 0 8:1 / /media/u/caf\xe9 rw - vfat x rw\n")
            << QByteArrayList{"/media/u/caf\xe9"};
        // The bad line costs its own mount alone: the line after it is still read.
        QTest::newRow("no separator: left out")
            << QByteArray("1 0 8:1 / /a rw ext4 x rw\n2 0 8:2 / /b rw - ext4 y rw\n")
            << QByteArrayList{"/b"};
        // The first line has a separator but no mount point before it; the second has a type but
        // no source after it.
        QTest::newRow("too few fields: left out")
            << QByteArray("1 0 / - ext4 x rw\n2 0 8:2 / /b rw - ext4\n") << QByteArrayList{};
        // Unlike the source, the super options may be missing and the mount still counts.
        QTest::newRow("no super options")
            << QByteArray("1 0 8:1 / /a rw - ext4 x\n") << QByteArrayList{"/a"};
    }

    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, mountPoints);
        QByteArrayList parsed;
        for (const TMount& mount : ParseMountInfo(text.toStdString()))
            parsed << QByteArray::fromStdString(mount.mountPoint);
        // The lists are compared in order, so mounts must come in the order of their lines.
        QCOMPARE(parsed, mountPoints);
    }

    void userVolumes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("shown");
        // Left out, among others: /media/anna, which holds the cards and is none itself; DCIM,
        // mounted inside a shown card; gvfs and doc, which carry user_id=1000 but lie under
        // /run/user; and the sshfs of user 1001, though it is in anna's home.
        QTest::newRow("a desktop")
            << QByteArray(kDesktop)
            << QByteArrayList{"/media/anna/CANON EOS", "/run/media/anna/STICK", "/home/anna/server",
                              "/mnt/share"};
        // Only the path is compared, so the row does not fix which of the two mounts is kept.
        QTest::newRow("a card mounted over again, shown once")
            << QByteArray("1 0 8:1 / /media/anna/C rw - vfat /dev/sdb1 rw\n"
                          "2 0 8:2 / /media/anna/C rw - exfat /dev/sdc1 rw\n")
            << QByteArrayList{"/media/anna/C"};
        QTest::newRow("another user's card")
            << QByteArray("1 0 8:1 / /media/bob/C rw - vfat x rw\n") << QByteArrayList{};
        QTest::newRow("a card of /media itself, no user")
            << QByteArray("1 0 8:1 / /media/cdrom rw - iso9660 /dev/sr0 ro\n")
            << QByteArrayList{"/media/cdrom"};
        // /mnt/share above is shown, being directly under /mnt; this one is a level further down.
        QTest::newRow("a system mount under /mnt, deeper")
            << QByteArray("1 0 8:1 / /mnt/a/b rw - tmpfs tmpfs rw\n") << QByteArrayList{};
        QTest::newRow("the user's FUSE in /tmp: not where the user looks")
            << QByteArray("1 0 0:1 / /tmp/x rw - fuse.sshfs h:/ rw,user_id=1000\n")
            << QByteArrayList{};
        // The type has no "fuse." prefix, yet its user_id counts as for any other FUSE mount.
        QTest::newRow("the user's fuseblk in home")
            << QByteArray("1 0 0:1 / /home/anna/disk rw - fuseblk /dev/sdd1 rw,user_id=1000\n")
            << QByteArrayList{"/home/anna/disk"};
        // By its path alone this would be left out like /media/bob/C; the matching user_id brings
        // it in.
        QTest::newRow("the user's FUSE deep in /media")
            << QByteArray("1 0 0:1 / /media/x/y rw - fuse h rw,user_id=1000\n")
            << QByteArrayList{"/media/x/y"};
        // 10000 begins with 1000, so the number must be compared whole and not as a prefix.
        QTest::newRow("user_id of another number")
            << QByteArray("1 0 0:1 / /home/anna/d rw - fuse h rw,user_id=10000\n")
            << QByteArrayList{};
    }

    void userVolumes() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, shown);
        QByteArrayList volumes;
        for (const TMount& mount :
             UserVolumes(ParseMountInfo(text.toStdString()), "anna", 1000, "/home/anna"))
            volumes << QByteArray::fromStdString(mount.mountPoint);
        QCOMPARE(volumes, shown);
    }

    // Two volumes of one name are told apart by their size, or where that is the same too, by
    // their device; a name no other volume has stays as it is.
    void volumesOfOneNameAreToldApart_data() {
        QTest::addColumn<QStringList>("volumes"); // "name|size|device" each
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one of each") << QStringList{"CARD|29,7 ГБ|sdb1", "STICK|7,5 ГБ|sdc1"}
                                     << QStringList{"CARD", "STICK"};
        QTest::newRow("two sizes")
            << QStringList{"CARD|29,7 ГБ|sdb1", "CARD|59,5 ГБ|sdc1", "STICK|7,5 ГБ|sdd1"}
            << QStringList{"CARD (29,7 ГБ)", "CARD (59,5 ГБ)", "STICK"};
        QTest::newRow("one size") << QStringList{"CARD|29,7 ГБ|sdb1", "CARD|29,7 ГБ|sdc1"}
                                  << QStringList{"CARD (29,7 ГБ, sdb1)", "CARD (29,7 ГБ, sdc1)"};
        // The device is added for each volume by need: the third CARD's size is its own, so the
        // size is enough, though the other two need both.
        QTest::newRow("two of three of one size")
            << QStringList{"CARD|29,7 ГБ|sdb1", "CARD|29,7 ГБ|sdc1", "CARD|59,5 ГБ|sdd1"}
            << QStringList{"CARD (29,7 ГБ, sdb1)", "CARD (29,7 ГБ, sdc1)", "CARD (59,5 ГБ)"};
        // An empty size leaves the device alone in the brackets; the other CARD is then the one
        // with that size and needs no device.
        QTest::newRow("one not answering") << QStringList{"CARD||sdb1", "CARD|29,7 ГБ|sdc1"}
                                           << QStringList{"CARD (sdb1)", "CARD (29,7 ГБ)"};
    }

    void volumesOfOneNameAreToldApart() {
        QFETCH(QStringList, volumes);
        QFETCH(QStringList, shown);
        std::vector<TVolumePlace> places;
        for (const QString& volume : volumes) {
            // split keeps empty parts by default, so "CARD||sdb1" still gives three and parts[2]
            // exists.
            const QStringList parts = volume.split(QLatin1Char('|'));
            places.push_back(
                {{parts[0], "/media/anna/" + parts[2].toStdString(), {}}, parts[1], parts[2]});
        }
        // Changes the names in place and must keep the order, as the names are compared with the
        // row one by one.
        TellApart(places);
        QStringList names;
        for (const TVolumePlace& place : places)
            names << place.place.name;
        QCOMPARE(names, shown);
    }
};

// Makes a main without an application object, which these tests of plain data do not need. The moc
// file is included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_APPLESS_MAIN(UserVolumesTest)
#include "user_volumes_test.moc"
