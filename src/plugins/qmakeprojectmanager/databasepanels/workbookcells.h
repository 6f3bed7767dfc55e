#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace QXlsx {
class Document;
}
class ProjectDataTree;
class QWidget;

// Reading workbook cells as the importers do: every cell through its text, numbers
// as decimal text (5 reads "5"; 5.5 is no integer).
namespace WorkbookCells {

QString text(const QVariant &cell);
QString text(const QXlsx::Document &document, int row, int column);

constexpr quint16 NoBlock = 65535;

// The number cells of one import, each read by the rule of its column: 0 when its
// text is no such number. A cell so taken as 0 that was not empty is noted with its
// place, and `report` says all of them in one message at the end of the import.
class NumberCells
{
public:
    // The sheet row the next cells come from (the document's current sheet).
    void setRow(const QXlsx::Document *document, int row);
    qint32 toInt(const QString &text, int column);
    quint16 toUInt16(const QString &text, int column);   // also 0 when out of range
    quint8 toByte(const QString &text, int column);      // as 16-bit, low 8 bits kept
    quint32 toUInt32(const QString &text, int column);
    qint16 toInt16(const QString &text, int column);
    float toReal(const QString &text, int column);

    // Forgets the notes of the current row: a row the import does not keep.
    void dropRow();
    void clear();
    // One warning box listing the noted cells (the first ones of many); nothing when
    // none was noted. Forgets them.
    void report(QWidget *parent);

private:
    struct Note
    {
        QString sheet;
        int row;
        int column;
        QString heading;
        QString text;
    };
    // The line of a noted cell: sheet, row, column (with its heading) and the text.
    static QString line(const Note &note);
    // Notes a cell taken as 0, unless it was empty.
    void note(const QString &text, int column);
    // The text parsed as a decimal number, or 0 (noted) when it is none.
    template <typename Number, typename Parsed>
    Number number(const QString &text, int column, Parsed (QString::*parse)(bool *, int) const);

    // The message lists this many cells and counts the others.
    static constexpr int Listed = 20;
    const QXlsx::Document *m_document = nullptr;
    int m_row = 0;
    QList<Note> m_notes;   // the first ones
    int m_more = 0;        // those after them
    // What was noted before the current row.
    int m_rowNotes = 0;
    int m_rowMore = 0;
};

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
