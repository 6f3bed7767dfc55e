/*
 * Lets the user open a workbook of variable addresses, say which sheet column holds which field,
 * and see the rows before taking them. readWorkbook finds the sheet, fills the preview and builds
 * m_rows, passing the cells one by one to setRowField. It runs when a file is opened, which
 * decides whether Ok is enabled, and again on Ok. Cells that are not taken as written are noted in
 * m_numbers by sheet row; m_sheetRows links the rows back to those notes for reportNumbers.
 */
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
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <cstring>

namespace {

// An entry's position is its field number: the choosers list these names, and their currentIndex
// is compared directly with values such as ProtocolType. Both orders must change together.
const char *const FieldNames[ImportTagsFromCSV::FieldCount] = {
    "Alias", "Line Description", "Point Count", "Variable Type", "Protocol Type", "Start Address", "Object Type",
    "Object Class", "Send Periodically", "Send Method", "Change Value", "Quality Register", "Description",
    "Short PulseD", "Long PulseD", "Send Trig Block", "Object Set"};

// Layout of the row's flags byte: bit 7 for periodic sending, bits 0-1 for the send method.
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

// The position becomes protocol_type: MODBUS is 0, IEC104 is 3.
const QStringList ProtocolNames{QStringLiteral("MODBUS"), QStringLiteral("DNP3"), QStringLiteral("IEC101"),
                                QStringLiteral("IEC104")};
// The position is the value stored in bits 0-1 of the flags, so there is no room for a fifth name.
const QStringList SendMethodNames{QStringLiteral("None"), QStringLiteral("Level"), QStringLiteral("Percentage"),
                                  QStringLiteral("Integral")};
constexpr quint8 NoObjectType = 255;

// The protocol's own id of an object-type name occurring in the text; 255 for none.
quint8 objectTypeOf(const QString &text)
{
    // For Modbus the position in the list is the id. The first entry contained in the text wins,
    // and the comparison is case-sensitive.
    const QStringList modbus = modbusRegisterTypeList();
    for (int i = 0; i < modbus.size(); ++i)
        if (text.contains(modbus.at(i)))
            return quint8(i);
    // DNP3 and IEC entries carry their number in parentheses.
    for (const QStringList &list : {dnp3ObjectTypeList(), iec10xTypeList()}) {
        for (const QString &entry : list) {
            if (!text.contains(entry))
                continue;
            // Takes what lies between the last "(" and the closing character. For an entry "AB
            // (30)" of size 7, open is 3 and mid(4, 2) gives "30". The ")" must therefore be the
            // entry's last character.
            const int open = entry.lastIndexOf(QLatin1Char('('));
            return quint8(entry.mid(open + 1, entry.size() - open - 2).toInt());
        }
    }
    return NoObjectType;
}

// The variable kinds, as the export writes them.
const QStringList VariableTypes{QStringLiteral("BINARY"), QStringLiteral("WORD"), QStringLiteral("ANALOG"),
                                QStringLiteral("LONG")};
// The template's list of object classes.
constexpr WorkbookCells::Range ObjectClasses{0, 7};
const char AliasHeading[] = "#Alias";

// Decides how change_value is used: command types keep two 16-bit pulse lengths in it, other types
// a float.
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
    // Stays disabled until a workbook has been read without a refusal.
    m_form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_form->tableWidget_imported->setColumnCount(FieldCount);
    m_form->tableWidget_imported->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_form->tableWidget_imported->verticalHeader()->hide();
    // The field choosers and the preview scroll together inside a dialog that fits the screen.
    auto *preview = new QScrollArea(this);
    preview->setObjectName(QStringLiteral("scrollArea_preview"));
    preview->setWidgetResizable(true);
    preview->setFrameShape(QFrame::NoFrame);
    // replaceWidget hands the old layout item to the caller, so it is deleted here. The preview
    // widget itself lives on and gets the scroll area as its new parent in the next step.
    delete m_form->gridLayout->replaceWidget(m_form->widget_CSVPreview, preview);
    preview->setWidget(m_form->widget_CSVPreview);
    // Room is left for the window frame.
    resize(size().boundedTo(screen()->availableGeometry().size() * 0.9));
    QStringList names;
    for (const char *name : FieldNames)
        names.append(QLatin1String(name));
    for (int i = 0; i < FieldCount; ++i) {
        // The choosers are found by object name, comboBox_0 onwards, and used without a null
        // check, so the form must hold one for each field. Chooser i stands for sheet column i + 1
        // and starts on field i, which fits a sheet in the default order.
        auto *selector = m_form->widget_combos->findChild<QComboBox *>(QStringLiteral("comboBox_%1").arg(i));
        selector->addItems(names);
        selector->setCurrentIndex(i);
        m_selectors.append(selector);
    }
}

