/*
 * Edits a project's four MQTT tables, the topics and their message blocks for publishing and for
 * subscribing, and exchanges them with an Excel workbook. mqttSides describes both halves to the
 * two-level base form; side 0 is publish and side 1 subscribe, and the add methods branch on that
 * number while editRow branches on the table kind. A new row travels from its dialog through an
 * insert slot into the table data, an edited one through an update slot. Import reads the whole
 * file before it touches a table, then replaces the contents inside one transaction.
 */
#include "protocolpanels/mqtttableform.h"

#include "databasepanels/celledit.h"
#include "protocolpanels/workbookexport.h"

#include "databasepanels/importmqttfromexcell.h"
#include "databasepanels/workbookcells.h"

#include "iot/mqttrowdialogs.h"
#include "iot/mqtttabledata.h"
#include "model/projectdatatree.h"
#include "userprompt/userprompt.h"

#include <QAbstractButton>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

// A compiled-in resource with two uses: the base of the exported workbook and the file that the
// template link copies.
const char TemplatePath[] = ":/templates/import_template_mqtt.xlsx";

// Shared by both sides. QT_TRANSLATE_NOOP marks a text for the translators but leaves it as it is,
// so the lookup at run time has to use the same context, TwoLevelTableForm.
const char RemoveTopicText[] =
    QT_TRANSLATE_NOOP("TwoLevelTableForm", "All subentries of the topic will also\nbe removed. Do you want to continue?");

// The position in the returned vector is the side number. The add methods and insert slots pass 0
// for publish and 1 for subscribe, so swapping the two entries would pair the publish dialogs with
// the subscribe tables.
QVector<TwoLevelTableForm::Side> mqttSides()
{
    using Kind = MqttTableData::Kind;
    // The parent table comes first, its child table second, then the texts for the pair. Object
    // names are plain strings here, so the compiler does not notice when one of them no longer
    // matches.
    const TwoLevelTableForm::Side publish{
        {Kind::PubTopics, "dockWidget_pubTops", "dockWidgetContents_3", "widget_6", "label_4", "comboBox_sortPubTop",
         "pushButton_addPubTop", "pushButton_removePubTop", "treeView_pubsTopics",
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Topics to Publish"), QT_TRANSLATE_NOOP("TwoLevelTableForm", "Add Topic"),
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Remove Topic"), "rgb(155, 89, 182)", "rgb(240, 240, 240)", "#e4f7ff",
         {"Id", "Topic Name", "QoS", "Retain", "PayloadType"}},
        {Kind::PubMessages, "dockWidget_pubMes", "dockWidgetContents_4", "widget_8", "label_6", "comboBox_sortPubMes",
         "pushButton_addPubMes", "pushButton_removePubMes", "treeView_pubsMessages",
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Publish Blocks for Topic :  ---"),
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Add Entry"), QT_TRANSLATE_NOOP("TwoLevelTableForm", "Remove Entry"),
         "rgb(175, 109, 202)", "rgb(240, 240, 240)", "rgb(196, 200, 255)",
         {"Id", "Topic Id", "Block Number", "Send Periodically", "Send On Change", "Change Value"}},
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "Publish Blocks for Topic : %1"),
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "No Topics Selected"),
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "No publish topics selected.\nSelect a publish topic from the list "
                                               "below to be able to add an entry."),
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "Removing Topic"), QT_TRANSLATE_NOOP("TwoLevelTableForm", "Removing Topic"),
        RemoveTopicText};
    const TwoLevelTableForm::Side subscribe{
        {Kind::SubTopics, "dockWidget_connections", "dockWidgetContents_5", "widget", "label_3", "comboBox_sortSubTop",
         "pushButton_addSubTop", "pushButton_removeSubTop", "treeView_subsTopics",
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Topics to Subscribe"),
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Add Topic"), QT_TRANSLATE_NOOP("TwoLevelTableForm", "Remove Topic"),
         "rgb(221, 176, 0)", "", "#e4f7ff",
         {"Id", "Topic Name", "QoS"}},
        {Kind::SubMessages, "dockWidget_subMes", "dockWidgetContents_6", "widget_7", "label_5", "comboBox_sortSubMes",
         "pushButton_addSubMes", "pushButton_removeSubMes", "treeView_subsMessages",
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Subscribe Blocks for Topic :  ---"),
         QT_TRANSLATE_NOOP("TwoLevelTableForm", "Add Entry"), QT_TRANSLATE_NOOP("TwoLevelTableForm", "Remove Entry"),
         "rgb(241, 196, 15)", "", "rgb(255, 214, 164)",
         {"Id", "Topic ID", "Block Number"}},
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "Subscribed Block values for Topic : %1"),
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "No Topics Selected"),
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "No subscribe topics selected.\nSelect a subscribe topic from the list "
                                               "below to be able to add an entry."),
        QT_TRANSLATE_NOOP("TwoLevelTableForm", "Removing Topic"), QT_TRANSLATE_NOOP("TwoLevelTableForm", "Removing Topic"),
        RemoveTopicText};
    return {publish, subscribe};
}

