#include "databasepanels/importtagsfromcsv.h"
#include "ui_importtagsfromcsv.h"

#include "database/objecttypecatalogue.h"
#include "databasepanels/workbookcells.h"
#include "userprompt/userprompt.h"
#include "xlsx/document.h"

#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>

namespace {

const char *const FieldNames[ImportTagsFromCSV::FieldCount] = {
    "Alias", "Line Description", "Point Count", "Variable Type", "Protocol Type", "Start Address", "Object Type",
    "Object Class", "Send Periodically", "Send Method", "Change Value", "Quality Register", "Description",
    "Short PulseD", "Long PulseD", "Send Trig Block", "Object Set"};

constexpr quint8 SendPeriodicallyBit = 0x80;
constexpr quint8 SendMethodBits = 0x03;

// The first of the names that the text contains, case-insensitively; -1 for none.
int firstContained(const QString &text, const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i)
        if (text.contains(names.at(i), Qt::CaseInsensitive))
            return i;
    return -1;
}

// The protocol's own id of an object-type name occurring in the text; 255 for none.
quint8 objectTypeOf(const QString &text)
{
    const QStringList modbus = modbusRegisterTypeList();
    for (int i = 0; i < modbus.size(); ++i)
        if (text.contains(modbus.at(i)))
            return quint8(i);
    // DNP3 and IEC entries carry their number in parentheses.
    for (const QStringList &list : {dnp3ObjectTypeList(), iec10xTypeList()}) {
        for (const QString &entry : list) {
            if (!text.contains(entry))
                continue;
            const int open = entry.lastIndexOf(QLatin1Char('('));
            return quint8(entry.mid(open + 1, entry.size() - open - 2).toInt());
        }
    }
    return 255;
}

// The variable kinds, as the export writes them.
const QStringList VariableTypes{QStringLiteral("BINARY"), QStringLiteral("WORD"), QStringLiteral("ANALOG"),
                                QStringLiteral("LONG")};
// The template's list of object classes.
constexpr WorkbookCells::Range ObjectClasses{0, 7};
const char AliasHeading[] = "#Alias";

bool isCommandType(const QString &objectType)
{
    return objectType.startsWith(QLatin1String("C_")) || objectType.contains(QLatin1String("_CONTROL"));
}

} // namespace

ImportTagsFromCSV::ImportTagsFromCSV(QWidget *parent)
    : QDialog(parent)
    , m_form(new Ui::ImportTagsFromCSV)
{
    m_form->setupUi(this);
    m_form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_form->tableWidget_imported->setColumnCount(FieldCount);
    m_form->tableWidget_imported->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_form->tableWidget_imported->verticalHeader()->hide();
    QStringList names;
    for (const char *name : FieldNames)
        names.append(QLatin1String(name));
    for (int i = 0; i < FieldCount; ++i) {
        auto *selector = m_form->widget_combos->findChild<QComboBox *>(QStringLiteral("comboBox_%1").arg(i));
        selector->addItems(names);
        selector->setCurrentIndex(i);
        m_selectors.append(selector);
    }
}

ImportTagsFromCSV::~ImportTagsFromCSV()
{
    delete m_form;
}

void ImportTagsFromCSV::on_toolButton_openCSV_clicked()
{
    const QString path = UserPrompt::getOpenFileName(tr("Import From.."), QDir::homePath(), tr("Excel File (*.xlsx)"));
    if (path.isEmpty())
        return;
    m_form->label->setText(path);
    m_path = path;
    const QString refusal = readWorkbook(path);
    m_form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(refusal.isEmpty());
    if (!refusal.isEmpty())
        warnRefused(refusal);
}

void ImportTagsFromCSV::on_buttonBox_accepted()
{
    const QString refusal = readWorkbook(m_path);
    if (!refusal.isEmpty())
        warnRefused(refusal);
}

void ImportTagsFromCSV::warnRefused(const QString &refusal)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"), refusal, QMessageBox::Ok, this);
    UserPrompt::exec(box);
}

void ImportTagsFromCSV::reportNumbers(const QList<int> &taken, QWidget *parent)
{
    QSet<int> rows;
    for (int index : taken)
        rows.insert(m_sheetRows.value(index, -1));
    m_numbers.keepRows(rows);
    m_numbers.report(parent);
}

