// The MQTT row dialogs and the "MQTT  Table" panel, offscreen, by object name.

#include "iotpanelfixture.h"
#include "typing.h"

#include "protocolpanels/mqtttableform.h"

#include "database/itemcombobox.h"
#include "iot/mqttrowdialogs.h"
#include "iot/mqtttabledata.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// The tests compare whole style sheet strings, so these must match the dialogs' text character for
// character, down to the two spaces before rgb. Green follows a usable name and Red an emptied
// one. Taken marks a name that was just added, and differs from Red only in 211 against 215.
const QString Green = QStringLiteral("QLineEdit {background:  rgb(215, 255, 203);}");
const QString Red = QStringLiteral("QLineEdit {background:  rgb(255, 215, 203);}");
const QString Taken = QStringLiteral("QLineEdit {background:  rgb(255, 211, 203);}");

// Fixture with the panel under test on top of it. The base is constructed first, so core already
// exists when the two members below are initialised from it. The table data stays owned by the
// project tree and is only borrowed here.
struct MqttPanel : IotPanelFixture
{
    MqttTableData *mqtt = core->projectTree()->mqttTable;
    std::unique_ptr<MqttTableForm> form = std::make_unique<MqttTableForm>(core.get(), nullptr);

    // The destructor body runs before the base is torn down, so the form is gone while the core it
    // was built on still exists.
    ~MqttPanel() { form.reset(); }

    QTreeView *view(const char *name) const { return child<QTreeView>(form.get(), name); }

