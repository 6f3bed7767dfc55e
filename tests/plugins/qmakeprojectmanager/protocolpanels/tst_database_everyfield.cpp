// Every field of every table's row dialog, found by walking the dialog's widgets: each
// is typed its least and most value, one past each, a thousands separator, a typo, an
// over-long text and, for reals, a nine-digit value. OK then either stores the row
// with the value as typed (read back from the project database, reopened) or shows
// the refusal box and leaves the database as it was. A field added later is tried
// without anyone listing it.

#include "fieldwalk.h"
#include "workbookfixture.h"

#include "../compiler/compilefixture.h"

#include "compiler/kvocompiler.h"
#include "database/itemcombobox.h"
#include "database/registervartabledata.h"
#include "database/sqliteconnector.h"
#include "databasepanels/varaddresstableform.h"
#include "iot/mqtttabledata.h"
#include "iot/resttabledata.h"
#include "iec61850/iec61850tabledata.h"
#include "masters/dnp3mastertabledata.h"
#include "masters/iec103mastertabledata.h"
#include "meteringpanels/modcsettingswidget.h"
#include "model/deviceconfigreader.h"
#include "project/core/lumaflwprojectcore.h"
#include "metering/sayacdatatable.h"
#include "protocolpanels/iec61850tableform.h"
#include "protocolpanels/mastertableform.h"
#include "protocolpanels/mqtttableform.h"
#include "protocolpanels/resttableform.h"
#include "protocolpanels/timesyncsourcetableform.h"
#include "records/floattext.h"
#include "records/ipv4address.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace FieldWalk;

// One row dialog, opened the way a user opens it: a panel, the rows it needs first,
// and what the user does to run the dialog (a button, a context menu's entry);
// `fill` makes the dialog's other fields a row that can be added.
struct RowDialog
{
    QString name;
    std::function<std::unique_ptr<QWidget>(WorkbookFixture &)> open;
    std::function<void(QWidget *panel)> run;
    std::function<void(QDialog &)> fill;
    // What the Build needs beside the new row to write its record (a parent's child).
    std::function<void(ProjectDataTree &)> complete = nullptr;
};

// The panel's button of that name, clicked.
std::function<void(QWidget *)> button(const char *name)
{
    return [name](QWidget *panel) {
        QTest::mouseClick(WorkbookFixture::child<QPushButton>(panel, name), Qt::LeftButton);
    };
}

// The entry of that text in the context menu of the view of that name, chosen.
std::function<void(QWidget *)> menuEntry(const char *view, const char *text)
{
    return [view, text](QWidget *panel) {
        auto *tree = WorkbookFixture::child<QTreeView>(panel, view);
        for (QMenu *menu : tree->findChildren<QMenu *>())
            for (QAction *action : menu->actions())
                if (action->text() == QLatin1String(text)) {
                    QVERIFY2(action->isEnabled(), text);
                    action->trigger();
                    return;
                }
        QFAIL(text);
    };
}

// A database row as text, column by column.
using Rows = QMultiMap<QString, QStringList>;

// Every row of every table of the project database.
Rows snapshot(WorkbookFixture &fixture)
{
    Rows rows;
    QSqlDatabase db = fixture.core->connector()->database();
    for (const QString &table : db.tables()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            continue;
        while (query.next()) {
            QStringList cells;
            for (int c = 0; c < query.record().count(); ++c)
                cells << query.value(c).toString();
            rows.insert(table, cells);
        }
    }
    return rows;
}

// Whether a stored cell holds the typed text as the field's record keeps it: the
// same text (with the format's trailing blank), the same whole number, the same float (its text, or its bits in a
// whole-number column), or the same IPv4 address packed into a number.
bool holds(const QString &cell, const QString &typed, bool real)
{
    // A text column may keep the one trailing blank its format has.
    if (cell == typed || cell == typed + QLatin1Char(' '))
        return true;
    // A box that goes down to -1 takes it for "none", kept with all bits set.
    if (typed == QLatin1String("-1")
        && (cell == QLatin1String("255") || cell == QLatin1String("65535") || cell == QLatin1String("4294967295")))
        return true;
    bool typedWhole = false;
    const qint64 whole = typed.toLongLong(&typedWhole);
    bool cellWhole = false;
    const qint64 stored = cell.toLongLong(&cellWhole);
    if (typedWhole && cellWhole && whole == stored && !real)
        return true;
    bool typedReal = false;
    const float value = floatOfText(typed, &typedReal);
    if (real && typedReal) {
        bool cellReal = false;
        const float storedReal = floatOfText(cell, &cellReal);
        if (cellReal && bitsOf(storedReal) == bitsOf(value))
            return true;
        if (cellWhole && quint32(stored) == bitsOf(value))
            return true;
    }
    // An address is kept packed into a number, or written plainly as the row dialogs
    // write it (blanks around it left out, leading zeros dropped).
    quint32 address = 0;
    if (Ipv4Address::wholeValue(typed, &address)
        && ((cellWhole && quint32(stored) == address) || cell == Ipv4Address::fieldText(typed)))
        return true;
    return false;
}

