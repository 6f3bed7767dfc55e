#include "databasepanels/workbookcells.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "model/blockloaddata.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "userprompt/userprompt.h"
#include "xlsx/cellreference.h"
#include "xlsx/document.h"

#include <cmath>

namespace WorkbookCells {

QString text(const QVariant &cell)
{
    if (cell.type() == QVariant::Double) {
        const double value = cell.toDouble();
        if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
            return QString::number(qint64(value));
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

void NumberCells::setRow(const QXlsx::Document *document, int row)
{
    m_document = document;
    m_row = row;
    m_rowNotes = m_notes.size();
    m_rowMore = m_more;
}

void NumberCells::note(const QString &text, int column)
{
    if (text.trimmed().isEmpty())
        return;
    if (m_notes.size() == Listed) {
        ++m_more;
        return;
    }
    QString sheet;
    QString heading;
    if (m_document) {
        sheet = m_document->currentSheetName();
        heading = WorkbookCells::text(*m_document, 1, column).simplified();
    }
    m_notes.append({sheet, m_row, column, heading, text});
}

template <typename Number, typename Parsed>
Number NumberCells::number(const QString &text, int column, Parsed (QString::*parse)(bool *, int) const)
{
    bool ok = false;
    const Parsed value = (text.*parse)(&ok, 10);
    if (ok)
        return Number(value);
    note(text, column);
    return Number(0);
}

qint32 NumberCells::toInt(const QString &text, int column)
{
    return number<qint32>(text, column, &QString::toInt);
}

quint16 NumberCells::toUInt16(const QString &text, int column)
{
    return number<quint16>(text, column, &QString::toUShort);
}

quint8 NumberCells::toByte(const QString &text, int column)
{
    return quint8(toUInt16(text, column) & 0xFF);
}

quint32 NumberCells::toUInt32(const QString &text, int column)
{
    return number<quint32>(text, column, &QString::toUInt);
}

qint16 NumberCells::toInt16(const QString &text, int column)
{
    return number<qint16>(text, column, &QString::toShort);
}

float NumberCells::toReal(const QString &text, int column)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        return float(value);
    note(text, column);
    return 0;
}

void NumberCells::dropRow()
{
    m_notes.erase(m_notes.begin() + m_rowNotes, m_notes.end());
    m_more = m_rowMore;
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
    QString column = QString::fromLatin1(QXlsx::CellReference::toByteArray(1, note.column)).chopped(1);
    if (!note.heading.isEmpty())
        column += QStringLiteral(" (%1)").arg(shortened(note.heading));
    return translated("Sheet \"%1\", row %2, column %3: \"%4\"")
        .arg(note.sheet, QString::number(note.row), column, shortened(note.text));
}

void NumberCells::clear()
{
    m_notes.clear();
    m_more = 0;
    m_document = nullptr;
    m_row = 0;
    m_rowNotes = 0;
    m_rowMore = 0;
}

void NumberCells::report(QWidget *parent)
{
    if (m_notes.isEmpty())
        return;
    const int count = m_notes.size() + m_more;
    QStringList lines;
    for (const Note &note : qAsConst(m_notes))
        lines.append(line(note));
    if (m_more > 0)
        lines.append(translated("... and %1 more.").arg(m_more));
    const QString head = count == 1
                             ? translated("One cell of the workbook holds no number its column takes; it was read as 0:")
                             : translated("%1 cells of the workbook hold no number their columns take; they were read "
                                          "as 0:")
                                   .arg(count);
    clear();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Halvorix"), head + QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
                    QMessageBox::Ok, parent);
    UserPrompt::exec(box);
}

void openTemplateCopy(const QString &templatePath)
{
    const QString copy = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QFileInfo(templatePath).fileName());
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
        for (const BlockLoadData_t *block : diagram->blocks)
            if (!m_blocks.contains(block->lineDescription))
                m_blocks.insert(block->lineDescription, quint16(block->blockNo()));
    }
}

bool LineLabelIndex::find(const QString &label, quint16 *blockNo) const
{
    const int cut = label.indexOf(QLatin1String(" :: "));
    const QString key = cut >= 0 ? label.left(cut) : label;
    const auto it = m_blocks.constFind(key);
    *blockNo = it == m_blocks.constEnd() ? WorkbookCells::NoBlock : it.value();
    return it != m_blocks.constEnd();
}