    // Stores a topic straight in the table data, without dialog or form. The row carries no id:
    // the tests count on the table numbering topics from 1 in the order added, and pass those
    // numbers to addPubBlock.
    void addPubTopic(const QString &name, int qos = 0)
    {
        pMQTT_PubTopicObjectRow_t row;
        row.topicName = name;
        row.qos = quint8(qos);
        // Change sending is enabled by block 3001, which the pickers list as PUMP, while periodic
        // sending gets 0xFFFF, the number that stands for no block.
        row.onChangeSendEnabBlockNumber = 3001;
        row.periodSendEnabBlockNumber = 0xFFFF;
        mqtt->addPubTopicRow(row);
    }
    void addSubTopic(const QString &name)
    {
        pMQTT_SubTopicObjectRow_t row;
        row.topicName = name;
        mqtt->addSubTopicRow(row);
    }
    // Takes the topic's id, not its row in the view: the first topic added is row 0 but id 1.
    // Nothing has to be selected, because this goes past the form, which would otherwise supply
    // the current topic.
    void addPubBlock(int topicId, quint16 block)
    {
        pMQTT_PubMessageObjectRow_t row;
        row.pto_id = topicId;
        row.blockNumber = block;
        row.qualityBlockNumber = row.trigBlockNumber = 0xFFFF;
        mqtt->addPubMessageRow(row);
    }
    void addSubBlock(int topicId, quint16 block)
    {
        pMQTT_SubMessageObjectRow_t row;
        row.sto_id = topicId;
        row.blockNumber = block;
        mqtt->addSubMessageRow(row);
    }
    // Counts rows in the database rather than in a model, so a test can tell a change that was
    // stored from one that only reached the view. The name is pasted into the SQL text, so it has
    // to be a plain table name.
    int stored(const char *table) { return mqtt->queryCustomCommand(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

// What the boxes shown said, under their main text.
QStringList boxes()
{
    // Records that carry a dialog class are skipped, which leaves the message boxes, in the order
    // they were recorded.
    QStringList said;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            said << record.informativeText;
    return said;
}

} // namespace

// Each test slot builds its own fixture or panel, so none relies on rows left by another. A slot
// ending in _data fills the table for the slot of the same name, which then runs once for each
// row.
class TestIotMqttUi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The rule silences debug
    // output only; warnings of the same categories still come through.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false")); }

    // dialogs
    void topicNameDrivesButtonsAndColour_data();
    void topicNameDrivesButtonsAndColour();
    void addAndContinuePacksQosAndRetain();
    void publishedBlockDialog();
    void editModeShowsUpdateOnly_data();
    void editModeShowsUpdateOnly();
    void editedTopicWhoseBlockLostItsLabel();
    void editKeepsTheRowAndItsTopic();
    void unchangedUpdateKeepsTheChangeValue_data();
    void unchangedUpdateKeepsTheChangeValue();
    void blocksSharingALabelStayApart_data();
    void blocksSharingALabelStayApart();

    // panel
    void selectingTopicFiltersBlocks_data();
    void selectingTopicFiltersBlocks();
    void blockWithoutTopicIsRefused_data();
    void blockWithoutTopicIsRefused();
    void removeTopicAsks_data();
    void removeTopicAsks();
    void deleteKeyAsksOnTopicViewsOnly();
    void addAndContinueThreeTimesThenCancel();
    void sortsAfterAddOnly();
    void removedTopicIsNoLongerCurrent();
    void reloadKeepsHeaderLabels();
    void resetViewDocksBack();
    void overLongTopicIsRefused_data();
    void overLongTopicIsRefused();
    void overLongTopicRenameIsRefused();
};

void TestIotMqttUi::topicNameDrivesButtonsAndColour_data()
{
    QTest::addColumn<bool>("publish");
    QTest::newRow("publish topic") << true;
    QTest::newRow("subscribe topic") << false;
}

void TestIotMqttUi::topicNameDrivesButtonsAndColour()
{
    QFETCH(bool, publish);
    IotPanelFixture fixture;
    // Held by the common base so that both dialogs go through the same checks. Only the publish
    // dialog needs the project tree, for its block pickers.
    std::unique_ptr<IotRowDialog> dialog;
    if (publish)
        dialog = std::make_unique<NewMqttPubsTopicDialog>(fixture.core->projectTree());
    else
        dialog = std::make_unique<NewMqttSubsTopicDialog>();
    auto *name = IotPanelFixture::child<QLineEdit>(dialog.get(), "lineEdit_topic");
    auto *ok = IotPanelFixture::child<QPushButton>(dialog.get(), "pushButton_ok");
    auto *more = IotPanelFixture::child<QPushButton>(dialog.get(), "pushButton_addAndCont");
    QVERIFY(!ok->isEnabled());
    QVERIFY(!more->isEnabled());
    // A fresh dialog has an empty name too, but no colour yet. Red appears only once an edit has
    // left the field empty, as the clear() below does.
    QVERIFY(name->styleSheet().isEmpty());
    name->setText(QStringLiteral("p"));
    QVERIFY(ok->isEnabled() && more->isEnabled());
    QCOMPARE(name->styleSheet(), Green);
    name->clear();
    QVERIFY(!ok->isEnabled() && !more->isEnabled());
    QCOMPARE(name->styleSheet(), Red);
}

void TestIotMqttUi::addAndContinuePacksQosAndRetain()
{
    IotPanelFixture fixture;
    NewMqttPubsTopicDialog dialog(fixture.core->projectTree());
    auto *name = IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_topic");
    name->setText(QStringLiteral("plant/level"));
    IotPanelFixture::child<QComboBox>(&dialog, "comboBox_qosType")->setCurrentIndex(1);
    IotPanelFixture::child<QCheckBox>(&dialog, "checkBox_retain")->setChecked(true);
    IotPanelFixture::child<QComboBox>(&dialog, "comboBox_payload")->setCurrentIndex(6);
    // The picker is set by its text, the block's label and a second part joined by " :: ". The row
    // is expected to carry the block's number instead, here 3002.
    IotPanelFixture::child<ItemComboBox>(&dialog, "widget_pubTopicPeriodicSendEnableBlock")
        ->setCurrentText(QStringLiteral("VALVE :: EDG-1"));
    // The spy has to be connected before the click, since it records only signals emitted after
    // its construction.
    QSignalSpy rows(&dialog, &NewMqttPubsTopicDialog::addRow);
    IotPanelFixture::click(&dialog, "pushButton_addAndCont");
    QCOMPARE(rows.size(), 1);
    const auto row = rows.first().first().value<pMQTT_PubTopicObjectRow_t>();
    // 0x81 is 0x80 and 0x01 together: the retain box and QoS index 1 must both reach the single
    // byte without overwriting each other.
    QCOMPARE(int(row.qosRetainByte()), 0x81);
    QCOMPARE(row.topicName, QStringLiteral("plant/level"));
    QCOMPARE(int(row.payloadtype), 6);
    // The change picker was left alone, so its NULL entry has to come out as 0xFFFF and not as
    // block 0.
    QCOMPARE(int(row.onChangeSendEnabBlockNumber), 0xFFFF);
    QCOMPARE(int(row.periodSendEnabBlockNumber), 3002);
    // Adding leaves the name in the field but recolours it, which shows that this name has just
    // been used. The next edit makes it green again.
    QCOMPARE(name->styleSheet(), Taken);
    QCOMPARE(dialog.result(), 0); // still open: neither accepted nor rejected
    name->setText(QStringLiteral("plant/level2"));
    QCOMPARE(name->styleSheet(), Green);
}

void TestIotMqttUi::publishedBlockDialog()
{
    IotPanelFixture fixture;
    NewMqttPubMessageDialog dialog(fixture.core->projectTree());
    // All three pickers start on NULL, so a user who picks nothing binds no block.
    for (const char *picker : {"widget_publishBlock", "widget_qualityBlock", "widget_trigBlock"})
        QCOMPARE(IotPanelFixture::child<ItemComboBox>(&dialog, picker)->currentText(), QStringLiteral("NULL"));
    auto *mode = IotPanelFixture::child<QComboBox>(&dialog, "comboBox_onChange");
    auto *change = IotPanelFixture::child<QDoubleSpinBox>(&dialog, "doubleSpinBox_changeVal");
    // The change value means something only with a change mode, so the spin box stays disabled
    // while the mode is None and is enabled by choosing another one.
    QCOMPARE(mode->currentText(), QStringLiteral("None"));
    QVERIFY(!change->isEnabled());
    mode->setCurrentText(QStringLiteral("On Percent Change"));
    QVERIFY(change->isEnabled());
    mode->setCurrentText(QStringLiteral("On Level Change"));
    change->setValue(2.5);
    IotPanelFixture::child<QCheckBox>(&dialog, "checkBox_onTrigger")->setChecked(true);
    IotPanelFixture::child<ItemComboBox>(&dialog, "widget_publishBlock")->setCurrentText(QStringLiteral("FLOW :: EDG-1"));
    IotPanelFixture::click(&dialog, "pushButton_ok");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const pMQTT_PubMessageObjectRow_t row = dialog.getRow();
    // 129 is 128 + 1: the trigger box and the change mode share one byte. Losing the box would
    // give 1, losing the mode 128.
    QCOMPARE(int(row.object_properties), 129);
    QCOMPARE(row.changeValues, 2.5f);
    QCOMPARE(int(row.blockNumber), 3003);
    QCOMPARE(int(row.qualityBlockNumber), 0xFFFF);
    // Ticking the trigger box does not require a trigger block; the dialog is accepted and the
    // number stays 0xFFFF.
    QCOMPARE(int(row.trigBlockNumber), 0xFFFF);
}

void TestIotMqttUi::editModeShowsUpdateOnly_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("publish topic") << 0;
    QTest::newRow("subscribe topic") << 1;
    QTest::newRow("published block") << 2;
    QTest::newRow("subscribed block") << 3;
}

