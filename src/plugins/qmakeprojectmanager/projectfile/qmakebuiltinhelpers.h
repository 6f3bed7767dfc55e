#pragma once

#include "provalue.h"
#include "provaluelist.h"

#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The parts of the built-in replace and test functions that need no evaluator:
// number and text formatting, index ranges, quoting, pattern tests, paths,
// and dependency ordering. Regular expressions and
// wildcards follow QRegExp rules, as project files expect.
namespace QMakeBuiltinHelpers {

// A decimal integer: an optional leading minus and digits, nothing else.
bool readInt(const QString &text, int *value);
int readIntOrZero(const QString &text);

// "true" in any case, or a decimal integer other than 0.
bool isTrueValue(const QString &text);

// Each further argument fills the lowest-numbered %n marker left in the text. A
// step that could make a text longer than maxLength is not taken: the result is
// then null and *length the length that step could reach; otherwise *length is
// the result's length.
QString sprintfText(const QString &format, const QStringList &arguments, int maxLength, qint64 *length);

// format_number: options are the words of the second argument. On failure the
// result is false and errorText holds the evaluation error.
// The widest field format_number() pads to.
constexpr int MaxFormatWidth = 1000;
bool formatNumber(const QString &number, const QStringList &options, QString *result, QString *errorText);

// member: the indexes (into a list of count values) that the start and end
// arguments select, in order. arguments are those after the variable name
// (zero to two). False with errorText for an argument that does not read; an
// empty list without error for indexes outside the list.
bool memberIndexes(const QStringList &arguments, int count, QVector<int> *indexes, QString *errorText);

// escape_expand: \n, \t and \r become their characters; "\\" stays as it is.
QString escapeExpand(const QString &text);

// The text that reads back as this single value in a project file.
QString quoteForProjectFile(const QString &value);

// Lower case with the first character in title case.
QString titleCase(const QString &text);

// Every regular-expression special character escaped by a backslash.
QString regExpEscape(const QString &text);

// basename and dirname cut at "/" or "\".
QString baseName(const QString &path);
QString dirName(const QString &path);
// section: QString::section with default flags, finding only the separators up
// to the last section wanted (all of them only for an index counted from the end).
QString sectionOf(const QString &text, const QString &separator, int start, int end);
// split: the parts of text between the occurrences of separator, as
// QString::split keeps them (empty parts too; an empty separator stands before
// and after every character), found in time linear in both lengths. part gets
// each part's start and length in order; false from it ends the walk (false).
bool splitText(const QString &text, const QString &separator, const std::function<bool(int, int)> &part);

// parseJson: a JSON text with each of its arrays longer than pieceSize taken out
// and cut into arrays of its elements in order ("[e1,e2]", "[e3]"), each about
// pieceSize bytes (fewer for many short elements). In the text left and in the elements, an array taken out stands
// as a string: marker followed by its number (more U+0000 than any string of the
// text holds). Parsed one by one, the texts give the values the whole gives, and
// fail where it fails.
struct JsonCut {
    // The text left; empty when the whole text is an array taken out (the last).
    QByteArray rest;
    QVector<QVector<QByteArray>> arrays;
    QString marker;
};
// Whole when no array is longer than pieceSize, or the text is not one the cut can
// take apart (an empty element, unclosed or crossed brackets or strings, a long
// array where no value goes, text after the value, nesting deeper than JSON
// parsing allows): it is parsed whole. mustStop is asked as the scan goes, with
// the bytes gone through in questions; true from it ends the scan (Stopped).
enum class JsonCutResult { Whole, Cut, Stopped };
JsonCutResult cutJsonArrays(const QByteArray &json, int pieceSize, JsonCut *cut,
                            const std::function<bool(qint64)> &mustStop);
// The number of the array a marker string stands for, or -1.
int jsonCutArray(const JsonCut &cut, const QString &text);

// The work of look-ups and comparisons, in units of about a nanosecond: a value
// looked at or a character compared is one unit.
// A character matched against a regular expression or wildcard, or gone through
// by a function that may match one.
constexpr qint64 PatternCharacterWork = 10;
// A value looked up in a hashed set, or moved within a list.
constexpr qint64 HashedValueWork = 20;
// A value put into a hashed set that builds a node for it.
constexpr qint64 IndexedValueWork = 150;
// Each value hashed and looked up once in a hashed set (unique).
qint64 hashedValuesWork(const ProValueList &values);
// Each value hashed and put into a hashed set (an index built).
qint64 indexedValuesWork(const ProValueList &values);

// Whether q is matched as a regular expression: whether it holds a character
// QRegExp::escape() would escape, other than dots. A dot, common in file names,
// matches any one character: q with dots only is compared directly.
bool needsRegExp(const QString &q);

// Whether q, as a regular expression, matches the whole value: 1 yes, 0 no,
// -1 the evaluation ended meanwhile.
using WholeMatch = std::function<int(const ProValue &)>;

// contains/infile: q is also a whole-value pattern (matched by pattern) when it
// holds special characters. With alternatives, only the last value that is one
// of them counts. False once pattern said -1.
bool valueListContains(const ProValueList &values, const QString &q, const WholeMatch &pattern);
bool valueListContains(const ProValueList &values, const QString &q, const QString &alternatives,
                       const WholeMatch &pattern);
// The work valueListContains may do besides the pattern's own: every value
// looked at, and each character of q compared with a value as long as q.
qint64 valueListContainsWork(const ProValueList &values, const QString &q);

// CONFIG(a, alternatives): the last value of config that is one of the
// "|"-separated alternatives decides whether a is active.
bool lastAlternativeIs(const ProValueList &config, const QString &name, const QString &alternatives);

// greaterThan/lessThan: numbers when both texts read as decimal integers,
// otherwise the UTF-16 order. Negative, zero or positive like a comparison.
int compareNumbersOrText(const QString &left, const QString &right);

// count: n against m by operator. False when the operator is unknown.
bool countMatches(int n, int m, const QString &op, bool *result);

QString absolutePath(const QString &path, const QString &baseDirectory);
QString relativePath(const QString &path, const QString &baseDirectory);
QString cleanPath(const QString &path);

// exists: an existing path, or a wildcard in the last component that lists a match.
// countEntry is called for each folder entry looked at; when it says false the
// walk ends there (and nothing was found).
bool pathOrWildcardExists(const QString &path, const std::function<bool()> &countEntry);
// Whether the last part of the path is a wildcard ("*" or "?" in it).
bool hasWildcardName(const QString &path);

// files: names (written like the pattern) of the entries that match the wildcard
// in the last component, breadth first through subdirectories when recursive;
// each folder is walked once, whatever links lead to it again. countEntry is
// called for each entry listed (and, when recursive, again as it is looked at for
// a folder); when it says false the walk ends there. folders gets each folder listed.
QStringList matchingFiles(const QString &pattern, const QString &innermostDirectory, bool recursive,
                          const std::function<bool()> &countEntry, QStringList *folders = nullptr);

// sort_depends/resolve_depends: orders items so that every value comes before
// the ones it depends on. lookup returns the values of a variable name. mustStop
// is asked for each look-up and each value taken, with the values it touched;
// true from it ends the walk (empty result).
ProValueList sortDependencies(const ProValueList &items, const QString &prefix, const QStringList &suffixes,
                              bool resolve, const std::function<ProValueList(const QString &)> &lookup,
                              const std::function<bool(qint64)> &mustStop);

// The lines of a text as QTextStream::readLine() gives them: each ends at a line
// feed, which goes with the carriage return before it; a carriage return that
// ends the text goes too, and nothing follows a last line feed. line gets each
// line's start and length in order; false from it ends the walk (false). mustStop
// is asked as the scan goes, with the characters gone through in questions; true
// from it ends the walk (false).
bool forEachLine(const QString &text, const std::function<bool(int, int)> &line,
                 const std::function<bool(qint64)> &mustStop);

// The words of cat and system output: trimmed lines split into words, with a "\n"
// value after each line unless single-line. valueMade is asked after each line's
// words; false from it ends the walk, as an evaluation that ended does (as
// mustStop does, asked as in forEachLine).
using WordSplitter = std::function<ProValueList(const QString &)>;
ProValueList linesToValues(const QString &text, bool singleLine, const WordSplitter &split,
                           const std::function<bool()> &valueMade, const std::function<bool(qint64)> &mustStop);

} // namespace QMakeBuiltinHelpers
