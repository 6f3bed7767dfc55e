/*
 * Checks the archive format that FolderCompressor writes and reads, its refusal of bad archives,
 * and the use ProjectArchiver and the device download make of it. Archives are put together by
 * hand from u32(), string() and entry(), so the expected bytes do not come from packFolder and
 * malformed ones can be made as well. An entry is a path and a block of packed data, each behind
 * its length, and the entries follow one another with no count or end mark. Folders are compared
 * as Files maps: writeTree lays one out on disk and readTree reads it back.
 */
#include "project/archive/foldercompressor.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/core/projectarchiver.h"
#include "project/core/projectdevicelink.h"

#include "comm/intercommunicator.h"
#include "userprompt/userprompt.h"

#include "model/projectdata.h"
#include "model/projectdatatree.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {
using Files = QMap<QString, QByteArray>; // relative path -> contents; a path ending in "/" is a folder

// Makes parent folders as needed, so a key such as "lib/B/c" needs no entries for its folders. A
// key ending in "/" is the way to get an empty folder.
void writeTree(const QString &root, const Files &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        if (it.key().endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(it.value());
    }
}

// Every file below root, relative path -> contents.
Files readTree(const QString &root)
{
    Files files;
    QDir dir(root);
    // Hidden entries are included so that leftovers with a dot name show up in a comparison. Empty
    // folders leave no trace in the result, since the recursion returns nothing for them; a case
    // that cares about them lists the folder itself.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : entries) {
        if (info.isDir()) {
            const Files below = readTree(info.absoluteFilePath());
            // Paths from the recursion are relative to the subfolder, so its name is put in front:
            // "deep/er/x.bin" found below "lib" becomes "lib/deep/er/x.bin".
            for (auto it = below.cbegin(); it != below.cend(); ++it)
                files.insert(info.fileName() + QLatin1Char('/') + it.key(), it.value());
            continue;
        }
        QFile file(info.absoluteFilePath());
        file.open(QIODevice::ReadOnly);
        files.insert(info.fileName(), file.readAll());
    }
    return files;
}

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