// Calling setRow is what turns a dialog into an editor for an existing row. Each kind is filled
// through its own setRow, then all four are held to the same button rules.
void TestIotMqttUi::editModeShowsUpdateOnly()
{
    QFETCH(int, kind);
    IotPanelFixture fixture;
    const ProjectDataTree *tree = fixture.core->projectTree();
    std::unique_ptr<IotRowDialog> dialog;
    // The dialogs are created through pointers of their own type because each setRow has a
    // different parameter list. Ownership passes to the base pointer at the end of each case.
    switch (kind) {
    case 0: {
        auto *topic = new NewMqttPubsTopicDialog(tree);
        topic->setRow(QStringLiteral("t"), 3001, 0xFFFF, 2, 1, 3, 1);
        // The row holds only the number 3001; the picker has to translate it back to the text the
        // user knows.
        QCOMPARE(IotPanelFixture::child<ItemComboBox>(topic, "widget_pubTopicOnChangeSendEnableBlock")->currentText(),
                 QStringLiteral("PUMP :: EDG-1"));
        dialog.reset(topic);
        break;
    }
    case 1: {
        auto *topic = new NewMqttSubsTopicDialog;
        topic->setRow(QStringLiteral("t"), 1, 4);
        QCOMPARE(IotPanelFixture::child<QComboBox>(topic, "comboBox_parseForm")->currentIndex(), 4);
        dialog.reset(topic);
        break;
    }
    case 2: {
        auto *block = new NewMqttPubMessageDialog(tree);
        block->setRow(7, 3002, 0xFFFF, 3001, 1, 2, 1.5f);
        // Loading a row with a change mode must enable the spin box by itself, without the user
        // touching the mode box.
        QVERIFY(IotPanelFixture::child<QDoubleSpinBox>(block, "doubleSpinBox_changeVal")->isEnabled());
        dialog.reset(block);
        break;
    }
    default: {
        auto *block = new NewMqttSubMessageDialog(tree);
        block->setRow(4, 3003);
        dialog.reset(block);
        break;
    }
    }
    // A child of a hidden dialog is not visible either, so without show() the next check would
    // pass even if the button had not been hidden.
    dialog->show();
    QVERIFY(!IotPanelFixture::child<QPushButton>(dialog.get(), "pushButton_addAndCont")->isVisible());
    auto *ok = IotPanelFixture::child<QPushButton>(dialog.get(), "pushButton_ok");
    QCOMPARE(ok->text(), QStringLiteral("Update"));
    QVERIFY(ok->isEnabled());
}