// The rows the database holds after that it did not before, as text; `held` tells
// whether a cell of one of them holds the value.
QStringList addedRows(const Rows &before, const Rows &after, bool *held,
                      const std::function<bool(const QString &)> &holdsValue)
{
    QStringList added;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.contains(it.key(), it.value()))
            continue;
        added << it.key() + QLatin1Char(':') + it.value().join(QLatin1Char('|'));
        for (const QString &cell : it.value())
            *held = *held || holdsValue(cell);
    }
    return added;
}

// The device image a Build makes of the project as stored: the project closed (its
// tables are in its database once OK is clicked), reopened from its files beside a
// one-rung diagram, and built. Empty when the Build refuses; its output lines are given.
QByteArray reopenedBuild(WorkbookFixture &fixture, QStringList *output)
{
    const QString projectFile = fixture.dir.filePath(QStringLiteral("p.kvopro"));
    const QString diagramFile = fixture.dir.filePath(QStringLiteral("main.kvo"));
    fixture.core.reset();
    // The labels the dialogs offered name the diagram's input and output.
    std::unique_ptr<ProjectData> blocks(KvoFileProcessor::loadFileData(CompileFixture::oneRungDiagram()));
    if (!blocks)
        return QByteArray();
    for (BlockLoadData_t *block : qAsConst(blocks->blocks)) {
        if (block->blockNo() == 5)
            block->lineDescription = QStringLiteral("PUMP");
        else if (block->blockNo() == 40)
            block->lineDescription = QStringLiteral("VALVE");
    }
    QFile diagram(diagramFile);
    const bool written = diagram.open(QIODevice::WriteOnly)
                         && KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), blocks.get(), &diagram);
    blocks->erase();
    diagram.close();
    if (!written)
        return QByteArray();
    fixture.core = std::make_unique<LumaflwProjectCore>(projectFile);
    fixture.core->projectTree()->mainDeviceCode = CompileFixture::DefaultCpu;
    fixture.core->syncProjectData({diagramFile}, {}, nullptr);
    // The register map's rows are read as the project's opening reads them.
    fixture.core->initRegisterTable();
    fixture.core->projectTree()->registerTable->initVarTableModels();
    // Built for a CPU that runs every section the rows place: the fixture's own when it
    // does, else the first of the catalogue that does.
    const QMap<int, pProductFeature_t *> catalogue = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    for (int cpu : CompileFixture::catalogueCpus(true)) {
        bool runsAll = true;
        for (ImageSection section : KvoCompiler::imageSections())
            runsAll = runsAll
                      && (!KvoCompiler::sectionPlaced(section, fixture.core->projectTree())
                          || KvoCompiler::deviceHasSection(section, catalogue.value(cpu)));
        if (runsAll) {
            fixture.core->setMainDevice(cpu);
            break;
        }
    }
    QObject::connect(fixture.core.get(), &LumaflwProjectCore::outputLine, [output](const QString &line) {
        *output << line;
    });
    return fixture.core->buildImage() ? fixture.core->deviceImage() : QByteArray();
}

QPushButton *confirmingButton(QDialog &dialog)
{
    for (const char *name : {"pushButton_ok", "pushButton_add", "pushButton", "pushButton_addCmd", "pushButton_addObis"})
        if (auto *button = dialog.findChild<QPushButton *>(QLatin1String(name)); button && button->isVisibleTo(&dialog))
            return button;
    return nullptr;
}

void choose(QWidget *panel, const char *view, int row = 0)
{
    auto *tree = panel->findChild<QTreeView *>(QLatin1String(view));
    QVERIFY2(tree, view);
    tree->setCurrentIndex(tree->model()->index(row, 1));
}