// The form QDataStream gives a QString: the length in bytes, not characters, then UTF-16 with the
// high byte first. "/a" becomes 00 00 00 04 00 2F 00 61. Code units are copied one by one without
// a check, so a lone surrogate can be written too.
QByteArray string(const QString &text)
{
    QByteArray bytes = u32(quint32(text.size() * 2));
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

// The size counts the whole qCompress result, which is itself a four-byte big-endian length of the
// unpacked data followed by the zlib stream.
QByteArray entry(const QString &path, const QByteArray &contents)
{
    const QByteArray packed = qCompress(contents);
    return string(path) + u32(quint32(packed.size())) + packed;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
} // namespace

namespace {
// A core project whose tree holds empty diagrams of the given files.
struct ArchivedProject
{
    // The project file is written before the core is created on it. Each diagram exists twice: as
    // a short text on disk and as an empty ProjectData in the tree. The two differ, so an archive
    // that holds the short text was packed from the disk.
    explicit ArchivedProject(const QStringList &diagrams)
    {
        QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.database.debug=false"));
        writeTree(dir.path(), {{"press/press.kvopro", "KVO_FILES += main.kvo\n"}});
        core = std::make_unique<LumaflwProjectCore>(dir.filePath(QStringLiteral("press/press.kvopro")));
        for (const QString &name : diagrams) {
            const QString path = dir.filePath(QStringLiteral("press/") + name);
            writeTree(dir.filePath(QStringLiteral("press")), {{name, "<diagram " + name.toUtf8() + "/>"}});
            core->projectTree()->insertKvoData(path, new ProjectData);
        }
    }
    // Declared before the core, so it is destroyed after it: the core is gone by the time the
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<LumaflwProjectCore> core;
};
} // namespace

// The cases share no fixture; each makes its own temporary folders and can run alone.
class TestProjectArchive : public QObject
{
    Q_OBJECT

private slots:
    void packedBytes_data();
    void packedBytes();
    void roundTrip();
    void unpackRefuses_data();
    void unpackRefuses();
    void refusedArchiveLeavesTargetAsItWas_data();
    void refusedArchiveLeavesTargetAsItWas();
    void acceptedArchiveJoinsTheTarget();
    void downloadedArchive_data();
    void downloadedArchive();
    void unpackDoesNotFollowLinks();
    void missingSourceOrArchive();
    void packsOnlyWhatUnpacks();
    void projectArchiveIsFlat();
    void equalBareNamesAreRefused();
    void unreadableFileStopsPacking();
};

void TestProjectArchive::packedBytes_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("omitTag");
    QTest::addColumn<QByteArray>("expected");

    // Without the tag an empty folder packs to zero bytes, as the format has no header or count of
    // its own.
    QTest::newRow("empty folder") << Files() << true << QByteArray();
    QTest::newRow("empty folder with tag") << Files() << false << string(FolderCompressor::VersionTag);
    // Writes the length as the literal 50, which is 25 characters of two bytes, and takes only the
    // characters from the tag, mid(4) cutting off the computed length. The row above follows a
    // changed tag; this one fails if its length changes.
    QTest::newRow("tag is 50 bytes") << Files() << false
                                     << (u32(50) + string(FolderCompressor::VersionTag).mid(4));
    // qCompress turns empty data into four zero bytes, the unpacked length alone, so the packed
    // size is 4 and not 0.
    QTest::newRow("empty file") << Files{{"a", QByteArray()}} << true << (string("/a") + u32(4) + u32(0));
    QTest::newRow("file in a sub-folder")
        << Files{{"lib/a.skvo", "pack"}} << true << entry("/lib/a.skvo", "pack");
    // Sub-folders first, names without regard to case, hidden entries and empty folders left out.
    QTest::newRow("order")
        << Files{{"b.txt", "b"}, {"A.txt", "a"}, {".hidden", "h"}, {".git/x", "x"}, {"Z/", {}}, {"lib/a.skvo", "p"},
                 {"lib/B/c", "c"}}
        << true << (entry("/lib/B/c", "c") + entry("/lib/a.skvo", "p") + entry("/A.txt", "a") + entry("/b.txt", "b"));
}

void TestProjectArchive::packedBytes()
{
    QFETCH(Files, files);
    QFETCH(bool, omitTag);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    // The rows for an empty folder give writeTree nothing to create, so the source folder is made
    // here. The archive is written beside it, outside the folder being packed.
    QDir().mkpath(source);
    writeTree(source, files);
    FolderCompressor compressor;
    QVERIFY2(compressor.packFolder(source, dir.filePath(QStringLiteral("project.zip")), omitTag),
             qPrintable(compressor.errorString()));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("project.zip"))), expected);
}

void TestProjectArchive::roundTrip()
{
    // Covers an empty file, nested folders, contents that shrink a lot and bytes that are not
    // text. The length 3 has to be given for the pump data, since a QByteArray made from the
    // literal alone would stop at its leading zero byte.
    const Files files{{"main.kvo", QByteArray(5000, 'k')}, {"p.kvopro", "KVO_FILES += main.kvo\n"},
                      {"empty.txt", QByteArray()}, {"lib/pump.skvo", QByteArray("\x00\x01\xFF", 3)},
                      {"lib/deep/er/x.bin", QByteArray(70000, '\x5A')}};
    // Packing and unpacking get the same omitTag, as the reader has to be told whether a tag
    // stands in front.
    for (bool omitTag : {true, false}) {
        QTemporaryDir dir;
        writeTree(dir.filePath(QStringLiteral("source")), files);
        FolderCompressor compressor;
        const QString archive = dir.filePath(QStringLiteral("project.zip"));
        QVERIFY(compressor.packFolder(dir.filePath(QStringLiteral("source")), archive, omitTag));
        // Neither the target nor its parents exist yet; unpacking has to create them.
        QVERIFY2(compressor.unpackArchive(archive, dir.filePath(QStringLiteral("a/b/target")), omitTag),
                 qPrintable(compressor.errorString()));
        QCOMPARE(readTree(dir.filePath(QStringLiteral("a/b/target"))), files);
    }
}