// An edit of a topic whose block can no longer be found by label: the picker falls back to NULL,
// and pressing Update then stores that, turning 3001 into 0xFFFF.
void TestIotMqttUi::editedTopicWhoseBlockLostItsLabel()
{
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("plant/level"));
    // The block keeps its number but no longer carries the label the table shows.
    panel.core->projectTree()->getBlock(3001)->lineDescription.clear();
    QString shown;
    // The handler is installed before the double click because it is what answers the dialog the
    // click opens. The shown text is read before the click on OK, while the picker still holds
    // what was loaded.
    IotPanelFixture::onDialog([&shown](QDialog &dialog) {
        shown = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_pubTopicOnChangeSendEnableBlock")->currentText();
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    QTreeView *topics = panel.view("treeView_pubsTopics");
    // The signal is emitted directly, so no mouse position or visible row is needed. Column 1 is
    // the topic name; column 0 is hidden in this view.
    emit topics->doubleClicked(topics->model()->index(0, 1));
    QCOMPARE(shown, QStringLiteral("NULL"));
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT onChangeSendEnabBlockNumber FROM mqtt_pubtopics"))
                 .toInt(),
             0xFFFF);
}

void TestIotMqttUi::editKeepsTheRowAndItsTopic()
{
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("a"));
    panel.addPubBlock(1, 3001);
    // The block view lists only the blocks of the current topic. Without this choice it would be
    // empty and index(0, 2) below would be invalid.
    IotPanelFixture::choose(panel.view("treeView_pubsTopics"), 0);
    IotPanelFixture::onDialog([](QDialog &dialog) {
        IotPanelFixture::child<ItemComboBox>(&dialog, "widget_publishBlock")->setCurrentText(QStringLiteral("FLOW :: EDG-1"));
        IotPanelFixture::child<QComboBox>(&dialog, "comboBox_onChange")->setCurrentIndex(3);
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    QTreeView *blocks = panel.view("treeView_pubsMessages");
    emit blocks->doubleClicked(blocks->model()->index(0, 2));
    QCOMPARE(IotPanelFixture::column(blocks, 2), QStringList{QStringLiteral("FLOW")});
    // Column 1 is the hidden topic id, shown as three digits. An update that rebuilt the row from
    // the dialog alone could lose it, as the dialog does not ask for a topic.
    QCOMPARE(IotPanelFixture::column(blocks, 1), QStringList{QStringLiteral("001")});
    QCOMPARE(IotPanelFixture::column(blocks, 6), QStringList{QStringLiteral("3")});
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT blockNumber FROM mqtt_pubmessages")).toInt(), 3003);
}

// A QDoubleSpinBox rounds to its number of decimals, so what it shows can differ from what is
// stored. These rows make sure that pressing Update without touching the value does not write the
// rounded number back, while a real edit still gets through.
void TestIotMqttUi::unchangedUpdateKeepsTheChangeValue_data()
{
    QTest::addColumn<float>("stored");
    QTest::addColumn<double>("typed"); // negative: not edited
    QTest::addColumn<float>("kept");
    QTest::newRow("below the third decimal") << 0.0005f << -1.0 << 0.0005f;
    QTest::newRow("pi") << 3.14159265f << -1.0 << 3.14159265f;
    QTest::newRow("edited") << 0.0005f << 2.5 << 2.5f;
}

void TestIotMqttUi::unchangedUpdateKeepsTheChangeValue()
{
    QFETCH(float, stored);
    QFETCH(double, typed);
    QFETCH(float, kept);
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("a"));
    pMQTT_PubMessageObjectRow_t row;
    row.pto_id = 1;
    row.blockNumber = 3001;
    row.qualityBlockNumber = row.trigBlockNumber = 0xFFFF;
    row.object_properties = 2;
    row.changeValues = stored;
    panel.mqtt->addPubMessageRow(row);
    IotPanelFixture::choose(panel.view("treeView_pubsTopics"), 0);
    IotPanelFixture::onDialog([typed](QDialog &dialog) {
        // With -1.0 the box is not touched at all. Setting it even to the value it shows would no
        // longer be the unedited case.
        if (typed >= 0)
            IotPanelFixture::child<QDoubleSpinBox>(&dialog, "doubleSpinBox_changeVal")->setValue(typed);
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    QTreeView *blocks = panel.view("treeView_pubsMessages");
    emit blocks->doubleClicked(blocks->model()->index(0, 2));
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT changeValues FROM mqtt_pubmessages")).toFloat(), kept);
    // The model's cell must agree with the database. The expected float is widened to double,
    // because the literal 0.0005 as a double is a slightly different number from 0.0005f.
    QCOMPARE(panel.mqtt->cellReal(MqttTableData::PubMessages, 0, 7), double(kept));
}

// Blocks 3001 and 3005 both carry the label PUMP, and only the second part of the picker text
// tells them apart. In the first row nothing is chosen: a lookup by label alone could settle on
// 3001 and silently rebind the entry.
void TestIotMqttUi::blocksSharingALabelStayApart_data()
{
    QTest::addColumn<int>("bound");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("stored");
    QTest::newRow("unchanged second") << 3005 << QString() << 3005;
    QTest::newRow("second chosen") << 3003 << "PUMP :: second" << 3005;
    QTest::newRow("first chosen") << 3005 << "PUMP :: EDG-1" << 3001;
}

void TestIotMqttUi::blocksSharingALabelStayApart()
{
    QFETCH(int, bound);
    QFETCH(QString, chosen);
    QFETCH(int, stored);
    MqttPanel panel;
    // The custom name takes the place of EDG-1 in the picker text, so 3005 reads "PUMP :: second"
    // beside "PUMP :: EDG-1" for 3001.
    panel.addBlock(3005, QStringLiteral("PUMP"))->customBlockName = QStringLiteral("second");
    panel.addPubTopic(QStringLiteral("a"));
    panel.addPubBlock(1, quint16(bound));
    IotPanelFixture::choose(panel.view("treeView_pubsTopics"), 0);
    QString shown;
    IotPanelFixture::onDialog([&shown, &chosen](QDialog &dialog) {
        auto *block = IotPanelFixture::child<ItemComboBox>(&dialog, "widget_publishBlock");
        // Read before any choice is made, so it tells what the stored number was resolved to when
        // the dialog opened.
        shown = block->currentText();
        if (!chosen.isEmpty())
            block->setCurrentText(chosen);
        IotPanelFixture::click(&dialog, "pushButton_ok");
        return dialog.result();
    });
    QTreeView *blocks = panel.view("treeView_pubsMessages");
    emit blocks->doubleClicked(blocks->model()->index(0, 2));
    QCOMPARE(shown, bound == 3005 ? QStringLiteral("PUMP :: second") : QStringLiteral("FLOW :: EDG-1"));
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT blockNumber FROM mqtt_pubmessages")).toInt(), stored);
}

void TestIotMqttUi::selectingTopicFiltersBlocks_data()
{
    QTest::addColumn<bool>("publish");
    QTest::addColumn<QString>("title");
    QTest::newRow("publish") << true << QStringLiteral("Publish Blocks for Topic : second");
    QTest::newRow("subscribe") << false << QStringLiteral("Subscribed Block values for Topic : second");
}

void TestIotMqttUi::selectingTopicFiltersBlocks()
{
    QFETCH(bool, publish);
    QFETCH(QString, title);
    MqttPanel panel;
    // The topics get ids 1 and 2 in this order, so "second" is id 2 and row 1 of the view.
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
        if (publish)
            panel.addPubTopic(name);
        else
            panel.addSubTopic(name);
    }
    // The blocks are interleaved so that a filter cannot pass by taking a contiguous run. Topic 1
    // gets two blocks numbered 3001 (PUMP) and topic 2 gets three numbered 3002 (VALVE), so a
    // label in the view tells which topic its row belongs to.
    for (int topic : {1, 2, 2, 1, 2}) {
        if (publish)
            panel.addPubBlock(topic, quint16(3000 + topic));
        else
            panel.addSubBlock(topic, quint16(3000 + topic));
    }
    QTreeView *topics = panel.view(publish ? "treeView_pubsTopics" : "treeView_subsTopics");
    QTreeView *blocks = panel.view(publish ? "treeView_pubsMessages" : "treeView_subsMessages");
    QPushButton *add = IotPanelFixture::child<QPushButton>(panel.form.get(),
                                                            publish ? "pushButton_addPubMes" : "pushButton_addSubMes");
    // Until a topic is chosen, the block view is empty although five blocks are stored, and the
    // add button is off since a new block would have no topic.
    QCOMPARE(blocks->model()->rowCount(), 0);
    QVERIFY(!add->isEnabled());
    QVERIFY(topics->isColumnHidden(0));
    QVERIFY(blocks->isColumnHidden(0) && blocks->isColumnHidden(1));
    IotPanelFixture::choose(topics, 1);
    QCOMPARE(IotPanelFixture::column(blocks, 2), (QStringList{"VALVE", "VALVE", "VALVE"}));
    QVERIFY(add->isEnabled());
    auto *dock = IotPanelFixture::child<QDockWidget>(panel.form.get(), publish ? "dockWidget_pubMes" : "dockWidget_subMes");
    QCOMPARE(dock->windowTitle(), title);
    // Going back to the first topic must replace the filter, not add to it: two rows, not five or
    // none.
    IotPanelFixture::choose(topics, 0);
    QCOMPARE(blocks->model()->rowCount(), 2);
}

void TestIotMqttUi::blockWithoutTopicIsRefused_data()
{
    QTest::addColumn<bool>("publish");
    QTest::addColumn<QString>("text");
    QTest::newRow("publish") << true
                             << QStringLiteral("No publish topics selected.\nSelect a publish topic from the list below "
                                               "to be able to add an entry.");
    QTest::newRow("subscribe") << false
                               << QStringLiteral("No subscribe topics selected.\nSelect a subscribe topic from the list "
                                                 "below to be able to add an entry.");
}

// Both tables hold a topic, so the refusal comes from none being selected rather than from none
// existing. The insert is called on the form directly because the add button is disabled in this
// state.
void TestIotMqttUi::blockWithoutTopicIsRefused()
{
    QFETCH(bool, publish);
    QFETCH(QString, text);
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("a"));
    panel.addSubTopic(QStringLiteral("b"));
    if (publish)
        panel.form->insertPubMessageRow(pMQTT_PubMessageObjectRow_t());
    else
        panel.form->insertSubMessageRow(pMQTT_SubMessageObjectRow_t());
    QCOMPARE(UserPrompt::recorded().size(), 1);
    QCOMPARE(UserPrompt::recorded().first().title, QStringLiteral("No Topics Selected"));
    QCOMPARE(UserPrompt::recorded().first().text, text);
    // Both the database and the model are checked, so a refused row cannot linger in either one.
    QCOMPARE(panel.stored(publish ? "mqtt_pubmessages" : "mqtt_submessages"), 0);
    QCOMPARE(panel.mqtt->model(publish ? MqttTableData::PubMessages : MqttTableData::SubMessages)->rowCount(), 0);
}