// The form object has no QObject parent, so it is deleted by hand; the widgets it points to belong
// to the dialog.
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
    // Kept because accepting the dialog reads the file once more.
    m_path = path;
    const QString refusal = readWorkbook(path);
    // A refusal also disables Ok again after an earlier good file. A reading note is just a
    // warning and leaves Ok enabled.
    m_form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(refusal.isEmpty());
    if (!refusal.isEmpty())
        warn(refusal);
    else if (!m_readingNote.isEmpty())
        warn(m_readingNote);
}

void ImportTagsFromCSV::on_buttonBox_accepted()
{
    // Read again because the field choosers may have been changed since the file was opened;
    // m_rows must follow their present setting.
    const QString refusal = readWorkbook(m_path);
    if (!refusal.isEmpty())
        warn(refusal);
}

void ImportTagsFromCSV::warn(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Lumaflow"), text, QMessageBox::Ok, this);
    UserPrompt::exec(box);
}

// Limits the notes to the rows that were really taken. The indexes in taken count m_rows, while
// the notes go by sheet row: with a heading in row 1, index 0 is normally sheet row 2. An index
// out of range becomes -1, which no sheet row has, as they start at 1.
void ImportTagsFromCSV::reportNumbers(const QList<int> &taken, QWidget *parent, LumaflwProjectCore *project)
{
    QSet<int> rows;
    for (int index : taken)
        rows.insert(m_sheetRows.value(index, -1));
    m_numbers.keepRows(rows);
    m_numbers.report(parent, project);
}

// Tells a table row from foreign content by the two columns whose values come from known name
// lists. Both must be assigned in the choosers and recognised; a sheet with a valid protocol but
// an unknown object type does not pass.
bool ImportTagsFromCSV::firstRowIsTableRow(const QXlsx::Document &document) const
{
    bool protocol = false;
    bool objectType = false;
    for (int i = 0; i < FieldCount; ++i) {
        const QString text = WorkbookCells::text(document, 1, i + 1);
        const int field = m_selectors.at(i)->currentIndex();
        if (field == ProtocolType)
            protocol = firstContained(text, ProtocolNames) >= 0;
        else if (field == ObjectType)
            objectType = objectTypeOf(text) != NoObjectType;
    }
    return protocol && objectType;
}

