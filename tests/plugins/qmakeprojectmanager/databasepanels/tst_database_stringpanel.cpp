/*
 * Drives the string table panel on a real project and compares the item model with the
 * string_table rows in SQLite and, for typed texts that are accepted, with the built device image.
 * init makes a new project and its 64-row model before each test function and cleanup drops it, so
 * no test sees another's texts. Each test opens its own StrTable on the project's core; texts get
 * in by typing, by setting a model item or by clicking Load with a path scripted through
 * UserPrompt. Model rows count from 0 and uid from 1, so row 5 is read back with stored(6).
 */
#include "../compiler/compilefixture.h"
#include "typing.h"
#include "workbookfixture.h"

#include "compiler/kvocompiler.h"

#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "databasepanels/strtable.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTreeView>

class TestDatabaseStringPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void idsShownWhole();
    void editStoresWhatTheEntryHoldsOrRefuses_data();
    void editStoresWhatTheEntryHoldsOrRefuses();
    void loadStringsFile();
    void fileWithATextTheEntryCannotHoldIsNotLoaded();
    void cancelledLoadChangesNothing();
    void fileWithAnEntryNamingNoStringIsNotLoaded_data();
    void fileWithAnEntryNamingNoStringIsNotLoaded();

private:
    QString stored(int uid) const;
    QString writeStrings(const QString &elements);
    std::unique_ptr<WorkbookFixture> m_fixture;
    QStandardItemModel *m_model = nullptr;
};

// Runs before each test function; a failed check here makes Qt Test skip that function. The order
// matters: initRegisterTable comes before the register table is used, and initVarTableModels
// before the model's rows are counted.
void TestDatabaseStringPanel::init()
{
    m_fixture = std::make_unique<WorkbookFixture>();
    m_fixture->core->initRegisterTable();
    RegisterVarTableData *table = m_fixture->core->projectTree()->registerTable;
    QVERIFY(table);
    table->initVarTableModels();
    // Borrowed from the register table, so nothing here deletes it. It is set anew for each test
    // function and must not be used once cleanup has dropped the project.
    m_model = table->getStringTableModel();
    QCOMPARE(m_model->rowCount(), 64);
}

void TestDatabaseStringPanel::cleanup()
{
    m_fixture.reset();
}