void TestIotMqttUi::removeTopicAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("topicsLeft");
    QTest::addColumn<int>("blocksLeft");
    // The test stores topics 1 and 2 and blocks for topics 1, 2, 1, then removes topic 1. That
    // leaves one topic and one block, against two and three after Cancel.
    QTest::newRow("OK removes the topic with its blocks") << int(QMessageBox::Ok) << 1 << 1;
    QTest::newRow("Cancel removes nothing") << int(QMessageBox::Cancel) << 2 << 3;
}

void TestIotMqttUi::removeTopicAsks()
{
    QFETCH(int, answer);
    QFETCH(int, topicsLeft);
    QFETCH(int, blocksLeft);
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("a"));
    panel.addPubTopic(QStringLiteral("b"));
    for (int topic : {1, 2, 1})
        panel.addPubBlock(topic, 3001);
    IotPanelFixture::choose(panel.view("treeView_pubsTopics"), 0);
    // The answer has to be set before the click, because the question comes up and is answered
    // while the click is being handled.
    UserPrompt::setScriptedAnswer(answer);
    IotPanelFixture::click(panel.form.get(), "pushButton_removePubTop");
    QCOMPARE(IotPanelFixture::boxTitles(), QStringList{QStringLiteral("Removing Topic")});
    QCOMPARE(UserPrompt::recorded().first().text,
             QStringLiteral("All subentries of the topic will also\nbe removed. Do you want to continue?"));
    QCOMPARE(panel.mqtt->pubTopicTableModel()->rowCount(), topicsLeft);
    QCOMPARE(panel.mqtt->pubMessageTableModel()->rowCount(), blocksLeft);
    QCOMPARE(panel.stored("mqtt_pubtopics"), topicsLeft);
    QCOMPARE(panel.stored("mqtt_pubmessages"), blocksLeft);
}