QList<RowDialog> rowDialogs()
{
    const auto text = [](const char *name, const char *value) {
        return [name, value](QDialog &dialog) {
            if (auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name)); edit && edit->text().isEmpty())
                edit->setText(QLatin1String(value));
        };
    };
    const auto nothing = [](QDialog &) {};
    QList<RowDialog> dialogs;
    dialogs << RowDialog{QStringLiteral("variable address"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             f.core->initRegisterTable();
                             f.core->projectTree()->registerTable->initVarTableModels();
                             return std::make_unique<VarAddressTableForm>(f.core.get());
                         },
                         button("pushButton_addrow"), [text](QDialog &dialog) {
                             text("lineEdit", "walk")(dialog);
                             // A row bound to a block of the diagram, so that the Build writes it.
                             if (auto *label = dialog.findChild<ItemComboBox *>(QStringLiteral("widget_lllist")))
                                 label->setCurrentIndex(1);
                         }};
    dialogs << RowDialog{QStringLiteral("IEC 103 connection"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<IEC103MasterTableForm>(f.core.get());
                         },
                         button("pushButton_addconnection"), text("lineEdit_ipAdr", "10.0.0.1")};
    dialogs << RowDialog{QStringLiteral("IEC 103 slave"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pIEC103Master_ConnectionRow_t connection;
                             connection.ip_address = QStringLiteral("10.0.0.1");
                             f.core->projectTree()->iec103Table->addConnectionRow(connection);
                             auto form = std::make_unique<IEC103MasterTableForm>(f.core.get());
                             choose(form.get(), "treeView_IEC103Master");
                             return form;
                         },
                         button("pushButton_addSlave"), text("lineEdit_asduAddress", "1")};
    dialogs << RowDialog{QStringLiteral("DNP3 connection"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<Dnp3MasterTableForm>(f.core.get());
                         },
                         button("pushButton_addconnection"), text("lineEdit_ipAdr", "10.0.0.1")};
    dialogs << RowDialog{QStringLiteral("DNP3 slave"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pDNP3Master_ConnectionRow_t connection;
                             connection.ip_address = QStringLiteral("10.0.0.1");
                             f.core->projectTree()->dnp3Table->addConnectionRow(connection);
                             auto form = std::make_unique<Dnp3MasterTableForm>(f.core.get());
                             choose(form.get(), "treeView_dnp3Master");
                             return form;
                         },
                         button("pushButton_addSlave"), text("lineEdit_slaveAddress", "1")};
    dialogs << RowDialog{QStringLiteral("IEC 61850 connection"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<Iec61850TableForm>(f.core.get());
                         },
                         button("pushButton_addconnection"), [](QDialog &dialog) {
                             for (const auto &[name, value] : {std::pair{"lineEdit_conname", "ied"},
                                                               std::pair{"lineEdit_ipAdr", "10.0.0.1"}})
                                 if (auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name));
                                     edit && edit->text().isEmpty())
                                     edit->setText(QLatin1String(value));
                         }};
    dialogs << RowDialog{QStringLiteral("MQTT publish topic"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<MqttTableForm>(f.core.get());
                         },
                         button("pushButton_addPubTop"), text("lineEdit_topic", "plant/a"),
                         [](ProjectDataTree &tree) {
                             pMQTT_PubMessageObjectRow_t block;
                             block.pto_id = 1;
                             block.blockNumber = 5;
                             tree.mqttTable->addPubMessageRow(block);
                         }};
    dialogs << RowDialog{QStringLiteral("MQTT subscribe topic"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<MqttTableForm>(f.core.get());
                         },
                         button("pushButton_addSubTop"), text("lineEdit_topic", "plant/b"),
                         [](ProjectDataTree &tree) {
                             pMQTT_SubMessageObjectRow_t block;
                             block.sto_id = 1;
                             block.blockNumber = 40;
                             tree.mqttTable->addSubMessageRow(block);
                         }};
    dialogs << RowDialog{QStringLiteral("MQTT published block"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pMQTT_PubTopicObjectRow_t topic;
                             topic.topicName = QStringLiteral("plant/a");
                             f.core->projectTree()->mqttTable->addPubTopicRow(topic);
                             auto form = std::make_unique<MqttTableForm>(f.core.get());
                             choose(form.get(), "treeView_pubsTopics");
                             return form;
                         },
                         button("pushButton_addPubMes"),
                         [](QDialog &dialog) {
                             // A change value is taken where a change mode is chosen.
                             if (auto *mode = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_onChange")))
                                 mode->setCurrentIndex(1);
                         }};
    dialogs << RowDialog{QStringLiteral("meter"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<ModcSettingsWidget>(f.core.get(), nullptr);
                         },
                         button("pushButton_addSayac"),
                         [](QDialog &dialog) {
                             if (auto *medium = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_serimux")))
                                 medium->setCurrentIndex(3);
                             if (auto *prefix = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_MODCName"));
                                 prefix && prefix->text().isEmpty())
                                 prefix->setText(QStringLiteral("M"));
                         }};
    dialogs << RowDialog{QStringLiteral("time sync source"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<TimeSyncSourceTableForm>(f.core.get());
                         },
                         button("pushButton_addrow"), [text](QDialog &dialog) {
                             // The source whose server address is used.
                             if (auto *source = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_timeSource")))
                                 source->setCurrentText(QStringLiteral("NTP"));
                             text("lineEdit_serverIp", "10.0.0.9")(dialog);
                         }};
    dialogs << RowDialog{QStringLiteral("IEC 103 data object"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pIEC103Master_ConnectionRow_t connection;
                             connection.ip_address = QStringLiteral("10.0.0.1");
                             f.core->projectTree()->iec103Table->addConnectionRow(connection);
                             pIEC103Master_SlaveRow_t slave;
                             slave.con_id = 1;
                             f.core->projectTree()->iec103Table->addSlaveRow(slave);
                             auto form = std::make_unique<IEC103MasterTableForm>(f.core.get());
                             choose(form.get(), "treeView_IEC103Master");
                             choose(form.get(), "treeView_slaves");
                             return form;
                         },
                         button("pushButton_adddataobject"), nothing};
    dialogs << RowDialog{QStringLiteral("DNP3 data object"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pDNP3Master_ConnectionRow_t connection;
                             connection.ip_address = QStringLiteral("10.0.0.1");
                             f.core->projectTree()->dnp3Table->addConnectionRow(connection);
                             pDNP3Master_SlaveRow_t slave;
                             slave.con_id = 1;
                             f.core->projectTree()->dnp3Table->addSlaveRow(slave);
                             auto form = std::make_unique<Dnp3MasterTableForm>(f.core.get());
                             choose(form.get(), "treeView_dnp3Master");
                             choose(form.get(), "treeView_slaves");
                             return form;
                         },
                         button("pushButton_adddataobject"), text("lineEdit_objectAdr", "1")};
    const auto iec61850 = [](bool dataSet) {
        return [dataSet](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
            pIEC61850_ConnectionRow_t connection;
            connection.con_name = QStringLiteral("ied");
            connection.ip_address = QStringLiteral("10.0.0.1");
            f.core->projectTree()->iec61850Table->addConnectionRow(connection);
            if (dataSet) {
                pIEC61850_DataSetRow_t set;
                set.con_id = 1;
                set.dataset_reference = QStringLiteral("LD0/LLN0$ds");
                f.core->projectTree()->iec61850Table->addDataSetRow(set);
            }
            auto form = std::make_unique<Iec61850TableForm>(f.core.get());
            choose(form.get(), "treeView_iec61850");
            if (dataSet)
                choose(form.get(), "treeView_dataSets");
            return form;
        };
    };
    dialogs << RowDialog{QStringLiteral("IEC 61850 data object"), iec61850(false),
                         menuEntry("treeView_iec61850", "Add DataObject"), nothing};
    dialogs << RowDialog{QStringLiteral("IEC 61850 data set"), iec61850(false),
                         menuEntry("treeView_iec61850", "Add Dataset"), text("lineEdit_datasetRef", "LD0/LLN0$ds")};
    dialogs << RowDialog{QStringLiteral("IEC 61850 report"), iec61850(true),
                         menuEntry("treeView_iec61850", "Add Report"), text("lineEdit_reportRef", "LD0/LLN0$rp")};
    dialogs << RowDialog{QStringLiteral("IEC 61850 data set object"), iec61850(true),
                         menuEntry("treeView_dataSets", "Add Dataset Object"), nothing};
    dialogs << RowDialog{QStringLiteral("MQTT subscribed block"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pMQTT_SubTopicObjectRow_t topic;
                             topic.topicName = QStringLiteral("plant/b");
                             f.core->projectTree()->mqttTable->addSubTopicRow(topic);
                             auto form = std::make_unique<MqttTableForm>(f.core.get());
                             choose(form.get(), "treeView_subsTopics");
                             return form;
                         },
                         button("pushButton_addSubMes"), nothing};
    dialogs << RowDialog{QStringLiteral("REST server"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             return std::make_unique<RestTableForm>(f.core.get());
                         },
                         button("pushButton_addPubTop"), text("lineEdit_srvUrl", "http://plant"),
                         [](ProjectDataTree &tree) {
                             pREST_QueryObjectRow_t query;
                             query.rsrv_id = 1;
                             query.routePath = QStringLiteral("/q");
                             tree.restTable->addQueryRow(query);
                         }};
    dialogs << RowDialog{QStringLiteral("REST query"),
                         [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
                             pREST_ServerObjectRow_t server;
                             server.rootUrl = QStringLiteral("http://plant");
                             f.core->projectTree()->restTable->addServerRow(server);
                             auto form = std::make_unique<RestTableForm>(f.core.get());
                             choose(form.get(), "treeView_pubsTopics");
                             return form;
                         },
                         button("pushButton_addPubMes"), text("lineEdit_routePath", "/q")};
    const auto meter = [](WorkbookFixture &f) -> std::unique_ptr<QWidget> {
        pSayac_DataRow_t row;
        row.prefix = QStringLiteral("M");
        f.core->projectTree()->meterTable->addSayacRow(row);
        auto form = std::make_unique<ModcSettingsWidget>(f.core.get(), nullptr);
        choose(form.get(), "treeView_sayac");
        return form;
    };
    dialogs << RowDialog{QStringLiteral("OBIS code"), meter, button("pushButton_addObis"),
                         text("lineEdit_obisName", "1.8.0")};
    dialogs << RowDialog{QStringLiteral("meter command"), meter, button("pushButton_addCmd"), nothing};
    return dialogs;
}

// Runs the dialog of the entry, fills it, types into the field of that name (none when
// no name is given) and clicks the confirming button.
struct Outcome
{
    QStringList fields;
    bool opened = false;
    bool stayedOpen = false;
    bool okDisabled = false;
    bool found = false;
    QString shown;   // what the field held when OK was clicked
    QString before;  // what it showed before the keys
    QStringList refusals;
};

Outcome run(WorkbookFixture &fixture, QWidget *panel, const RowDialog &entry, const QString &field,
            const QString &typed, const Choice &choice = {}, Leave how = Leave::Tab)
{
    Outcome outcome;
    UserPrompt::setDialogHandler([&](QDialog &dialog) {
        outcome.opened = true;
        dialog.show();
        // Active, as a dialog run for the user is: leaving a field moves the focus.
        QApplication::setActiveWindow(&dialog);
        if (!QTest::qWaitForWindowActive(&dialog))
            qWarning("the dialog is not active");
        entry.fill(dialog);
        // The choice that reaches the field, made as the user makes it.
        if (!choice.control.isEmpty())
            make(&dialog, choice);
        const QList<QWidget *> fields = editableFields(dialog);
        for (QWidget *widget : fields)
            outcome.fields << pathOf(&dialog, widget);
        if (!field.isEmpty()) {
            QWidget *target = atPath(&dialog, field);
            if (!target || !fields.contains(target))
                return int(QDialog::Rejected);
            outcome.found = true;
            bringForward(&dialog, target);
            outcome.before = textOf(target);
            typeInto(target, typed);
            if (how == Leave::Return) {
                // Return presses the dialog's default button, as OK does.
                leave(&dialog, target, how);
                outcome.shown = textOf(target);
                const bool boxed = std::any_of(UserPrompt::recorded().cbegin(), UserPrompt::recorded().cend(),
                                               [](const UserPrompt::Record &record) { return record.dialogClass.isEmpty(); });
                if (!dialog.isVisible() || boxed) {
                    outcome.stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
                    const int result = dialog.result();
                    dialog.close();
                    return result;
                }
            } else {
                leave(&dialog, target, how);
                if (how == Leave::OtherTab || how == Leave::OkFromOtherTab)
                    UserPrompt::clearRecorded(); // said again by OK
                outcome.shown = textOf(target);
            }
        }
        QPushButton *ok = confirmingButton(dialog);
        if (!ok)
            return int(QDialog::Rejected);
        // A dialog that keeps OK disabled refuses the text without a box.
        outcome.okDisabled = !ok->isEnabled();
        if (outcome.okDisabled)
            return int(QDialog::Rejected);
        QTest::mouseClick(ok, Qt::LeftButton);
        outcome.stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        const int result = dialog.result();
        dialog.close();
        return result;
    });
    UserPrompt::clearRecorded();
    entry.run(panel);
    UserPrompt::setDialogHandler(nullptr);
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            outcome.refusals << record.informativeText;
    Q_UNUSED(fixture)
    return outcome;
}

struct Fixture : WorkbookFixture
{
    Fixture()
    {
        // The input and the output of the diagram the Build reads (reopenedBuild).
        addBlock(5, QStringLiteral("PUMP"));
        addBlock(40, QStringLiteral("VALVE"));
    }
};

// The image of a project that has the dialog's row with the dialog's own values only,
// once per dialog.
QByteArray baselineImage(int dialog)
{
    static QHash<int, QByteArray> images;
    if (images.contains(dialog))
        return images.value(dialog);
    const RowDialog entry = rowDialogs().at(dialog);
    Fixture fixture;
    std::unique_ptr<QWidget> panel = entry.open(fixture);
    panel->show();
    run(fixture, panel.get(), entry, QString(), QString());
    panel.reset();
    if (entry.complete)
        entry.complete(*fixture.core->projectTree());
    QStringList output;
    const QByteArray image = reopenedBuild(fixture, &output);
    images.insert(dialog, image);
    return image;
}

// The rows a dialog adds with its own values and the choice made, nothing typed, once
// per dialog and choice.
QStringList baselineRows(int dialog, const Choice &choice)
{
    static QHash<QString, QStringList> rows;
    const QString key = QStringLiteral("%1/%2/%3").arg(dialog).arg(choice.control).arg(choice.option);
    if (rows.contains(key))
        return rows.value(key);
    const RowDialog entry = rowDialogs().at(dialog);
    Fixture fixture;
    std::unique_ptr<QWidget> panel = entry.open(fixture);
    panel->show();
    const Rows before = snapshot(fixture);
    run(fixture, panel.get(), entry, QString(), QString(), choice);
    bool held = false;
    const QStringList added = addedRows(before, snapshot(fixture), &held, [](const QString &) { return false; });
    rows.insert(key, added);
    return added;
}

// The cells of added rows that differ from the rows added with nothing typed (a row of
// a table the baseline has none of counts whole).
QStringList changedCells(const QStringList &added, const QStringList &baseline)
{
    QStringList cells;
    for (const QString &row : added) {
        const QString table = row.section(QLatin1Char(':'), 0, 0);
        const QStringList values = row.section(QLatin1Char(':'), 1).split(QLatin1Char('|'));
        QStringList same;
        for (const QString &other : baseline)
            if (other.section(QLatin1Char(':'), 0, 0) == table)
                same = other.section(QLatin1Char(':'), 1).split(QLatin1Char('|'));
        for (int c = 0; c < values.size(); ++c)
            if (same.size() != values.size() || same.at(c) != values.at(c))
                cells << values.at(c);
    }
    return cells;
}

} // namespace

namespace {

// The panel of a row dialog, opened on a project of its own and shown.
struct OpenedPanel
{
    RowDialog entry;
    Fixture fixture;
    std::unique_ptr<QWidget> panel;

    explicit OpenedPanel(int dialog)
        : entry(rowDialogs().at(dialog))
        , panel(entry.open(fixture))
    {
        panel->show();
    }
};

} // namespace

class TestDatabaseEveryField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFieldStoresWhatIsTypedOrRefusesIt_data();
    void everyFieldStoresWhatIsTypedOrRefusesIt();
    void everyCellStoresWhatIsTypedOrRefusesIt_data();
    void everyCellStoresWhatIsTypedOrRefusesIt();
    void cleanup() { UserPrompt::setDialogHandler(nullptr); }
};