// Each archive begins with the valid entry /good.kvo. A reader that wrote entries as it went would
// leave that file behind, which unpackRefuses would notice.
void TestProjectArchive::unpackRefuses_data()
{
    QTest::addColumn<QByteArray>("archive");
    const QByteArray good = entry("/good.kvo", "fine");
    QByteArray damaged = qCompress(QByteArray("some diagram text"));
    // The last four bytes of a zlib stream are its checksum, and the third from the end lies
    // within them. The XOR with 0x55 is sure to change it, so the data inflates but fails the
    // check.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x55);
    // Declares one byte more than an entry may have, with eight filler bytes in place of a zlib
    // stream.
    const QByteArray huge = u32(FolderCompressor::MaxEntrySize + 1) + QByteArray(8, 'x');

    QTest::newRow("parent folder") << good + entry("/../x", "evil");
    // The first ".." only cancels "a"; the second one leaves the target folder.
    QTest::newRow("parent inside") << good + entry("/a/../../x", "evil");
    QTest::newRow("no leading slash") << good + entry("x", "evil");
    QTest::newRow("backslash") << good + entry("/a\\..\\x", "evil");
    QTest::newRow("drive") << good + entry("/C:/x", "evil");
    QTest::newRow("empty segment") << good + entry("//etc/x", "evil");
    QTest::newRow("dot segment") << good + entry("/./x", "evil");
    QTest::newRow("twice") << good + entry("/good.kvo", "again");
    QTest::newRow("damaged data") << good + string("/d.kvo") + u32(quint32(damaged.size())) + damaged;
    QTest::newRow("claims too much") << good + string("/big") + u32(quint32(huge.size())) + huge;
    // The size field still gives the full length, so the packed data ends three bytes early.
    QTest::newRow("cut short") << good + entry("/cut.kvo", "text").chopped(3);
    QTest::newRow("length beyond end") << good + string("/x") + u32(1000) + QByteArray(10, 'x');
    // Three bytes cannot hold whole UTF-16 units of two bytes each.
    QTest::newRow("odd path length") << good + u32(3) + QByteArray("abc");
    // 0xFFFFFFFF is the length QDataStream writes for a null QString; taken as a number it would
    // be a path of about 4 GB.
    QTest::newRow("null path") << good + u32(0xFFFFFFFF);
    // /a cannot be a file and also hold /a/b. The row after this has the same pair in the other
    // order, so the refusal must not depend on which entry comes first.
    QTest::newRow("file, then a folder of that name") << good + entry("/a", "x") + entry("/a/b", "y");
    QTest::newRow("folder, then a file of that name") << good + entry("/a/b", "y") + entry("/a", "x");
    // 0xD800 is the first half of a surrogate pair with no second half, so the path is not valid
    // Unicode text and has no proper file name.
    QTest::newRow("lone surrogate") << good + entry("/m/a", "1") + entry(QStringLiteral("/m") + QChar(0xD800) + "/b", "2");
    // Sizes are those the entries declare and hold; the limits apply before anything is inflated.
    QTest::newRow("entry over 64 MB") << good + entry("/big", QByteArray(int(FolderCompressor::MaxEntrySize) + 1, '\0'));
    // Each entry of 60 MB is below the limit for one entry, but five make 300 MB and pass the 256
    // MB for the archive; four would be 240 MB and fit. Zeros pack so well that the test data
    // stays small.
    const QByteArray sixty = qCompress(QByteArray(60 * 1024 * 1024, '\0'));
    QByteArray over256 = good;
    for (const char *name : {"/1", "/2", "/3", "/4", "/5"})
        over256 += string(QLatin1String(name)) + u32(quint32(sixty.size())) + sixty;
    QTest::newRow("archive over 256 MB") << over256;
    // Holds 100000 bytes behind a length field rewritten to say 16. qUncompress takes that field
    // as a first guess for its buffer and goes on past it, so checking the declared size alone
    // would not bound the result.
    QByteArray understated = qCompress(QByteArray(100000, 'z'));
    understated.replace(0, 4, u32(16));
    QTest::newRow("holds more than it declares") << good + string("/u") + u32(quint32(understated.size())) + understated;
}