QString TestDatabaseStringPanel::stored(int uid) const
{
    QSqlQuery query(m_fixture->core->connector()->database());
    query.prepare(QStringLiteral("SELECT strtext FROM string_table WHERE uid = ?"));
    query.addBindValue(uid);
    if (!query.exec() || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

QString TestDatabaseStringPanel::writeStrings(const QString &elements)
{
    const QString path = m_fixture->dir.filePath(QStringLiteral("texts.kvstr"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StringTable>\n%1</StringTable>\n")
                   .arg(elements)
                   .toUtf8());
    return path;
}

void TestDatabaseStringPanel::form()
{
    StrTable panel(m_fixture->core.get());
    QCOMPARE(panel.windowTitle(), QStringLiteral("String Table"));
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Id"));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("String Text"));
    QCOMPARE(panel.findChild<QTreeView *>(QStringLiteral("treeView_strtable"))->model(), m_model);
    QCOMPARE(m_model->item(0, 0)->text(), QStringLiteral("000"));
}

// The panel is made as the project opens, before the string table is read: the Id
// column is as wide as the ids once they arrive.
void TestDatabaseStringPanel::idsShownWhole()
{
    // Dropping the rows brings back the state before the table is read. initVarTableModels below
    // then fills the same model while the panel is already on screen.
    m_model->setRowCount(0);
    StrTable panel(m_fixture->core.get());
    panel.resize(600, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *view = panel.findChild<QTreeView *>(QStringLiteral("treeView_strtable"));
    m_fixture->core->projectTree()->registerTable->initVarTableModels();
    QCOMPARE(m_model->rowCount(), 64);
    // The first column of a tree view also holds the indentation, so the width of the digits alone
    // is not enough. 063 is the last of the 64 ids.
    const int wholeIds = view->indentation() + view->fontMetrics().horizontalAdvance(QStringLiteral("063"));
    // The column may get its width only once events are handled, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY2(view->header()->sectionSize(0) >= wholeIds,
                 qPrintable(QStringLiteral("%1 < %2").arg(view->header()->sectionSize(0)).arg(wholeIds)));
}

void TestDatabaseStringPanel::editStoresWhatTheEntryHoldsOrRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: stored and built byte for byte
    // Each arg call fills the lowest mark left: the bytes needed, the optional remark, then the
    // characters that fit. The remark's own %1 must be filled before it is put in, or the last arg
    // would replace that mark instead of %3.
    const QString rule = QStringLiteral("String 005 is not stored: the entry holds 63 bytes and this text needs %1%2; "
                                        "its first %3 characters fit.");
    const QString two = QStringLiteral(" (%1 take two or more bytes each)");
    // An entry is 64 bytes with the last one kept zero, so 63 bytes of UTF-8 is the longest text
    // that is stored.
    QTest::newRow("63 letters") << QString(63, QLatin1Char('x')) << QString();
    // 31 * 2 + 1 = 63 bytes: exactly full, though only 32 characters.
    QTest::newRow("31 two-byte letters and one") << QString(31, QChar(0x015F)) + QLatin1Char('a') << QString();
    QTest::newRow("a word beyond Latin-1") << QStringLiteral("\u015falter") << QString();
    QTest::newRow("64 letters") << QString(64, QLatin1Char('x')) << rule.arg(64).arg(QString()).arg(63);
    // 40 * 2 = 80 bytes are needed. 63 / 2 leaves room for 31 whole characters; the odd byte
    // cannot hold half of one.
    QTest::newRow("40 two-byte letters") << QString(40, QChar(0x015F)) << rule.arg(80).arg(two.arg(QChar(0x015F))).arg(31);
    QTest::newRow("32 two-byte letters") << QString(32, QChar(0x00FC)) << rule.arg(64).arg(two.arg(QChar(0x00FC))).arg(31);
    // Only 63 characters, but 62 + 2 = 64 bytes, so a limit counted in characters would let this
    // text through. The last letter is the one that falls off, hence 62.
    QTest::newRow("62 letters and one two-byte")
        << QString(62, QLatin1Char('a')) + QChar(0x00FC) << rule.arg(64).arg(two.arg(QChar(0x00FC))).arg(62);
}

// A text typed into a cell of the view (its editor, the keys, Enter) is stored and built
// whole, or refused with a box in the characters the user counts: the database and the
// cell keep the stored text.
void TestDatabaseStringPanel::editStoresWhatTheEntryHoldsOrRefuses()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    // Puts a known text into row 5 of the database, then reads the models again so that the cell
    // shows it too. The refusal rows need it to prove that the old text survives.
    m_fixture->core->projectTree()->registerTable->updateStringDatabaseColumn(1, QStringLiteral("kept"), 5);
    m_fixture->core->projectTree()->registerTable->initVarTableModels();
    StrTable panel(m_fixture->core.get());
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *view = panel.findChild<QTreeView *>(QStringLiteral("treeView_strtable"));
    const QModelIndex cell = m_model->index(5, 1);
    view->setCurrentIndex(cell);
    view->edit(cell);
    // Starting the edit gives the keyboard focus to the cell's editor, so the focus widget leads
    // to it. This needs the window to be on screen first.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, typed);
    // The editor must take the whole text, even one that is too long. If it cut the input short,
    // the refusal would never be put to the test.
    QCOMPARE(editor->text(), typed);
    UserPrompt::clearRecorded();
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter may commit and close the editor from a later event. indexWidget also returns an open
    // editor, so null means the edit is over and its outcome can be judged.
    QTRY_VERIFY(!view->indexWidget(cell));
    if (!refusal.isEmpty()) {
        QCOMPARE(UserPrompt::recorded().size(), 1);
        QCOMPARE(UserPrompt::recorded().first().text, refusal);
        QCOMPARE(stored(6), QStringLiteral("kept"));
        QCOMPARE(m_model->item(5, 1)->text(), QStringLiteral("kept"));
        return;
    }
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(stored(6), typed);
    QCOMPARE(m_model->item(5, 1)->text(), typed);
    // Built byte for byte, the entry's last byte zero.
    m_fixture->core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
    m_fixture->core->init();
    QVERIFY2(m_fixture->core->buildImage(), qPrintable(m_fixture->core->buildProblems().join(QLatin1Char('\n'))));
    const QByteArray image = m_fixture->core->deviceImage();
    const quint32 start = KvoCompiler::sectionStart(image, ImageSection::StringTable);
    // A start of 0 counts as an image without a string section.
    QVERIFY(start);
    const QByteArray bytes = typed.toUtf8();
    // Entries follow each other at 64 bytes apiece, so row 5 starts 5 * 64 = 320 bytes into the
    // section. The 7-byte word must be followed by 57 zeros, a 63-byte text by a single one.
    QCOMPARE(image.mid(int(start) + 5 * 64, 64), bytes + QByteArray(64 - bytes.size(), '\0'));
}

// Follows a good load from the scripted path to the database and the model. IndexNo counts from 0
// like the model rows, so IndexNo 5 ends up as uid 6. IndexNo 64 lies past the last row and is
// passed over without stopping the load.
void TestDatabaseStringPanel::loadStringsFile()
{
    StrTable panel(m_fixture->core.get());
    const QString longText(63, QLatin1Char('L'));
    UserPrompt::setScriptedPath(writeStrings(QStringLiteral("<IndexElement IndexNo=\"0\" String=\"Alarm\"/>\n"
                                                            "<IndexElement IndexNo=\"5\" String=\"%1\"/>\n"
                                                            "<IndexElement IndexNo=\"7\" String=\"\u015falter\"/>\n"
                                                            "<IndexElement IndexNo=\"64\" String=\"beyond\"/>\n")
                                                 .arg(longText)));
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_load"))->click();
    QCOMPARE(stored(1), QStringLiteral("Alarm"));
    // Texts are stored whole; unnamed indexes are empty, not "NULL".
    QCOMPARE(stored(6), longText);
    QCOMPARE(stored(8), QStringLiteral("\u015falter"));
    QCOMPARE(stored(2), QString());
    // uid 64 is the last row and stays empty, and no uid 65 appears: "beyond" was neither moved
    // into the last entry nor added as a new one.
    QCOMPARE(stored(64), QString());
    QCOMPARE(stored(65), QStringLiteral("<none>"));
    QCOMPARE(m_model->item(0, 1)->text(), QStringLiteral("Alarm"));
    QCOMPARE(m_model->item(5, 1)->text(), longText);
    QCOMPARE(m_model->item(1, 1)->text(), QString());
    QCOMPARE(m_model->rowCount(), 64);
}

// A strings file with a text its entry cannot hold loads nothing: a box names each such
// text's string, in the characters the user counts, and the table keeps every text.
void TestDatabaseStringPanel::fileWithATextTheEntryCannotHoldIsNotLoaded()
{
    StrTable panel(m_fixture->core.get());
    // Setting the item's text also reaches the database, which the check of stored(1) at the end
    // relies on.
    m_model->item(0, 1)->setText(QStringLiteral("Alarm"));
    // The first entry would fit on its own. It shows that the load is all or nothing: had it been
    // written before the second was checked, uid 1 would hold "Door".
    UserPrompt::setScriptedPath(writeStrings(QStringLiteral("<IndexElement IndexNo=\"0\" String=\"Door\"/>\n"
                                                            "<IndexElement IndexNo=\"5\" String=\"%1\"/>\n")
                                                 .arg(QString(40, QChar(0x015F)))));
    UserPrompt::clearRecorded();
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_load"))->click();
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    QCOMPARE(boxes.size(), 2); // the file dialog, then the box
    QCOMPARE(boxes.last().text, QStringLiteral("texts.kvstr is not loaded; the table is kept. Shorten these texts in "
                                               "the file:"));
    QCOMPARE(boxes.last().informativeText,
             QStringLiteral("String 005 is not stored: the entry holds 63 bytes and this text needs 80 (\u015f take two "
                            "or more bytes each); its first 31 characters fit."));
    QCOMPARE(stored(1), QStringLiteral("Alarm"));
    QCOMPARE(stored(6), QString());
}

// Covers two loads that bring no content: an empty path, which is how a cancelled chooser is
// scripted, and the path of a file that does not exist. The text in row 3 must survive both.
void TestDatabaseStringPanel::cancelledLoadChangesNothing()
{
    StrTable panel(m_fixture->core.get());
    m_model->item(3, 1)->setText(QStringLiteral("kept"));
    UserPrompt::setScriptedPath(QString());
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_load"))->click();
    UserPrompt::setScriptedPath(m_fixture->dir.filePath(QStringLiteral("missing.kvstr")));
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_load"))->click();
    QCOMPARE(stored(4), QStringLiteral("kept"));
    QCOMPARE(m_model->item(3, 1)->text(), QStringLiteral("kept"));
}

void TestDatabaseStringPanel::fileWithAnEntryNamingNoStringIsNotLoaded_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("why");
    QTest::newRow("no IndexNo") << QStringLiteral("<IndexElement String=\"Pump\"/>")
                                << QStringLiteral("its IndexElement on line 4 has no IndexNo");
    QTest::newRow("a word") << QStringLiteral("<IndexElement IndexNo=\"five\" String=\"Pump\"/>")
                            << QStringLiteral("its IndexElement on line 4 has the IndexNo \"five\", which is not a "
                                              "whole number");
    QTest::newRow("not XML") << QStringLiteral("<IndexElement IndexNo=\"1\" String=\"Pump\">")
                             << QStringLiteral("it is not valid XML (line 5, column 14): tag mismatch");
}