void TestDatabaseEveryField::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumaflow.*.debug=false\nlumaflow.*.warning=false"));
}

void TestDatabaseEveryField::everyFieldStoresWhatIsTypedOrRefusesIt_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("real");
    QTest::addColumn<int>("leave");
    const QList<RowDialog> dialogs = rowDialogs();
    for (int d = 0; d < dialogs.size(); ++d) {
        Fixture fixture;
        std::unique_ptr<QWidget> panel = dialogs.at(d).open(fixture);
        panel->show();
        // Each field with the choice that reaches it (none: reached as the dialog opens).
        struct Found
        {
            Choice choice;
            QString path;
            QStringList probes;
            bool real;
            QList<Leave> leaves;
        };
        QList<Found> found;
        UserPrompt::setDialogHandler([&](QDialog &dialog) {
            dialog.show();
            dialogs.at(d).fill(dialog);
            const auto add = [&](const Choice &choice, QWidget *widget) {
                QList<Leave> leaves;
                for (Leave how : everyLeave())
                    if (canLeave(&dialog, widget, how))
                        leaves << how;
                QStringList probes = probesOf(widget);
                // A text field: also the longest text it takes (a null probe).
                auto *edit = qobject_cast<QLineEdit *>(widget);
                if ((edit && !edit->validator()) || qobject_cast<QPlainTextEdit *>(widget))
                    probes << QString();
                found.append({choice, pathOf(&dialog, widget), probes, bool(qobject_cast<QDoubleSpinBox *>(widget)),
                              leaves});
            };
            for (QWidget *widget : editableFields(dialog))
                add(Choice(), widget);
            const auto reaching = choicesReachingFields(&dialog, [&dialog] { return editableFields(dialog); });
            for (const auto &choice : reaching) {
                make(&dialog, choice.first);
                for (const QString &path : choice.second)
                    add(choice.first, atPath(&dialog, path));
            }
            return int(QDialog::Rejected);
        });
        dialogs.at(d).run(panel.get());
        UserPrompt::setDialogHandler(nullptr);
        if (found.isEmpty())
            qWarning("%s: no field found", qPrintable(dialogs.at(d).name));
        for (const Found &field : qAsConst(found))
            for (const QString &typed : field.probes)
                for (Leave how : field.leaves) {
                    if (typed.isNull() && how != Leave::Tab)
                        continue;
                    QTest::addRow("%s, %s%s, %s, %s", qPrintable(dialogs.at(d).name),
                                  qPrintable(field.choice.control.isEmpty() ? QString()
                                                                            : field.choice.name() + QStringLiteral(": ")),
                                  qPrintable(shortPath(field.path)),
                                  typed.isNull() ? "the longest text taken" : qPrintable(typed.left(12)), leaveName(how))
                        << d << field.choice.control << field.choice.option << field.path << typed << field.real
                        << int(how);
                }
    }
}