void TestIotMqttUi::deleteKeyAsksOnTopicViewsOnly()
{
    MqttPanel panel;
    panel.addSubTopic(QStringLiteral("a"));
    panel.addSubBlock(1, 3001);
    panel.addSubBlock(1, 3002);
    QTreeView *topics = panel.view("treeView_subsTopics");
    QTreeView *blocks = panel.view("treeView_subsMessages");
    IotPanelFixture::choose(topics, 0);
    IotPanelFixture::choose(blocks, 0);
    // Delete on the block view removes one of the two blocks at once, without a question.
    QVERIFY(IotPanelFixture::pressDelete(panel.form.get(), blocks));
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(panel.stored("mqtt_submessages"), 1);
    UserPrompt::setScriptedAnswer(QMessageBox::Cancel);
    QVERIFY(IotPanelFixture::pressDelete(panel.form.get(), topics));
    // Exactly one title is expected here, which also relies on the block deletion above having
    // recorded none.
    QCOMPARE(IotPanelFixture::boxTitles(), QStringList{QStringLiteral("Removing Topic")});
    QCOMPARE(panel.stored("mqtt_subtopics"), 1);
    UserPrompt::setScriptedAnswer(QMessageBox::Ok);
    QVERIFY(IotPanelFixture::pressDelete(panel.form.get(), topics));
    QCOMPARE(panel.stored("mqtt_subtopics"), 0);
    // The block that survived the first key press goes together with its topic.
    QCOMPARE(panel.stored("mqtt_submessages"), 0);
}