// A bad entry anywhere writes nothing at all.
void TestProjectArchive::unpackRefuses()
{
    QFETCH(QByteArray, archive);
    QTemporaryDir dir;
    // The parent "inner" does not exist either, so a refused archive must leave the temporary
    // folder completely empty.
    const QString target = dir.filePath(QStringLiteral("inner/target"));
    FolderCompressor compressor;
    QVERIFY(!compressor.unpackData(archive, target, true));
    QVERIFY(!compressor.errorString().isEmpty());
    QCOMPARE(readTree(dir.path()), Files());
    // Not even an empty folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

namespace {
// What the user already has in the chosen folder. The archives below replace lib/old.skvo, or run
// into lib as a folder or keep.txt as a file.
const Files userFolder{{"keep.txt", "mine"}, {"lib/old.skvo", "old"}};

// Lists what lies next to the target, hidden names included, so that a working folder left behind
// by unpacking is noticed.
QStringList besideTarget(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

void TestProjectArchive::refusedArchiveLeavesTargetAsItWas_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("error");
    // Valid entries ahead of the bad one: a new file and a replacement for an existing one. Had
    // unpacking begun before the refusal, one or the other would show in the target.
    const QByteArray first = entry("/new.kvo", "n") + entry("/lib/old.skvo", "replaced");
    QTest::newRow("file, then a folder of that name")
        << first + entry("/a", "x") + entry("/a/b", "y") << "/a both as a file and as a folder";
    QTest::newRow("lone surrogate") << first + entry(QStringLiteral("/m") + QChar(0xD800) + "/b", "2")
                                    << "cannot be stored";
    // These two archives are sound in themselves and clash only with what is in the target: lib is
    // a folder there and keep.txt a file.
    QTest::newRow("a file where the folder has a folder") << first + entry("/lib", "file") << "lib";
    QTest::newRow("a folder where the folder has a file") << first + entry("/keep.txt/x", "y") << "keep.txt";
    QTest::newRow("entry over 64 MB")
        << first + entry("/big", QByteArray(int(FolderCompressor::MaxEntrySize) + 1, '\0')) << "/big is larger than";
}

// Whatever made the archive fail, the folder the user picked is as it was.
void TestProjectArchive::refusedArchiveLeavesTargetAsItWas()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    writeTree(target, userFolder);
    FolderCompressor compressor;
    QVERIFY(!compressor.unpackData(archive, target, true));
    // The row gives just a part of the message, enough to show that the archive was refused for
    // the intended reason.
    QVERIFY2(compressor.errorString().contains(error), qPrintable(compressor.errorString()));
    QCOMPARE(readTree(target), userFolder);
    QCOMPARE(besideTarget(dir), QStringList{"target"});
}

void TestProjectArchive::acceptedArchiveJoinsTheTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    writeTree(target, userFolder);
    FolderCompressor compressor;
    // One entry replaces a file, one adds a folder inside the existing lib and one adds a file at
    // the top. keep.txt is not in the archive and has to survive.
    QVERIFY2(compressor.unpackData(entry("/lib/old.skvo", "new") + entry("/lib/deep/b.skvo", "b") + entry("/main.kvo", "m"),
                                   target, true),
             qPrintable(compressor.errorString()));
    QCOMPARE(readTree(target), (Files{{"keep.txt", "mine"}, {"lib/old.skvo", "new"}, {"lib/deep/b.skvo", "b"},
                                      {"main.kvo", "m"}}));
    QCOMPARE(besideTarget(dir), QStringList{"target"});
}