QString ImportTagsFromCSV::readWorkbook(const QString &path)
{
    m_rows.clear();
    m_sheetRows.clear();
    m_form->tableWidget_imported->setRowCount(0);
    m_previewRows = 0;
    m_numbers.clear();
    const QString file = QDir::toNativeSeparators(path);
    QXlsx::Document document(path);
    if (!document.isLoadPackage())
        return tr("%1 is not a Variable Addresses workbook (it cannot be read as a workbook). The table is kept.")
            .arg(file);
    // The layout of the table's own export: a heading row beginning with "#Alias".
    if (WorkbookCells::text(document, 1, 1) != QLatin1String(AliasHeading))
        return tr("%1 is not a Variable Addresses workbook (its sheet %2 does not begin with the heading %3). "
                  "The table is kept.")
            .arg(file, document.currentSheetName(), QLatin1String(AliasHeading));
    for (int sheetRow = 1; !WorkbookCells::text(document, sheetRow, 1).isEmpty(); ++sheetRow) {
        pVarAddressTableRow_t row;
        m_form->tableWidget_imported->insertRow(m_form->tableWidget_imported->rowCount());
        m_previewRows = m_form->tableWidget_imported->rowCount();
        m_numbers.setRow(&document, sheetRow);
        for (int i = 0; i < FieldCount; ++i)
            setRowField(row, m_selectors.at(i)->currentIndex(), WorkbookCells::text(document, sheetRow, i + 1), i + 1);
        if (row.alias != QLatin1String(AliasHeading) && !row.alias.simplified().isEmpty()) {
            m_rows.append(row);
            m_sheetRows.append(sheetRow);
        } else {
            m_numbers.dropRow();
        }
    }
    return QString();
}

void ImportTagsFromCSV::setRowField(pVarAddressTableRow_t &row, int field, const QString &text, int column)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    m_form->tableWidget_imported->setItem(m_previewRows - 1, field, item);

    switch (field) {
    case Alias:
        row.alias = text;
        break;
    case LineDescription:
        row.line_label_name = text;
        break;
    case PointCount:
        row.points_count = m_numbers.number<quint16>(text, column);
        break;
    case VariableType:
        row.variable_type = m_numbers.word(text, column, VariableTypes);
        break;
    case ProtocolType:
        row.protocol_type = quint8(qMax(0, firstContained(text, {"MODBUS", "DNP3", "IEC101", "IEC104"})));
        break;
    case StartAddress:
        row.start_address = m_numbers.number<quint32>(text.trimmed(), column);
        break;
    case ObjectType:
        m_lastObjectType = text;
        row.object_type = objectTypeOf(text);
        break;
    case ObjectClass:
        row.object_class = m_numbers.number<quint8>(text, column, ObjectClasses);
        break;
    case SendPeriodically: {
        bool on = false;
        if (text.contains(QLatin1String("Disabled"), Qt::CaseInsensitive))
            on = false;
        else if (text.contains(QLatin1String("Enabled"), Qt::CaseInsensitive))
            on = true;
        // Bit 6 (execution method) is cleared, bits 0-1 stay.
        row.flags = quint8((row.flags & SendMethodBits) | (on ? SendPeriodicallyBit : 0));
        break;
    }
    case SendMethod: {
        const int method = firstContained(text, {"None", "Level", "Percentage", "Integral"});
        const quint8 bits = method >= 0 ? quint8(method) : quint8(row.flags & SendMethodBits);
        // Bit 7 stays, bit 6 is cleared.
        row.flags = quint8((row.flags & SendPeriodicallyBit) | bits);
        break;
    }
    case ChangeValue:
        if (!isCommandType(m_lastObjectType)) {
            const float value = m_numbers.real(text, column);
            std::memcpy(&row.change_value, &value, sizeof value);
        }
        break;
    case QualityRegister:
        row.qualityregister = m_numbers.number<quint16>(text, column);
        break;
    case Description:
        row.description = text;
        break;
    case ShortPulse:
        if (isCommandType(m_lastObjectType))
            row.change_value = (row.change_value & 0xFFFF0000u) | m_numbers.number<quint16>(text, column);
        break;
    case LongPulse:
        if (isCommandType(m_lastObjectType))
            row.change_value = (row.change_value & 0x0000FFFFu) | (quint32(m_numbers.number<quint16>(text, column)) << 16);
        break;
    case SendTrigBlock:
        row.sendtrig_block = m_numbers.number<quint16>(text, column);
        break;
    case ObjectSet:
        row.object_set = m_numbers.number<quint32>(text, column);
        break;
    default:
        break;
    }
}