// One dialog adds three rows. Each press of the button stores its row immediately, so the final
// Cancel only closes the dialog and takes nothing back.
void TestIotMqttUi::addAndContinueThreeTimesThenCancel()
{
    MqttPanel panel;
    IotPanelFixture::onDialog([](QDialog &dialog) {
        auto *name = IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_topic");
        for (const char *topic : {"a", "b", "c"}) {
            name->setText(QLatin1String(topic));
            IotPanelFixture::click(&dialog, "pushButton_addAndCont");
        }
        IotPanelFixture::click(&dialog, "pushButton_cancel");
        return dialog.result();
    });
    IotPanelFixture::click(panel.form.get(), "pushButton_addSubTop");
    QCOMPARE(IotPanelFixture::column(panel.view("treeView_subsTopics"), 1), (QStringList{"a", "b", "c"}));
    QCOMPARE(panel.stored("mqtt_subtopics"), 3);
}

void TestIotMqttUi::sortsAfterAddOnly()
{
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("x"), 2);
    panel.addPubTopic(QStringLiteral("y"), 0);
    QTreeView *topics = panel.view("treeView_pubsTopics");
    // Choosing a sort key alone leaves the order as it was: x with QoS 2 stays before y with QoS
    // 0.
    IotPanelFixture::child<QComboBox>(panel.form.get(), "comboBox_sortPubTop")->setCurrentText(QStringLiteral("QoS"));
    QCOMPARE(IotPanelFixture::column(topics, 1), (QStringList{"x", "y"}));
    pMQTT_PubTopicObjectRow_t row;
    row.topicName = QStringLiteral("z");
    // QoS 1 falls between the two present, so z must land in the middle. Merely appending it, or
    // sorting it to one end, would not give y, z, x.
    row.qos = 1;
    panel.form->insertPubTopicRow(row);
    QCOMPARE(IotPanelFixture::column(topics, 1), (QStringList{"y", "z", "x"}));
}

void TestIotMqttUi::removedTopicIsNoLongerCurrent()
{
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("a"));
    panel.addPubTopic(QStringLiteral("b"));
    QTreeView *topics = panel.view("treeView_pubsTopics");
    IotPanelFixture::choose(topics, 1);
    IotPanelFixture::click(panel.form.get(), "pushButton_removePubTop");
    // Drops the question asked by the removal, so that the check after the insert sees only what
    // the insert itself brings up.
    UserPrompt::clearRecorded();
    pMQTT_PubMessageObjectRow_t row;
    row.blockNumber = 3001;
    // The row has no topic id of its own; the form fills it in from the current topic. The stored
    // id 1 therefore proves that the form moved on from the removed topic 2.
    panel.form->insertPubMessageRow(row);
    // The view's current row moved to the remaining topic, which takes the block.
    QVERIFY(UserPrompt::recorded().isEmpty());
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT pto_id FROM mqtt_pubmessages")).toInt(), 1);
    QCOMPARE(IotPanelFixture::child<QDockWidget>(panel.form.get(), "dockWidget_pubMes")->windowTitle(),
             QStringLiteral("Publish Blocks for Topic : a"));
    // After a reload no topic row is current.
    panel.mqtt->initTableModels();
    UserPrompt::clearRecorded();
    panel.form->insertPubMessageRow(row);
    QCOMPARE(IotPanelFixture::boxTitles(), QStringList{QStringLiteral("No Topics Selected")});
}