// Returns an empty string on success, otherwise the reason for the refusal. Rows, notes and
// preview are cleared before the file is opened, so nothing of the previous file is left after a
// refusal.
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
    // The table's own sheet begins with the heading row "#Alias": the active sheet, else
    // the first that does (a workbook saved with another sheet active).
    const auto beginsWithHeading = [&document] {
        // Looks at whichever sheet is selected at the moment of the call, which the search below
        // makes use of.
        return WorkbookCells::text(document, 1, 1) == QLatin1String(AliasHeading);
    };
    m_readingNote.clear();
    const QString active = document.currentSheetName();
    if (!beginsWithHeading()) {
        const QStringList sheets = document.sheetNames();
        // The search selects sheets as it goes and stops at the match, so the sheet it finds is
        // still selected when the rows are read.
        const auto own = std::find_if(sheets.cbegin(), sheets.cend(), [&](const QString &sheet) {
            return document.selectSheet(sheet) && beginsWithHeading();
        });
        if (own == sheets.cend()) {
            // The search has left another sheet selected; the first-row check and the reading
            // below are meant for the active one.
            document.selectSheet(active);
            // Rows without their heading are read when the first one is a row of the table.
            if (!firstRowIsTableRow(document))
                return tr("%1 is not a Variable Addresses workbook (its sheet %2 does not begin with the heading %3). "
                          "The table is kept.")
                    .arg(file, active, QLatin1String(AliasHeading));
            m_readingNote = tr("The sheet %1 of %2 has no heading row %3; its rows are read from row 1.")
                                .arg(active, file, QLatin1String(AliasHeading));
        }
    }
    // The first empty cell in column 1 ends the table, whatever field that column is assigned to;
    // rows after a gap are not read.
    for (int sheetRow = 1; !WorkbookCells::text(document, sheetRow, 1).isEmpty(); ++sheetRow) {
        pVarAddressTableRow_t row;
        m_form->tableWidget_imported->insertRow(m_form->tableWidget_imported->rowCount());
        m_previewRows = m_form->tableWidget_imported->rowCount();
        // Set before the cells are read, so that their notes are put down to this sheet row.
        m_numbers.setRow(&document, sheetRow);
        int variableTypeColumn = 0;
        for (int i = 0; i < FieldCount; ++i) {
            const int field = m_selectors.at(i)->currentIndex();
            const QString text = WorkbookCells::text(document, sheetRow, i + 1);
            // The block's type is looked up by the line label, which may stand in a later column.
            // The cell is therefore put off until the other columns of the row are done. Without a
            // lookup function it is read like the rest.
            if (field == VariableType && m_variableTypeOf)
                variableTypeColumn = i + 1;
            else
                setRowField(row, field, text, i + 1);
        }
        if (variableTypeColumn > 0)
            takeVariableType(row, WorkbookCells::text(document, sheetRow, variableTypeColumn), variableTypeColumn);
        // The heading row and rows with a blank alias are shown in the preview but not taken.
        if (row.alias != QLatin1String(AliasHeading) && !row.alias.simplified().isEmpty()) {
            m_rows.append(row);
            // Runs parallel to m_rows: with a heading in row 1 and data in rows 2 and 3 it holds 2
            // and 3.
            m_sheetRows.append(sheetRow);
        } else {
            // Heading words in number columns would otherwise be reported as bad values.
            m_numbers.dropRow();
        }
    }
    return QString();
}

// Needs row.line_label_name to be set already, which is why readWorkbook calls it after the other
// columns.
void ImportTagsFromCSV::takeVariableType(pVarAddressTableRow_t &row, const QString &text, int column)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    m_form->tableWidget_imported->setItem(m_previewRows - 1, VariableType, item);
    // The table keeps the type of the label's block, whatever the cell says.
    row.variable_type = m_variableTypeOf(row.line_label_name);
    // Falls back to the number for a type outside the list: 2 gives "ANALOG", 9 gives "9".
    const QString word = VariableTypes.value(row.variable_type, QString::number(row.variable_type));
    const QString number = QString::number(row.variable_type);
    const QString trimmed = text.trimmed();
    // Either spelling of the right type passes without a note: for type 2 both "analog" and "2"
    // do.
    if (trimmed.compare(word, Qt::CaseInsensitive) == 0 || trimmed == number)
        return;
    // Said the way the cell was written: a number as a number, a word as a word.
    bool isNumber = false;
    // Just the success flag matters here. For a block of type 2, a cell "1" is noted with "2" and
    // a cell "WORD" with "ANALOG".
    trimmed.toLongLong(&isNumber);
    m_numbers.listed(text, column, isNumber ? number : word);
}