void TestDatabaseEveryField::everyFieldStoresWhatIsTypedOrRefusesIt()
{
    QFETCH(int, dialog);
    QFETCH(QString, choice);
    QFETCH(int, option);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, real);
    QFETCH(int, leave);
    if (typed.isNull()) {
        // The longest text of one character the dialog stores, as OK tells it.
        int taken = 0;
        int refused = 301;
        while (refused - taken > 1) {
            const int length = (taken + refused) / 2;
            OpenedPanel trial(dialog);
            const Outcome tried = run(trial.fixture, trial.panel.get(), trial.entry, field,
                                      QString(length, QLatin1Char('w')), {choice, option});
            const bool stored = tried.refusals.isEmpty() && !tried.okDisabled && !tried.stayedOpen;
            (stored ? taken : refused) = length;
        }
        if (taken == 0)
            QSKIP("the field takes no text of that character");
        typed = QString(taken, QLatin1Char('w'));
    }
    OpenedPanel opened(dialog);
    const RowDialog &entry = opened.entry;
    Fixture &fixture = opened.fixture;
    std::unique_ptr<QWidget> &panel = opened.panel;
    const Rows before = snapshot(fixture);
    const Outcome outcome = run(fixture, panel.get(), entry, field, typed, {choice, option}, Leave(leave));
    QVERIFY(outcome.opened);
    QVERIFY2(outcome.found, qPrintable(outcome.fields.join(QLatin1Char(' '))));
    const Rows after = snapshot(fixture);
    if (outcome.okDisabled) {
        QVERIFY(outcome.refusals.isEmpty());
        QVERIFY(after == before);
        return;
    }
    if (!outcome.refusals.isEmpty()) {
        // Refused: the box says why, the dialog stays, nothing is stored.
        QVERIFY2(outcome.stayedOpen, qPrintable(outcome.refusals.join(QLatin1Char('\n'))));
        QVERIFY(after == before);
        return;
    }
    // Not refused: the field kept every key typed, however it was left, and the row
    // stored holds the value typed.
    // A real box left shows its float again, in the fewest digits that give it; a field
    // of hexadecimal bytes groups the digits typed into upper-case pairs.
    bool typedReal = false, shownReal = false;
    const float typedValue = floatOfText(typed, &typedReal);
    const float shownValue = floatOfText(outcome.shown, &shownReal);
    const auto ungrouped = [](QString text) { return text.remove(QLatin1Char(' ')).toUpper(); };
    const bool grouped = outcome.shown != typed && ungrouped(outcome.shown) == ungrouped(typed);
    const QString value = grouped ? outcome.shown : typed;
    if (!grouped && !(real && typedReal && shownReal && bitsOf(typedValue) == bitsOf(shownValue)))
        QCOMPARE(outcome.shown, typed);
    QVERIFY2(!outcome.stayedOpen, "neither stored nor refused");
    bool held = false;
    const auto holdsValue = [&](const QString &cell) {
        return holds(cell, value, real) || (value.isEmpty() && (cell == QLatin1String("0") || cell.isEmpty()));
    };
    const QStringList added = addedRows(before, after, &held, holdsValue);
    QVERIFY2(!added.isEmpty(), "accepted, but nothing was stored");
    QVERIFY2(held, qPrintable(added.join(QLatin1Char('\n'))));
    // The value is in a cell the keys changed: a row as the dialog adds it untouched
    // holds it only where the field showed it before (an empty field stands for 0).
    const QStringList changed = changedCells(added, baselineRows(dialog, {choice, option}));
    if (!std::any_of(changed.cbegin(), changed.cend(), holdsValue))
        QVERIFY2(sameValue(value, outcome.before.isEmpty() ? QStringLiteral("0") : outcome.before, real)
                     || (value.isEmpty() && outcome.before.isEmpty()),
                 qPrintable(QStringLiteral("\"%1\" taken, but the row is the one stored untouched: %2")
                                .arg(typed.left(40), added.join(QLatin1Char('\n')))));
    if (value.isEmpty())
        return;
    // Saved, reopened and built: the image holds the value as typed.
    panel.reset();
    if (entry.complete)
        entry.complete(*fixture.core->projectTree());
    QStringList output;
    const QByteArray image = reopenedBuild(fixture, &output);
    QVERIFY2(!image.isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    // A field whose value leaves the image as it is without it has no record there.
    if (image == baselineImage(dialog)) {
        qInfo("kept in the project only: no record in the image");
        return;
    }
    // No section decoder here: the value is looked for in the image.
    const QList<QByteArray> encodings = encodingsOf(value, real);
    QStringList tried;
    for (const QByteArray &bytes : encodings) {
        if (image.contains(bytes))
            return;
        tried << QString::fromLatin1(bytes.left(16).toHex(' '));
    }
    QFAIL(qPrintable(QStringLiteral("not in the image: ") + tried.join(QStringLiteral(" / "))));
}