void TestIotMqttUi::reloadKeepsHeaderLabels()
{
    MqttPanel panel;
    panel.addPubTopic(QStringLiteral("a"));
    // Reloading replaces the content of the models, which could take header texts and hidden
    // columns with it. The checks below cover a view with a row and also one that is empty.
    panel.mqtt->initTableModels();
    QTreeView *topics = panel.view("treeView_pubsTopics");
    QCOMPARE(topics->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Topic Name"));
    QCOMPARE(topics->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Is Last Will Topic"));
    QVERIFY(topics->isColumnHidden(0));
    QTreeView *blocks = panel.view("treeView_subsMessages");
    QCOMPARE(blocks->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Line Label"));
    QVERIFY(blocks->isColumnHidden(1));
}

void TestIotMqttUi::resetViewDocksBack()
{
    MqttPanel panel;
    panel.form->show();
    auto *blocks = IotPanelFixture::child<QDockWidget>(panel.form.get(), "dockWidget_subMes");
    auto *topics = IotPanelFixture::child<QDockWidget>(panel.form.get(), "dockWidget_pubTops");
    // The topic dock cannot be closed by the user and the block dock can. The test therefore
    // disturbs each in a way open to it, floating one and closing the other, and one click must
    // undo both.
    QVERIFY(!(topics->features() & QDockWidget::DockWidgetClosable));
    QVERIFY(blocks->features() & QDockWidget::DockWidgetClosable);
    topics->setFloating(true);
    blocks->close();
    IotPanelFixture::click(panel.form.get(), "pushButton_resetView");
    QVERIFY(!topics->isFloating());
    QVERIFY(blocks->isVisible());
}

void TestIotMqttUi::overLongTopicIsRefused_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("refused");
    // 64 characters is the longest name that fits, so the rows sit on both sides of that limit.
    const QString fits(64, QLatin1Char('t'));
    QTest::newRow("publish, 64") << QByteArray("pushButton_addPubTop") << "mqtt_pubtopics" << fits << false;
    QTest::newRow("publish, 65") << QByteArray("pushButton_addPubTop") << "mqtt_pubtopics" << fits + 'x' << true;
    QTest::newRow("publish, 71") << QByteArray("pushButton_addPubTop") << "mqtt_pubtopics" << fits + "1234567" << true;
    // Only seven characters long, but the euro sign is outside Latin-1 and has no single byte
    // there, so it is refused for its content and not its length.
    QTest::newRow("publish, beyond Latin-1") << QByteArray("pushButton_addPubTop") << "mqtt_pubtopics"
                                             << QStringLiteral("plant/\u20ac") << true;
    QTest::newRow("subscribe, 64") << QByteArray("pushButton_addSubTop") << "mqtt_subtopics" << fits << false;
    QTest::newRow("subscribe, 65") << QByteArray("pushButton_addSubTop") << "mqtt_subtopics" << fits + 'x' << true;
}

// A topic name goes into a field of 64 bytes, one a character: a longer one is
// refused with the box naming the length, and nothing is stored.
void TestIotMqttUi::overLongTopicIsRefused()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, table);
    QFETCH(QString, topic);
    QFETCH(bool, refused);
    MqttPanel panel;
    bool stayedOpen = false;
    IotPanelFixture::onDialog([&](QDialog &dialog) {
        // The dialog must be visible first, as staying visible after OK is how the test recognises
        // a refusal.
        dialog.show();
        auto *name = IotPanelFixture::child<QLineEdit>(&dialog, "lineEdit_topic");
        typeText(name, topic);
        IotPanelFixture::click(&dialog, "pushButton_ok");
        // Taken before close(), which hides the dialog whether or not the name was accepted.
        stayedOpen = dialog.isVisible();
        dialog.close();
        return dialog.result();
    });
    IotPanelFixture::click(panel.form.get(), button.constData());
    QCOMPARE(stayedOpen, refused);
    // With nothing stored the query yields an empty string, so this value is only compared when
    // the name was accepted.
    const QString stored = panel.mqtt->queryCustomCommand(QStringLiteral("SELECT topicName FROM %1").arg(table)).toString();
    if (!refused) {
        QCOMPARE(boxes().size(), 0);
        QCOMPARE(stored, topic);
        return;
    }
    QCOMPARE(boxes(), QStringList{QStringLiteral("Topic Name: at most 64 characters, each of Latin-1.")});
    // The byte array made by toLatin1() lives until the end of the full expression, so the pointer
    // stays valid throughout the call.
    QCOMPARE(panel.stored(table.toLatin1().constData()), 0);
}

// The subscribe topic renamed in its cell: a name longer than its field is refused
// with the box, and the cell shows the stored name again.
void TestIotMqttUi::overLongTopicRenameIsRefused()
{
    MqttPanel panel;
    panel.addSubTopic(QStringLiteral("plant/in"));
    QTreeView *topics = panel.view("treeView_subsTopics");
    // What the cell's editor commits.
    QVERIFY(topics->model()->setData(topics->model()->index(0, 1), QString(65, QLatin1Char('n'))));
    // setData returned true although the name was refused, so its result does not tell the two
    // apart; the box and the stored name do.
    QCOMPARE(boxes(), QStringList{QStringLiteral("Topic Name: at most 64 characters, each of Latin-1.")});
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT topicName FROM mqtt_subtopics")).toString(),
             QStringLiteral("plant/in"));
    // The cell is checked as well as the database, because a model that kept the typed text would
    // show a name that was not stored.
    QCOMPARE(IotPanelFixture::column(topics, 1), QStringList{QStringLiteral("plant/in")});
    // A name that fits is stored.
    QVERIFY(topics->model()->setData(topics->model()->index(0, 1), QString(64, QLatin1Char('n'))));
    QCOMPARE(panel.mqtt->queryCustomCommand(QStringLiteral("SELECT topicName FROM mqtt_subtopics")).toString(),
             QString(64, QLatin1Char('n')));
}

// Supplies main() with an application object for the widgets. The class with Q_OBJECT is defined
// in this source file, so its generated moc code has to be included at the end.
QTEST_MAIN(TestIotMqttUi)
#include "tst_iot_mqttui.moc"