void ImportTagsFromCSV::setRowField(pVarAddressTableRow_t &row, int field, const QString &text, int column)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    // The preview column is the field, not the sheet column, so the preview keeps its order
    // however the choosers are set. If two columns have the same field, the later one replaces the
    // item.
    m_form->tableWidget_imported->setItem(m_previewRows - 1, field, item);

    switch (field) {
    case Alias:
        row.alias = text;
        break;
    case LineDescription:
        row.line_label_name = text;
        // The check is optional, and a label it turns down is noted but stays in the row.
        if (m_labelCheck && !text.isEmpty() && !m_labelCheck(text))
            m_numbers.listed(text, column, QStringLiteral("-----"));
        break;
    case PointCount:
        row.points_count = m_numbers.number<quint16>(text, column);
        break;
    case VariableType:
        row.variable_type = m_numbers.word(text, column, VariableTypes);
        break;
    case ProtocolType: {
        const int protocol = firstContained(text, ProtocolNames);
        // An unknown name is noted and falls back to position 0, MODBUS.
        if (protocol < 0)
            m_numbers.listed(text, column, ProtocolNames.first());
        row.protocol_type = quint8(qMax(0, protocol));
        break;
    }
    case StartAddress:
        row.start_address = m_numbers.number<quint32>(text, column);
        break;
    case ObjectType:
        // Remembered for Change Value and the two pulse fields, which ask whether the type is a
        // command. Columns are read from left to right, so Object Type has to stand before them.
        m_lastObjectType = text;
        row.object_type = objectTypeOf(text);
        // The export writes a row of no object type with the word for none.
        if (row.object_type == NoObjectType && text.trimmed() != objectTypeName(-1))
            m_numbers.listed(text, column, QString::number(NoObjectType));
        break;
    case ObjectClass:
        row.object_class = m_numbers.number<quint8>(text, column, ObjectClasses);
        break;
    // Text with neither word counts as off and is noted. With flags 0x43, "Enabled" gives (0x43 &
    // 0x03) | 0x80 = 0x83.
    case SendPeriodically: {
        bool on = false;
        if (text.contains(QLatin1String("Disabled"), Qt::CaseInsensitive))
            on = false;
        else if (text.contains(QLatin1String("Enabled"), Qt::CaseInsensitive))
            on = true;
        else
            m_numbers.listed(text, column, QStringLiteral("Disabled"));
        // Bit 6 (execution method) is cleared, bits 0-1 stay.
        row.flags = quint8((row.flags & SendMethodBits) | (on ? SendPeriodicallyBit : 0));
        break;
    }
    case SendMethod: {
        const int method = firstContained(text, SendMethodNames);
        // An unknown method leaves the bits as they are and notes the name they stand for. With
        // flags 0x80, "Percentage" gives 0x82; as this case and Send Periodically keep each
        // other's bits, their column order does not matter.
        const quint8 bits = method >= 0 ? quint8(method) : quint8(row.flags & SendMethodBits);
        if (method < 0)
            m_numbers.listed(text, column, SendMethodNames.at(bits));
        // Bit 7 stays, bit 6 is cleared.
        row.flags = quint8((row.flags & SendPeriodicallyBit) | bits);
        break;
    }
    case ChangeValue:
        // Skipped for commands, whose pulse lengths occupy the same field.
        if (!isCommandType(m_lastObjectType)) {
            const float value = m_numbers.real(text, column);
            // Copies the bit pattern, as the field is an integer: 1.0 is stored as 0x3F800000,
            // where an assignment would store 1.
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
        // The short pulse takes the low 16 bits and leaves the long pulse in the high half
        // untouched.
        if (isCommandType(m_lastObjectType))
            row.change_value = (row.change_value & 0xFFFF0000u) | m_numbers.number<quint16>(text, column);
        break;
    case LongPulse:
        // The long pulse takes the high 16 bits: short 100 and long 200 give 0x00C80064 in either
        // order. The value is widened to quint32 first, since shifting a large quint16 as an int
        // would overflow.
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
