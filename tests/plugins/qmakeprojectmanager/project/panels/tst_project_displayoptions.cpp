/*
 * Drives the display options panel and its preview as a user would. Each panel test puts values in
 * the project tree, builds dOptions on the fixture's core, clicks its buttons or check boxes, and
 * then compares the tree, the labels and the preview. The values go in before the panel is built,
 * because the tests expect it to start from what the tree holds. Colour dialogs are answered
 * through UserPrompt, and KeyEdits counts the edits that follow a click. The last two tests build
 * DisplayPreview directly, without a project.
 */
#include "panelfixture.h"
#include "keyedits.h"

#include "project/panels/displaypreview.h"
#include "project/panels/doptions.h"

#include <QSignalSpy>

using ProjectExplorer::Internal::DisplayPreview;
using ProjectExplorer::Internal::dOptions;

class TestProjectDisplayOptions : public QObject
{
    Q_OBJECT

private slots:
    void colourFallbacks_data();
    void colourFallbacks();
    void chosenColourIsWritten();
    void cancelledDialogStillWrites();
    void resets();
    void dataViewFlags();
    void previewLines_data();
    void previewLines();
    void previewBlockCentred();
};

void TestProjectDisplayOptions::colourFallbacks_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("shownBackground");
    QTest::addColumn<QString>("shownBlock");
    QTest::newRow("absent") << "" << "" << "#bebebe" << "#ff9933";
    // Neither text is a colour to QColor: "#nothing" has no hex digits and "sky" is not a named
    // colour.
    QTest::newRow("no colour") << "#nothing" << "sky" << "#bebebe" << "#ff9933";
    // The block colour goes in as upper case and is expected back in lower case, which is how
    // QColor::name() writes hex digits.
    QTest::newRow("colours") << "#102030" << "#CEFFA0" << "#102030" << "#ceffa0";
}

void TestProjectDisplayOptions::colourFallbacks()
{
    QFETCH(QString, background);
    QFETCH(QString, block);
    QFETCH(QString, shownBackground);
    QFETCH(QString, shownBlock);
    PanelFixture f;
    f.core->projectTree()->bgColor = background;
    f.core->projectTree()->gateColor = block;
    dOptions options(f.core.get());
    QCOMPARE(options.findChild<QLabel *>(QStringLiteral("colorLabel"))->text(), shownBackground);
    QCOMPARE(options.findChild<QLabel *>(QStringLiteral("bcolorLabel"))->text(), shownBlock);
    QCOMPARE(options.preview()->backgroundColor().name(), shownBackground);
    QCOMPARE(options.preview()->blockColor().name(), shownBlock);
}

void TestProjectDisplayOptions::chosenColourIsWritten()
{
    PanelFixture f;
    dOptions options(f.core.get());
    // Created after the panel, so that only edits caused by the click are counted.
    KeyEdits edited(f.core.get(), LumaflwProjectCore::ProjectKey::BgColor);
    // The answer has to be in place before the click, because the dialog opens and returns inside
    // mouseClick.
    UserPrompt::setScriptedColor(QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("selectBgColor")), Qt::LeftButton);
    QCOMPARE(UserPrompt::recorded().last().dialogClass, QStringLiteral("QColorDialog"));
    QCOMPARE(f.core->projectTree()->bgColor, QStringLiteral("#123456"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(options.preview()->backgroundColor(), QColor(0x12, 0x34, 0x56));
}

void TestProjectDisplayOptions::cancelledDialogStillWrites()
{
    PanelFixture f;
    // Stored in upper case so that a write can be seen: the colour stays the same, but the text
    // turns into "#ceffa0".
    f.core->projectTree()->gateColor = QStringLiteral("#CEFFA0");
    dOptions options(f.core.get());
    KeyEdits edited(f.core.get(), LumaflwProjectCore::ProjectKey::GateColor);
    QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("selectBlockColor")), Qt::LeftButton);
    QCOMPARE(f.core->projectTree()->gateColor, QStringLiteral("#ceffa0"));
    QCOMPARE(edited.count(), 1);
}