void TestDatabaseEveryField::everyCellStoresWhatIsTypedOrRefusesIt_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    const QStringList probes{QStringLiteral("-1"), QStringLiteral("65536"), QStringLiteral("4294967296"),
                             QStringLiteral("1,000"), QStringLiteral(" 12"), QStringLiteral("x\u20ACy"),
                             QString(300, QLatin1Char('w')), QStringLiteral(" 10.0.0.5")};
    const QList<RowDialog> dialogs = rowDialogs();
    for (int d = 0; d < dialogs.size(); ++d) {
        Fixture fixture;
        std::unique_ptr<QWidget> panel = dialogs.at(d).open(fixture);
        panel->show();
        run(fixture, panel.get(), dialogs.at(d), QString(), QString());
        // The cells of the row the dialog added, in every view of the panel that shows it.
        for (QAbstractItemView *view : panel->findChildren<QAbstractItemView *>()) {
            if (!reachable(panel.get(), view) || !view->model() || view->model()->rowCount() == 0
                || qobject_cast<QComboBox *>(view->parentWidget()) || qobject_cast<QHeaderView *>(view))
                continue;
            const int last = view->model()->rowCount() - 1;
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                if (!(view->model()->index(last, c).flags() & Qt::ItemIsEditable))
                    continue;
                for (const QString &typed : probes)
                    QTest::addRow("%s, %s, column %d, %s", qPrintable(dialogs.at(d).name),
                                  qPrintable(shortPath(pathOf(panel.get(), view))), c, qPrintable(typed.left(12)))
                        << d << pathOf(panel.get(), view) << c << typed;
            }
        }
    }
}