using Cell = WorkbookExport::Cell;

// Blocks travel as line labels; the bar moves by 100 / (rows + 1) from twice that.
const WorkbookExport &mqttWorkbook()
{
    // Built on the first call and shared afterwards. Each entry ties a sheet name to a table kind
    // and gives the cell types in column order, so a change to a table's columns has to be
    // repeated here. The + 1 keeps the divisor above zero when there are no rows; 4 rows give 100
    // / 5 = 20.
    static const WorkbookExport workbook(
        QString::fromLatin1(TemplatePath),
        {{QStringLiteral("TopicsPublish"), MqttTableData::PubTopics,
          {Cell::Number, Cell::Text, Cell::Text, Cell::Number, Cell::Number, Cell::Label, Cell::Label, Cell::Number}},
         {QStringLiteral("BlocksForTopicsPublish"), MqttTableData::PubMessages,
          {Cell::Number, Cell::Number, Cell::Label, Cell::Label, Cell::Label, Cell::Number, Cell::Number, Cell::Real}},
         {QStringLiteral("TopicsSubscribe"), MqttTableData::SubTopics,
          {Cell::Number, Cell::Text, Cell::Number, Cell::Number}},
         {QStringLiteral("BlocksForTopicsSubscribed"), MqttTableData::SubMessages,
          {Cell::Number, Cell::Number, Cell::Label}}},
        [](int rows) { return 100 / (rows + 1); }, QStringLiteral("MQTTTableForm:>export error"));
    return workbook;
}

} // namespace