void TestProjectArchive::downloadedArchive_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<Files>("expected");
    const QByteArray good = entry("/press.kvopro", "KVO_FILES += main.kvo\n") + entry("/main.kvo", "<d/>");
    // After a successful download the folder also holds the archive itself as project.zip, byte
    // for byte.
    QTest::newRow("accepted") << good
                              << Files{{"keep.txt", "mine"}, {"lib/old.skvo", "old"}, {"project.zip", good},
                                       {"press.kvopro", "KVO_FILES += main.kvo\n"}, {"main.kvo", "<d/>"}};
    // For a refused archive the expected folder is userFolder unchanged, without even project.zip.
    // The case also reads this equality as the sign that the error message is due.
    QTest::newRow("file and folder of one name") << good + entry("/lib", "file") << userFolder;
    QTest::newRow("entry over 64 MB") << good + entry("/big", QByteArray(int(FolderCompressor::MaxEntrySize) + 1, '\0'))
                                      << userFolder;
}

// The project archive read from the device (file 4) into the folder the user picks.
void TestProjectArchive::downloadedArchive()
{
    QFETCH(QByteArray, archive);
    QFETCH(Files, expected);
    ArchivedProject project({"main.kvo"});
    QTemporaryDir picked;
    const QString folder = picked.filePath(QStringLiteral("download"));
    writeTree(folder, userFolder);
    UserPrompt::startRecording();
    // Answers the question for a folder, so no dialog waits for a user.
    UserPrompt::setScriptedPath(folder);
    QByteArray envelope = ProjectDeviceLink::archiveEnvelope(archive, 0);
    // Emitting the communicator's signal stands in for a device that has sent the file.
    emit project.core->communicator()->onFileRecv(4, &envelope, u32_t(envelope.size()));
    // Runs the event loop for a moment, so that work queued by the signal can finish before the
    // folder is read.
    QTest::qWait(5);
    const QList<UserPrompt::Record> shown = UserPrompt::recorded();
    UserPrompt::stopRecording();
    QCOMPARE(readTree(folder), expected);
    QCOMPARE(besideTarget(picked), QStringList{"download"});
    QVERIFY(!shown.isEmpty());
    // Only the last prompt is compared, since others may have been recorded before the outcome is
    // reported.
    QCOMPARE(shown.last().text, expected == userFolder ? QStringLiteral("Project Download Error")
                                                       : QStringLiteral("Project Downloaded Succesfully"));
}

void TestProjectArchive::unpackDoesNotFollowLinks()
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const QString target = dir.filePath(QStringLiteral("target"));
    QDir().mkpath(outside);
    QDir().mkpath(target);
    // The path "/lib/a.skvo" is well formed, but lib is a link here and the file would land in
    // `outside`. The refusal therefore depends on what is on disk and not on the text of the path.
    QVERIFY(QFile::link(outside, target + QStringLiteral("/lib")));
    FolderCompressor compressor;
    QVERIFY(!compressor.unpackData(entry("/lib/a.skvo", "pack"), target, true));
    QVERIFY(compressor.errorString().contains(QStringLiteral("lib/a.skvo")));
    QCOMPARE(readTree(outside), Files());
}

void TestProjectArchive::missingSourceOrArchive()
{
    QTemporaryDir dir;
    FolderCompressor compressor;
    const QString archive = dir.filePath(QStringLiteral("project.zip"));
    QVERIFY(!compressor.packFolder(dir.filePath(QStringLiteral("nothing")), archive, true));
    // A failed call must leave nothing behind: no empty archive here, and no target folder below.
    QVERIFY(!QFile::exists(archive));
    QVERIFY(!compressor.unpackArchive(archive, dir.filePath(QStringLiteral("t")), true));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("t"))));
}