void TestProjectDisplayOptions::resets()
{
    PanelFixture f;
    // Black is neither of the defaults, so each reset has to change both the tree and what is
    // shown.
    f.core->projectTree()->bgColor = QStringLiteral("#000000");
    f.core->projectTree()->gateColor = QStringLiteral("#000000");
    dOptions options(f.core.get());
    QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("resetBg")), Qt::LeftButton);
    QTest::mouseClick(options.findChild<QPushButton *>(QStringLiteral("resetItem")), Qt::LeftButton);
    QCOMPARE(f.core->projectTree()->bgColor, QStringLiteral("#bebebe"));
    QCOMPARE(f.core->projectTree()->gateColor, QStringLiteral("#ff9933"));
    QCOMPARE(options.findChild<QLabel *>(QStringLiteral("bcolorLabel"))->text(), QStringLiteral("#ff9933"));
}

void TestProjectDisplayOptions::dataViewFlags()
{
    PanelFixture f;
    ProjectDataTree *tree = f.core->projectTree();
    tree->showBlockNo = true;
    tree->showMbusRegAdr = false;
    tree->showBlockName = false;
    dOptions options(f.core.get());
    QVERIFY(options.findChild<QCheckBox *>(QStringLiteral("checkBox_bnumber"))->isChecked());
    QVERIFY(!options.findChild<QCheckBox *>(QStringLiteral("checkBox_regadr"))->isChecked());
    // Made without a key, so the clicks on two different flags add up to a count of 2.
    KeyEdits edited(f.core.get());
    // Showing the panel lays out its check boxes. QTest clicks the middle of a widget, and
    // QCheckBox reacts only inside its click rectangle, so the geometry matters.
    options.show();
    QTest::mouseClick(options.findChild<QCheckBox *>(QStringLiteral("checkBox_bname")), Qt::LeftButton);
    QTest::mouseClick(options.findChild<QCheckBox *>(QStringLiteral("checkBox_bnumber")), Qt::LeftButton);
    QVERIFY(tree->showBlockName);
    QVERIFY(!tree->showBlockNo);
    QCOMPARE(edited.count(), 2);
    // The name was switched on, the number off, and the register address was off from the start,
    // which leaves one line.
    QCOMPARE(options.preview()->textsUnderBlock(), QStringList{"N: BlockName"});
}

void TestProjectDisplayOptions::previewLines_data()
{
    QTest::addColumn<bool>("name");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("registerAddress");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("all") << true << true << true << QStringList{"N: BlockName", "B: 12345", "M: 54321"};
    QTest::newRow("register only") << false << false << true << QStringList{"M: 54321"};
    QTest::newRow("none") << false << false << false << QStringList();
}

void TestProjectDisplayOptions::previewLines()
{
    QFETCH(bool, name);
    QFETCH(bool, number);
    QFETCH(bool, registerAddress);
    QFETCH(QStringList, lines);
    // The constructor takes number, register address, name, while the columns run name, number,
    // register address. All are bool, so a swapped pair would still compile.
    DisplayPreview preview(QColor(), QColor(), number, registerAddress, name, true);
    QCOMPARE(preview.textsUnderBlock(), lines);
}

void TestProjectDisplayOptions::previewBlockCentred()
{
    DisplayPreview preview(QColor(QStringLiteral("#bebebe")), QColor(0x102030), true, true, true, false);
    // An even and an odd size, to pin down the rounding: 321 x 455 gives 160 - 20 = 140 and 227 -
    // 50 = 177 for the top left corner.
    for (const QSize size : {QSize(200, 300), QSize(321, 455)}) {
        preview.resize(size);
        // grab() renders the widget without it being shown.
        const QImage image = preview.grab().toImage();
        QCOMPARE(preview.blockRect(), QRect(size.width() / 2 - 20, size.height() / 2 - 50, 40, 100));
        QCOMPARE(QColor(image.pixel(preview.blockRect().center())), QColor(0x102030));
        // The background is the grid: a dark dot at the corner of each tile.
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(QStringLiteral("#bebebe")));
        QCOMPARE(QColor(image.pixel(9, 9)), QColor(Qt::black));
    }
}

QTEST_MAIN(TestProjectDisplayOptions)
#include "tst_project_displayoptions.moc"