MqttTableForm::MqttTableForm(LumaflwProjectCore *project, QWidget *parent)
    : TwoLevelTableForm(mqttSides(), parent)
{
    // Qt needs this explicit registration when resources are linked in from a static library;
    // without it the template path might not resolve there.
    Q_INIT_RESOURCE(templates);
    QGridLayout *exchange = exchangeLayout();
    m_export = new QToolButton(this);
    m_export->setObjectName(QStringLiteral("toolButton_browseFolder"));
    m_export->setText(tr("Export Tables to Excell"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("loadingBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_import = new QToolButton(this);
    m_import->setObjectName(QStringLiteral("toolButton_import"));
    m_import->setText(tr("Import Tables from Excell"));
    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("label"));
    m_link->setTextFormat(Qt::RichText);
    m_link->setText(tr("<html><head/><body><p>Use <a href=\"template\"><span style=\" text-decoration: underline; "
                       "color:#0000ff;\">this</span></a> template to import data</p></body></html>"));
    // The link opens a copy of the template this program carries.
    connect(m_link, &QLabel::linkActivated, this,
            [] { WorkbookCells::openTemplateCopy(QString::fromLatin1(TemplatePath)); });
    exchange->addWidget(m_export, 0, 0);
    exchange->addWidget(m_bar, 0, 1);
    exchange->addWidget(m_import, 1, 0);
    exchange->addWidget(m_link, 1, 1);
    connect(m_export, &QToolButton::clicked, this, &MqttTableForm::on_toolButton_browseFolder_clicked);
    connect(m_import, &QToolButton::clicked, this, &MqttTableForm::on_toolButton_import_clicked);
    // Ten buttons: export, import, and the add and remove button of each of the four kinds.
    // Locking them during a fill keeps the user from adding or removing rows while the tables are
    // being rebuilt.
    QList<QAbstractButton *> locked{m_export, m_import};
    for (int kind = 0; kind < 4; ++kind)
        locked << addButton(kind) << removeButton(kind);
    setFillLockedButtons(locked);
    // Called last and from this constructor: the widgets above exist by now, and virtual calls
    // such as tablesOf reach this class's overrides, which they would not do from the base
    // constructor.
    setProject(project);
}

// The open cell is committed in this destructor rather than in the base one because virtual calls,
// itemEdited among them, still arrive at this class here. Once this body and the members are gone
// they would stop at the base.
MqttTableForm::~MqttTableForm()
{
    commitCellInEdit(this);
}

PanelTableData *MqttTableForm::tablesOf(ProjectDataTree *tree) const
{
    return tree ? tree->mqttTable : nullptr;
}

// The cast is unchecked and rests on tablesOf handing out nothing but the tree's mqttTable. A null
// pointer stays null, which is what the slots below test for.
MqttTableData *MqttTableForm::mqtt() const
{
    return static_cast<MqttTableData *>(tables());
}

// ---- adding ----

void MqttTableForm::addParent(int side)
{
    // The dialog lives on the stack, so it has to be finished with before this method returns. Its
    // row goes through the public insert slot, which gives rows from the dialog and rows from
    // other callers the same path.
    if (side == 0) {
        NewMqttPubsTopicDialog dialog(projectTree(), this);
        runNewRowDialog<NewMqttPubsTopicDialog, pMQTT_PubTopicObjectRow_t>(
            dialog, [this](const pMQTT_PubTopicObjectRow_t &row) { insertPubTopicRow(row); });
    } else {
        NewMqttSubsTopicDialog dialog(this);
        runNewRowDialog<NewMqttSubsTopicDialog, pMQTT_SubTopicObjectRow_t>(
            dialog, [this](const pMQTT_SubTopicObjectRow_t &row) { insertSubTopicRow(row); });
    }
}

void MqttTableForm::addChild(int side)
{
    // The new block's topic is not settled here: the insert slot overwrites the row's topic id
    // with the one that storeChild supplies.
    if (side == 0) {
        NewMqttPubMessageDialog dialog(projectTree(), this);
        runNewRowDialog<NewMqttPubMessageDialog, pMQTT_PubMessageObjectRow_t>(
            dialog, [this](const pMQTT_PubMessageObjectRow_t &row) { insertPubMessageRow(row); });
    } else {
        NewMqttSubMessageDialog dialog(projectTree(), this);
        runNewRowDialog<NewMqttSubMessageDialog, pMQTT_SubMessageObjectRow_t>(
            dialog, [this](const pMQTT_SubMessageObjectRow_t &row) { insertSubMessageRow(row); });
    }
}

void MqttTableForm::insertPubTopicRow(pMQTT_PubTopicObjectRow_t row)
{
    // Without table data the row is dropped silently. The callback captures the row by reference,
    // so storeParent must run it before returning; the same holds for the other insert slots.
    if (mqtt())
        storeParent(0, [&] { mqtt()->addPubTopicRow(row); });
}

void MqttTableForm::insertSubTopicRow(pMQTT_SubTopicObjectRow_t row)
{
    if (mqtt())
        storeParent(1, [&] { mqtt()->addSubTopicRow(row); });
}

void MqttTableForm::insertPubMessageRow(pMQTT_PubMessageObjectRow_t row)
{
    if (mqtt())
        storeChild(0, [&](int topicId) {
            // Whatever topic id the row arrived with is replaced: a row carrying 7 while
            // storeChild passes 3 is stored under topic 3. The row is this method's own copy, so
            // the caller's stays unchanged.
            row.pto_id = topicId;
            mqtt()->addPubMessageRow(row);
        });
}

void MqttTableForm::insertSubMessageRow(pMQTT_SubMessageObjectRow_t row)
{
    if (mqtt())
        storeChild(1, [&](int topicId) {
            row.sto_id = topicId;
            mqtt()->addSubMessageRow(row);
        });
}

// ---- editing ----

void MqttTableForm::editRow(int kind, int row)
{
    // Narrows a cell's number to eight bits, as the dialogs expect for these fields; a value above
    // 255 would wrap, 256 becoming 0.
    const auto byte = [this, kind, row](int column) { return quint8(number(kind, row, column)); };
    // Read before the dialog opens and put back into the edited row afterwards. The update is
    // therefore tied to the record's id and not to the row number, which may shift while the
    // dialog's event loop runs.
    const int id = int(number(kind, row, 0));
    switch (kind) {
    case MqttTableData::PubTopics: {
        NewMqttPubsTopicDialog dialog(projectTree(), this);
        // The arguments do not follow the column order: the two block columns, 5 and 6, come
        // before columns 2, 3, 4 and 7.
        dialog.setRow(text(kind, row, 1), block(kind, row, 5), block(kind, row, 6), byte(2), byte(3), byte(4), byte(7));
        if (UserPrompt::exec(dialog) != QDialog::Accepted)
            return;
        pMQTT_PubTopicObjectRow_t edited = dialog.getRow();
        edited.pto_id = id;
        updatePubTopicRow(edited);
        break;
    }
    case MqttTableData::SubTopics: {
        NewMqttSubsTopicDialog dialog(this);
        dialog.setRow(text(kind, row, 1), byte(2), byte(3));
        if (UserPrompt::exec(dialog) != QDialog::Accepted)
            return;
        pMQTT_SubTopicObjectRow_t edited = dialog.getRow();
        edited.sto_id = id;
        updateSubTopicRow(edited);
        break;
    }
    case MqttTableData::PubMessages: {
        NewMqttPubMessageDialog dialog(projectTree(), this);
        // The row indexes the table model directly, so it must be a model row and not a line of a
        // sorted or filtered view. The value kept under ChangeValueRole wins over the displayed
        // text, which may be less precise. Without it the text is parsed: "0.5" gives 0.5, while
        // text that is no number gives 0.
        const QStandardItem *change = mqtt()->pubMessageTableModel()->item(row, 7);
        const QVariant exact = change ? change->data(MqttTableData::ChangeValueRole) : QVariant();
        dialog.setRow(int(number(kind, row, 1)), block(kind, row, 2), block(kind, row, 3), block(kind, row, 4), byte(5),
                      byte(6), exact.isValid() ? exact.toFloat() : text(kind, row, 7).toFloat());
        if (UserPrompt::exec(dialog) != QDialog::Accepted)
            return;
        pMQTT_PubMessageObjectRow_t edited = dialog.getRow();
        edited.pmo_id = id;
        updatePubMessageRow(edited);
        break;
    }
    // Takes the one kind the cases above leave over, SubMessages.
    default: {
        NewMqttSubMessageDialog dialog(projectTree(), this);
        dialog.setRow(int(number(kind, row, 1)), block(kind, row, 2));
        if (UserPrompt::exec(dialog) != QDialog::Accepted)
            return;
        pMQTT_SubMessageObjectRow_t edited = dialog.getRow();
        edited.smo_id = id;
        updateSubMessageRow(edited);
        break;
    }
    }
}

// Updates go straight to the table data, without the storeParent or storeChild step of the
// inserts. The row's id has to be filled in already, as editRow does.
void MqttTableForm::updatePubTopicRow(pMQTT_PubTopicObjectRow_t row)
{
    if (mqtt())
        mqtt()->updatePubTopicRow(row);
}

void MqttTableForm::updateSubTopicRow(pMQTT_SubTopicObjectRow_t row)
{
    if (mqtt())
        mqtt()->updateSubTopicRow(row);
}

void MqttTableForm::updatePubMessageRow(pMQTT_PubMessageObjectRow_t row)
{
    if (mqtt())
        mqtt()->updatePubMessageRow(row);
}

void MqttTableForm::updateSubMessageRow(pMQTT_SubMessageObjectRow_t row)
{
    if (mqtt())
        mqtt()->updateSubMessageRow(row);
}

// There is no null test here, so the caller must make sure that table data is set.
void MqttTableForm::itemEdited(int kind, QStandardItem *item)
{
    mqtt()->updateDatabaseTableModelitem(kind, item);
}

// ---- workbook ----

void MqttTableForm::on_toolButton_browseFolder_clicked()
{
    // Refused during a fill, when the tables may be half built and the workbook would hold part of
    // the rows.
    if (!mqtt() || isFilling())
        return;
    const QString fileName = UserPrompt::getSaveFileName(
        tr("Export MQTT Data"), QDir::homePath() + QStringLiteral("/exportmqtt.xlsx"), tr("Excel File (*.xlsx)"));
    if (!fileName.isEmpty())
        exportToExcel(fileName);
}

bool MqttTableForm::exportToExcel(const QString &fileName)
{
    // The && chain yields false before the workbook description is even built when there is no
    // table data.
    return mqtt() && mqttWorkbook().write(mqtt(), projectTree(), fileName, m_bar, this);
}

void MqttTableForm::on_toolButton_import_clicked()
{
    if (!mqtt() || isFilling())
        return;
    const QString fileName = UserPrompt::getOpenFileName(
        tr("Open MQTT Import Data"), QDir::homePath() + QStringLiteral("/importMQTT.xlsx"), tr("Excel File (*.xlsx)"));
    if (!fileName.isEmpty())
        importFromExcel(fileName);
}

bool MqttTableForm::importFromExcel(const QString &fileName)
{
    // Repeats the slot's test because this method is public and can be called without the button.
    if (!mqtt() || isFilling())
        return false;
    ImportMQTTFromExcell reader(project(), nullptr);
    // The file is read and judged as a whole before anything is cleared, so a refusal leaves both
    // the database and the models untouched.
    if (!reader.importFile(fileName)) {
        warn(QStringLiteral("Halvorix"), tr("%1 is no MQTT workbook (%2). The tables are kept.")
                                             .arg(QDir::toNativeSeparators(fileName), reader.refusal()));
        return false;
    }
    MqttTableData *data = mqtt();
    // The clearing happens inside the transaction that importRows opens, together with the
    // inserts. Done earlier, a failed commit would leave the old rows lost.
    importRows([this, data, &reader] {
        clearAllTables();
        int rejected = 0;
        // Topics are stored before the blocks that refer to them. The workbook's own ids are kept,
        // because the blocks name their topics by these ids and newly assigned ones would break
        // the links.
        for (const pMQTT_PubTopicObjectRow_t &row : reader.publishTopics())
            rejected += data->addPubTopicRowWithId(row, row.pto_id) ? 0 : 1;
        for (const pMQTT_SubTopicObjectRow_t &row : reader.subscribeTopics())
            rejected += data->addSubTopicRowWithId(row, row.sto_id) ? 0 : 1;
        for (const pMQTT_PubMessageObjectRow_t &row : reader.publishMessages())
            rejected += data->addPubMessageRowWithId(row, row.pmo_id) ? 0 : 1;
        for (const pMQTT_SubMessageObjectRow_t &row : reader.subscribeMessages())
            rejected += data->addSubMessageRowWithId(row, row.smo_id) ? 0 : 1;
        // Counts the rows whose insert failed. A positive count leads to a warning but does not
        // undo the rows that were stored.
        return rejected;
    });
    // True says that the workbook was accepted; importRows itself reports refused rows and a
    // failed commit to the user.
    return true;
}
