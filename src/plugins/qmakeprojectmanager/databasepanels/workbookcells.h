#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "database/fieldrange.h"

namespace QXlsx {
class Document;
}
class LumaflwProjectCore;
class ProjectDataTree;
class QWidget;

// Reading workbook cells as the importers do: every cell through its text, numbers
// as decimal text (5 reads "5"; 5.5 is no integer).
namespace WorkbookCells {

QString text(const QVariant &cell);
QString text(const QXlsx::Document &document, int row, int column);
// A column's letters: 1 is A, 27 is AA.
QString columnName(int column);

constexpr quint16 NoBlock = 65535;

// The values a number column takes: its field's range (database/fieldrange.h).
using Range = FieldRange;
constexpr Range Flag = FlagRange;

// The number cells of one import, each read by the range of its column as every field
// reads its text (readWholeNumber, readRealNumber): 0 when it is no such number. A cell
// so taken as 0, an empty one too, is noted with its place, as is any other cell
// stored otherwise than written (a word of no list, a line label of no block), and
// `report` says all of them at the end of the import.
class NumberCells
{
public:
    // The sheet row the next cells come from (the document's current sheet).
    void setRow(const QXlsx::Document *document, int row);
    // A number cell of a field: the field's whole width, or the range of its codes.
    template <typename Field>
    Field number(const QString &text, int column, Range range = Range::of<Field>())
    {
        Q_ASSERT(range.fits<Field>());
        return Field(integer(text, column, range));
    }
    // A finite number a 32-bit float holds.
    float real(const QString &text, int column);
    // A text its record holds in `bytes` bytes, one a character: a longer one, or one
    // with a character beyond Latin-1, is stored as the record would write it.
    QString latin1(const QString &text, int column, int bytes);
    // The position of the word in the list (case and surrounding blanks aside), or a
    // number of one of the positions.
    int word(const QString &text, int column, const QStringList &words);
    // Notes a cell of the current row stored as `storedAs` instead of its text.
    void listed(const QString &text, int column, const QString &storedAs);
    // A dotted IPv4 address written plainly; one that is none (or an empty one where
    // the field must name an address) is refused, and the import with it.
    QString address(const QString &text, int column, bool required);
    // The cells refused, each said with its sheet, row and heading; the import stores
    // nothing while there is one.
    const QStringList &refusals() const { return m_refusals; }

    // Forgets the notes of the current row: a row the import does not keep.
    void dropRow();
    // Forgets the notes of every sheet row but these: the rows the table took.
    void keepRows(const QSet<int> &rows);
    void clear();
    // Says the noted cells: every one in the project's Output pane, the first ones of
    // many in one warning box; nothing when none was noted. Forgets them.
    void report(QWidget *parent, LumaflwProjectCore *project);

private:
    QStringList m_refusals;
    struct Note
    {
        QString sheet;
        int row;
        int column;
        QString heading;
        QString text;
        QString storedAs;
    };
    // The line of a noted cell: sheet, row, column (with its heading), the text and
    // what was stored.
    static QString line(const Note &note);
    // Notes a cell taken as 0.
    void note(const QString &text, int column, const QString &storedAs = QStringLiteral("0"));
    // The text as a decimal number in the range, or 0 (noted).
    qint64 integer(const QString &text, int column, Range range);

    const QXlsx::Document *m_document = nullptr;
    int m_row = 0;
    QList<Note> m_notes;
    // Where the current row's notes begin.
    int m_rowNotes = 0;
};

// Says what an import stored otherwise or left out: the heading and every line in the
// project's Output pane, the heading and the first lines of many in one warning box.
void sayList(const QString &title, const QString &head, const QStringList &lines, QWidget *parent,
             LumaflwProjectCore *project);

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