// Every editable cell of the row a dialog added, in every view of its panel, edited as
// the user edits it (the cell's editor, the keys, Enter): the box and the database as
// it was, or the database holds the value as typed.
void TestDatabaseEveryField::everyCellStoresWhatIsTypedOrRefusesIt()
{
    QFETCH(int, dialog);
    QFETCH(QString, view);
    QFETCH(int, column);
    QFETCH(QString, typed);
    OpenedPanel opened(dialog);
    QWidget *panel = opened.panel.get();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    run(opened.fixture, panel, opened.entry, QString(), QString());
    auto *cells = qobject_cast<QAbstractItemView *>(atPath(panel, view));
    QVERIFY(cells);
    const QModelIndex index = cells->model()->index(cells->model()->rowCount() - 1, column);
    QVERIFY(index.isValid());
    const Rows before = snapshot(opened.fixture);
    bringForward(panel, cells);
    cells->setCurrentIndex(index);
    cells->edit(index);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || !cells->isAncestorOf(editor)
        || !(qobject_cast<QLineEdit *>(editor) || qobject_cast<QAbstractSpinBox *>(editor)))
        QSKIP("the cell's editor takes no text");
    const bool real = qobject_cast<QDoubleSpinBox *>(editor);
    UserPrompt::clearRecorded();
    typeInto(editor, typed);
    const QString shown = textOf(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QStringList refusals;
    for (const UserPrompt::Record &record : UserPrompt::recorded())
        if (record.dialogClass.isEmpty())
            refusals << record.informativeText + record.text;
    const Rows after = snapshot(opened.fixture);
    if (!refusals.isEmpty()) {
        QVERIFY2(after == before, qPrintable(refusals.join(QLatin1Char('\n'))));
        return;
    }
    bool held = false;
    const QStringList changed =
        addedRows(before, after, &held, [&](const QString &cell) { return holds(cell, shown, real); });
    // Nothing stored and nothing said: the editor did not take the keys (a list's code).
    if (changed.isEmpty()) {
        QVERIFY2(shown != typed || cells->model()->data(index).toString() != typed,
                 "the cell shows the value, but the database does not hold it");
        return;
    }
    if (!held && shown != typed)
        QVERIFY2(false, qPrintable(QStringLiteral("the editor showed \"%1\" for \"%2\"; stored: %3")
                                       .arg(shown.left(40), typed.left(40), changed.join(QLatin1Char('\n')))));
    QVERIFY2(held, qPrintable(changed.join(QLatin1Char('\n'))));
    // An address cell stores the address as the row dialog does, and Build writes it.
    quint32 address = 0;
    const QString plain = Ipv4Address::fieldText(shown);
    if (!Ipv4Address::wholeValue(shown, &address) || plain == shown)
        return;
    const bool storedPlainly = std::any_of(changed.cbegin(), changed.cend(), [&](const QString &row) {
        return row.section(QLatin1Char(':'), 1).split(QLatin1Char('|')).contains(plain);
    });
    if (!storedPlainly)
        return; // a text that is no address field, kept as typed
    QCOMPARE(cells->model()->data(index).toString(), plain);
    opened.panel.reset();
    if (opened.entry.complete)
        opened.entry.complete(*opened.fixture.core->projectTree());
    QStringList output;
    const QByteArray image = reopenedBuild(opened.fixture, &output);
    QVERIFY2(!image.isEmpty(), qPrintable(output.join(QLatin1Char('\n'))));
    const QByteArray bytes = QByteArray::fromHex(QByteArray::number(address, 16).rightJustified(8, '0'));
    QVERIFY2(image.contains(bytes), qPrintable(QString::fromLatin1(bytes.toHex(' '))));
}

QTEST_MAIN(TestDatabaseEveryField)
#include "tst_database_everyfield.moc"