// Load with a strings file whose entry names no string (it took string 0's place) or
// that is no XML: a box names the file and the entry, the table keeps every text, and
// the file stays as it is.
void TestDatabaseStringPanel::fileWithAnEntryNamingNoStringIsNotLoaded()
{
    QFETCH(QString, entry);
    QFETCH(QString, why);
    StrTable panel(m_fixture->core.get());
    m_model->item(0, 1)->setText(QStringLiteral("Alarm"));
    m_model->item(3, 1)->setText(QStringLiteral("kept"));
    // The good entry names row 3, which holds "kept", so a load that wrote entries as it read them
    // would leave "Door" there.
    const QString path = writeStrings(QStringLiteral("<IndexElement IndexNo=\"3\" String=\"Door\"/>\n%1\n").arg(entry));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Closed before the click and opened again after it, so the second readAll starts at the first
    // byte and sees what the load left on disk.
    file.close();
    UserPrompt::clearRecorded();
    UserPrompt::setScriptedPath(path);
    panel.findChild<QPushButton *>(QStringLiteral("pushButton_load"))->click();
    const QList<UserPrompt::Record> boxes = UserPrompt::recorded();
    QCOMPARE(boxes.size(), 2); // the file dialog, then the box
    QCOMPARE(boxes.last().text, QStringLiteral("texts.kvstr is not loaded: %1. The table is kept.").arg(why));
    QCOMPARE(stored(1), QStringLiteral("Alarm"));
    QCOMPARE(stored(4), QStringLiteral("kept"));
    QCOMPARE(m_model->item(0, 1)->text(), QStringLiteral("Alarm"));
    QCOMPARE(m_model->item(3, 1)->text(), QStringLiteral("kept"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

QTEST_MAIN(TestDatabaseStringPanel)
#include "tst_database_stringpanel.moc"
