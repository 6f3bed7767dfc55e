#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace QXlsx {
class Document;
}
class ProjectDataTree;

// Reading workbook cells as the importers do: every cell through its text, numbers
// as decimal text (5 reads "5"; 5.5 is no integer).
namespace WorkbookCells {

QString text(const QVariant &cell);
QString text(const QXlsx::Document &document, int row, int column);

qint32 toInt(const QString &text);          // 0 when it is none
quint16 toUInt16(const QString &text);      // 0 when it is none or out of range
quint8 toByte(const QString &text);         // as 16-bit, low 8 bits kept
quint32 toUInt32(const QString &text);
qint16 toInt16(const QString &text);
float toReal(const QString &text);

constexpr quint16 NoBlock = 65535;

// Opens a writable copy of a template this program carries (a resource path) with
// the desktop's spreadsheet program.
void openTemplateCopy(const QString &templatePath);

} // namespace WorkbookCells

// Line label to block number, the first block of any diagram as the tree's lookup
// finds it; built once per import.
class LineLabelIndex
{
public:
    explicit LineLabelIndex(const ProjectDataTree *tree);
    // The block of a label (cut before " :: "); NoBlock when none carries it.
    bool find(const QString &label, quint16 *blockNo) const;

private:
    QHash<QString, quint16> m_blocks;
};