// A file larger than unpacking takes is refused when the archive is packed, not
// when it comes back from the device.
void TestProjectArchive::packsOnlyWhatUnpacks()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    writeTree(source, {{"main.kvo", "m"}, {"press.data", ""}});
    QFile database(source + QStringLiteral("/press.data"));
    // One byte over the limit for an entry, so this sits right at the boundary unpacking applies.
    QVERIFY(database.resize(qint64(FolderCompressor::MaxEntrySize) + 1)); // sparse
    const QString archive = dir.filePath(QStringLiteral("project.zip"));
    // An archive from an earlier run lies where the new one would go; a refused packing must not
    // damage it.
    writeTree(dir.path(), {{"project.zip", "previous"}});
    FolderCompressor compressor;
    QVERIFY(!compressor.packFolder(source, archive, true));
    QVERIFY2(compressor.errorString().contains(QStringLiteral("press.data")), qPrintable(compressor.errorString()));
    QCOMPARE(readFile(archive), QByteArray("previous"));
}


void TestProjectArchive::projectArchiveIsFlat()
{
    // The second diagram lies in a subfolder but is expected in the archive under its bare name,
    // line2.kvo.
    ArchivedProject project({"main.kvo", "lines/line2.kvo"});
    ProjectArchiver *archiver = project.core->archiver();
    QVERIFY2(archiver->createProjectZip(), qPrintable(archiver->errorString()));
    QByteArray archive;
    QVERIFY(archiver->readProjectZipFile(&archive));
    // Kept in the project's own temporary folder, not in a shared one.
    QVERIFY(!archiver->archiveFilePath().startsWith(QDir::tempPath() + QStringLiteral("/project.zip")));
    QTemporaryDir out;
    FolderCompressor compressor;
    QVERIFY(compressor.unpackData(archive, out.path(), true));
    const Files files = readTree(out.path());
    // keys() of a QMap is sorted, so the list does not depend on the order of packing. press.data
    // is not written by the fixture; it is the database that comes with the core's project.
    QCOMPARE(files.keys(), (QStringList{"line2.kvo", "main.kvo", "press.data", "press.kvopro"}));
    // The text names the path the diagram had on disk, which shows that the right file was stored
    // under the bare name.
    QCOMPARE(files.value("line2.kvo"), QByteArray("<diagram lines/line2.kvo/>"));
    QCOMPARE(files.value("press.kvopro"), QByteArray("KVO_FILES += main.kvo\n"));
    // The staging folder is gone again.
    QVERIFY(!QFileInfo::exists(QFileInfo(archiver->archiveFilePath()).absolutePath() + QStringLiteral("/tmp")));
}

void TestProjectArchive::equalBareNamesAreRefused()
{
    // In a flat archive both diagrams would become main.kvo and one would be lost. The message has
    // to name both paths so the user can tell which files clash.
    ArchivedProject project({"a/main.kvo", "b/main.kvo"});
    ProjectArchiver *archiver = project.core->archiver();
    QVERIFY(!archiver->createProjectZip());
    QVERIFY(archiver->errorString().contains(QStringLiteral("a/main.kvo")));
    QVERIFY(archiver->errorString().contains(QStringLiteral("b/main.kvo")));
    QByteArray archive;
    // With no archive created, reading it has to fail too and not hand out empty data as a result.
    QVERIFY(!archiver->readProjectZipFile(&archive));
}

void TestProjectArchive::unreadableFileStopsPacking()
{
    ArchivedProject project({"main.kvo"});
    // A listed diagram that is not on disk: nothing partial is packed.
    project.core->projectTree()->insertKvoData(project.dir.filePath(QStringLiteral("press/gone.kvo")), new ProjectData);
    // The tree now lists two diagrams of which main.kvo can be read. The packing must still fail
    // as a whole and name the one that cannot.
    ProjectArchiver *archiver = project.core->archiver();
    QVERIFY(!archiver->createProjectZip());
    QVERIFY(archiver->errorString().contains(QStringLiteral("gone.kvo")));
    QByteArray archive;
    QVERIFY(!archiver->readProjectZipFile(&archive));
}

// Supplies main() and runs the slots; the moc file below is needed as the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestProjectArchive)
#include "tst_project_archive.moc"
