/*
 * Turns workbook cells into field values and records the cells stored otherwise than written. A
 * cell first becomes text, then a typed reader of NumberCells converts it and adds a note when
 * something else is stored. setRow must come before the readers, because notes take their document
 * and row from it. An address that breaks its rule goes to a separate refusal list instead. At the
 * end report turns the notes into lines, empties the object and shows the lines through sayList. A
 * label index built from the project tree resolves line labels to block numbers.
 */
#include "databasepanels/workbookcells.h"

#include "records/latin1text.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "records/fieldrule.h"
#include "records/floattext.h"
#include "records/ipv4address.h"
#include "records/wholenumbertext.h"
#include "userprompt/userprompt.h"
#include "xlsx/cellreference.h"
#include "xlsx/document.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace WorkbookCells {

QString text(const QVariant &cell)
{
    if (cell.type() == QVariant::Double) {
        const double value = cell.toDouble();
        // The 1e15 bound keeps the cast within qint64: 5.0 reads "5", while 1e15 itself goes on to
        // the general format and reads "1e+15".
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
            return QString::number(qint64(value));
        // Fifteen digits hide binary noise: 0.1 + 0.2 reads "0.3", not "0.30000000000000004".
        return QString::number(value, 'g', 15);
    }
    if (cell.type() == QVariant::Bool)
        return cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return cell.toString();
}

QString text(const QXlsx::Document &document, int row, int column)
{
    return text(document.read(row, column));
}

QString columnName(int column)
{
    // Row 1 adds exactly one digit to the reference, so dropping one character leaves the letters:
    // "AA1" gives "AA".
    return QString::fromLatin1(QXlsx::CellReference::toByteArray(1, column)).chopped(1);
}

void NumberCells::setRow(const QXlsx::Document *document, int row)
{
    m_document = document;
    m_row = row;
    // dropRow erases from this mark, so it has to be set before the row's first cell is read.
    m_rowNotes = m_notes.size();
}

void NumberCells::note(const QString &text, int column, const QString &storedAs)
{
    QString sheet;
    QString heading;
    if (m_document) {
        sheet = m_document->currentSheetName();
        heading = WorkbookCells::text(*m_document, 1, column).simplified();
    }
    m_notes.append({sheet, m_row, column, heading, text, storedAs});
}

void NumberCells::listed(const QString &text, int column, const QString &storedAs)
{
    note(text, column, storedAs);
}

qint64 NumberCells::integer(const QString &text, int column, Range range)
{
    // Read as every whole-number field reads its text.
    qint64 value = 0;
    if (readWholeNumber(text, &value) && range.holds(value))
        return value;
    note(text, column);
    return 0;
}

QString NumberCells::latin1(const QString &text, int column, int bytes)
{
    if (fitsLatin1Field(text, bytes))
        return text;
    // The text is cut as bytes and decoded again, so the caller gets what fits the record:
    // "ABCDEF" with 4 bytes returns "ABCD".
    const QString stored = QString::fromLatin1(latin1Text(text).left(bytes));
    note(text, column, stored);
    return stored;
}

float NumberCells::real(const QString &text, int column)
{
    // Read as every real field reads its text.
    float value = 0;
    if (!readRealNumber(text, &value)) {
        note(text, column);
        return 0;
    }
    // A whole number a float cannot hold (beyond 2^24) is stored as its nearest float.
    qint64 integer = 0;
    const bool whole = readWholeNumber(text, &integer);
    // The size test runs first because casting a float beyond the qint64 range is undefined.
    // 16777217 becomes 16777216 as a float, so the two differ and the cell is noted; 0.1 is not
    // whole and passes without a note.
    if (whole && (std::fabs(double(value)) >= 0x1p62 || qint64(value) != integer))
        note(text, column, floatText(value));
    return value;
}

int NumberCells::word(const QString &text, int column, const QStringList &words)
{
    // Words win over positions. With the list Off, On, the text "on" gives 1 and "1" gives 1
    // through integer(), while "2" is out of range, is noted and gives 0.
    const QString trimmed = text.trimmed();
    for (int i = 0; i < words.size(); ++i)
        if (trimmed.compare(words.at(i), Qt::CaseInsensitive) == 0)
            return i;
    return int(integer(text, column, {0, words.size() - 1}));
}

QString NumberCells::address(const QString &text, int column, bool required)
{
    quint32 value = 0;
    // Both branches leave the rule empty when the text is accepted; otherwise it holds the reason
    // that ends the refusal line.
    const QString rule = required ? FieldRule::ipv4(text)
                                  : (Ipv4Address::fieldValue(text, &value) ? QString() : Ipv4Address::fieldRule());
    if (rule.isEmpty())
        return Ipv4Address::fieldText(text);
    QString sheet;
    QString heading;
    if (m_document) {
        sheet = m_document->currentSheetName();
        heading = WorkbookCells::text(*m_document, 1, column).simplified();
    }
    // The last three texts go in with one arg() call, so a "%4" typed into a heading or cell is
    // not taken as a placeholder.
    m_refusals << QCoreApplication::translate("WorkbookCells", "%1 row %2, %3 \"%4\": %5")
                      .arg(sheet)
                      .arg(m_row)
                      .arg(heading.isEmpty() ? columnName(column) : heading, text, rule);
    return text;
}

void NumberCells::dropRow()
{
    // Works only until the next setRow moves the mark. Refusals of the row are kept.
    m_notes.erase(m_notes.begin() + m_rowNotes, m_notes.end());
}

void NumberCells::keepRows(const QSet<int> &rows)
{
    // Notes match by row number alone, not by sheet.
    m_notes.erase(std::remove_if(m_notes.begin(), m_notes.end(),
                                 [&rows](const Note &note) { return !rows.contains(note.row); }),
                  m_notes.end());
    // The list may now be shorter than the old mark, which dropRow would otherwise use past the
    // end.
    m_rowNotes = m_notes.size();
}

namespace {

QString shortened(const QString &text)
{
    constexpr int Longest = 40;
    return text.size() > Longest ? text.left(Longest - 1) + QChar(0x2026) : text;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("NumberCells", text);
}

} // namespace

QString NumberCells::line(const Note &note)
{
    QString column = columnName(note.column);
    if (!note.heading.isEmpty())
        column += QStringLiteral(" (%1)").arg(shortened(note.heading));
    const QString cell = translated("Sheet \"%1\", row %2, column %3: \"%4\"")
                             .arg(note.sheet, QString::number(note.row), column, shortened(note.text));
    return translated("%1, stored as \"%2\"").arg(cell, note.storedAs);
}

void NumberCells::clear()
{
    m_notes.clear();
    m_refusals.clear();
    m_document = nullptr;
    m_row = 0;
    m_rowNotes = 0;
}

void NumberCells::report(QWidget *parent, LumaflwProjectCore *project)
{
    if (m_notes.isEmpty())
        return;
    const int count = m_notes.size();
    const QString head = count == 1 ? translated("One cell of the workbook holds no value its column takes; it was "
                                                 "stored otherwise:")
                                    : translated("%1 cells of the workbook hold no value their columns take; they "
                                                 "were stored otherwise:")
                                          .arg(count);
    QStringList lines;
    for (const Note &note : qAsConst(m_notes))
        lines.append(line(note));
    clear();
    sayList(QStringLiteral("Halvorix"), head, lines, parent, project);
}

void sayList(const QString &title, const QString &head, const QStringList &lines, QWidget *parent,
             LumaflwProjectCore *project)
{
    constexpr int Listed = 20;
    if (project) {
        // Escaping shows a "<" from a cell as typed instead of as markup.
        emit project->outputLine(LumaflwProjectCore::coloured(QStringLiteral("#CC3300"), head.toHtmlEscaped()));
        for (const QString &text : lines)
            emit project->outputLine(LumaflwProjectCore::coloured(QStringLiteral("#CC3300"), text.toHtmlEscaped()));
    }
    // 23 lines show 20 and then "... and 3 more".
    QStringList shown = lines.mid(0, Listed);
    if (lines.size() > Listed)
        shown.append(project ? translated("... and %1 more; the Output pane lists every one.").arg(lines.size() - Listed)
                             : translated("... and %1 more.").arg(lines.size() - Listed));
    QMessageBox box(QMessageBox::Warning, title, head + QLatin1Char('\n') + shown.join(QLatin1Char('\n')),
                    QMessageBox::Ok, parent);
    UserPrompt::exec(box);
}

void openTemplateCopy(const QString &templatePath)
{
    const QString copy = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QFileInfo(templatePath).fileName());
    // QFile::copy does not overwrite, so an earlier copy must go first; if it cannot be removed,
    // the copy fails and nothing opens.
    QFile::remove(copy);
    if (QFile::copy(templatePath, copy)) {
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
    }
}

} // namespace WorkbookCells

LineLabelIndex::LineLabelIndex(const ProjectDataTree *tree)
{
    if (!tree)
        return;
    // The same order as the tree's lookup: diagrams as the tree holds them, blocks in list order.
    for (const ProjectData *diagram : *tree->getData()) {
        if (!diagram)
            continue;
        // insert() would replace an earlier entry, so the check keeps the first block of a
        // repeated label.
        for (const BlockLoadData_t *block : diagram->blocks)
            if (!m_blocks.contains(block->lineDescription))
                m_blocks.insert(block->lineDescription, quint16(block->blockNo()));
    }
}

bool LineLabelIndex::find(const QString &label, quint16 *blockNo) const
{
    // "Pump 1 :: Hall" is looked up as "Pump 1"; a label without the separator is looked up whole.
    const int cut = label.indexOf(QLatin1String(" :: "));
    const QString key = cut >= 0 ? label.left(cut) : label;
    const auto it = m_blocks.constFind(key);
    *blockNo = it == m_blocks.constEnd() ? WorkbookCells::NoBlock : it.value();
    return it != m_blocks.constEnd();
}
