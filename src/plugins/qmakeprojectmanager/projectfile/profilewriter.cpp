/*
 * Edits the text of a qmake project in place, adding, replacing or removing values of variables.
 * The tokens of the parsed ProFile only serve to find the line of an assignment; the changes
 * themselves are made by scanning the caller's list of lines. The profile must therefore come from
 * exactly these lines, and it no longer fits them after an edit, which can shift lines or put
 * several into one list entry. The skip helpers step through the tokens, locateVarValues and
 * findVariables turn them into line numbers, and the file functions convert paths and delegate to
 * the value functions.
 */
#include "profilewriter.h"

#include "profile.h"
#include "protoken.h"
#include "qmakeparser.h"

#include <QDir>
#include <QRegularExpression>

namespace ProFileWriter {

namespace {

const QLatin1String kIndent("    ");
const QLatin1String kContinuation(" \\\n    ");

uint blockLength(const ushort *&tokPtr)
{
    // The length takes two tokens, low half first: 0x0002 followed by 0x0001 gives 0x10002, or
    // 65538.
    uint len = *tokPtr++;
    len |= uint(*tokPtr++) << 16;
    return len;
}

void skipStr(const ushort *&tokPtr)
{
    const uint len = *tokPtr++;
    tokPtr += len;
}

void skipHashStr(const ushort *&tokPtr)
{
    // Two tokens of hash come before the length.
    tokPtr += 2;
    const uint len = *tokPtr++;
    tokPtr += len;
}

void skipBlock(const ushort *&tokPtr)
{
    // Line markers inside the block are passed over unseen, so the caller's line number stays as
    // it was until the next LineNumber token after the block.
    const uint len = blockLength(tokPtr);
    tokPtr += len;
}

// Iterative, so that calls nested in calls cannot exhaust the stack.
void skipExpression(const ushort *&pTokPtr, int &lineNo)
{
    const ushort *tokPtr = pTokPtr;
    int openCalls = 0;   // argument lists of FuncRef tokens not yet ended
    for (;;) {
        const ushort tok = *tokPtr++;
        switch (tok) {
        case LineNumber:
            lineNo = *tokPtr++;
            break;
        case ValueEnd:
        case ArgsEnd:
            // An end marker closes an open call first and ends the expression only when none is
            // open. For a value f(g(x)), openCalls rises to 2, two ArgsEnd tokens bring it back to
            // 0, and the ValueEnd after them returns.
            if (openCalls) {
                --openCalls;
                break;
            }
            pTokPtr = tokPtr;
            return;
        case ArgNext:
            break;
        default:
            switch (tok & KindMask) {
            case Word:
            case EnvRef:
                skipStr(tokPtr);
                break;
            case HashedWord:
            case VarRef:
            case PropertyRef:
                skipHashStr(tokPtr);
                break;
            case FuncRef:
                skipHashStr(tokPtr);
                ++openCalls;
                break;
            default:
                // A token that cannot belong to an expression is left unread, so that the caller's
                // loop sees it as a statement token.
                pTokPtr = tokPtr - 1;
                return;
            }
        }
    }
}

// Skips one statement token; returns the start of an expression it skipped.
const ushort *skipToken(ushort tok, const ushort *&tokPtr, int &lineNo)
{
    switch (tok) {
    case LineNumber:
        lineNo = *tokPtr++;
        break;
    case AssignSet:
    case AssignAppend:
    case AssignAppendUnique:
    case AssignRemove:
    case AssignReplace:
        // One extra token stands between the assignment token and its value expression.
        tokPtr++;
        skipExpression(tokPtr, lineNo);
        break;
    case TestCall:
        skipExpression(tokPtr, lineNo);
        break;
    case ForLoop:
        skipHashStr(tokPtr);
        skipBlock(tokPtr);
        skipBlock(tokPtr);
        break;
    case Branch:
        skipBlock(tokPtr);
        skipBlock(tokPtr);
        break;
    case DefineTest:
    case DefineReplace:
        skipHashStr(tokPtr);
        skipBlock(tokPtr);
        break;
    case Condition:
    case Return:
    case Break:
    case Next:
    case Not:
    case And:
    case Or:
        break;
    default: {
        // The token already read is part of the expression, so step back onto it. The returned
        // start lets the callers test later whether the expression names their variable.
        const ushort *start = --tokPtr;
        skipExpression(tokPtr, lineNo);
        return tokPtr == start ? nullptr : start;
    }
    }
    return nullptr;
}

// The expression [tokPtr, tokEnd) is exactly one literal word.
bool literalWord(const ushort *tokPtr, const ushort *tokEnd, QString &out)
{
    if (!tokPtr)
        return false;
    int count = 0;
    while (tokPtr < tokEnd) {
        const ushort tok = *tokPtr++;
        switch (tok & KindMask) {
        case LineNumber:
            tokPtr++;
            break;
        case HashedWord:
            tokPtr += 2;
            // After its hash a HashedWord has the same layout as a Word.
            Q_FALLTHROUGH();
        case Word: {
            const uint len = *tokPtr++;
            out = QString(reinterpret_cast<const QChar *>(tokPtr), int(len));
            tokPtr += len;
            ++count;
            break;
        }
        default:
            return false;
        }
    }
    // A name put together from several words is not literal. Since out may have been written even
    // when the result is false, callers look at it only after a true result.
    return count == 1;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Lines of a CRLF file end in "\r". The edits look at each line without it, so
// that a backslash before the "\r" still continues the statement, and never
// change the ending of a line they do not rewrite.
bool hasCr(const QString &line)
{
    return line.endsWith(QLatin1Char('\r'));
}

int contentLength(const QString &line)
{
    return hasCr(line) ? line.size() - 1 : line.size();
}

// New lines take the ending of the line before them (of the first line at the top).
bool crlfAt(const QStringList &lines, int index)
{
    if (lines.isEmpty())
        return false;
    return hasCr(lines.at(qBound(0, index - 1, lines.size() - 1)));
}

// Text with embedded line feeds, made into the lines of a CRLF file when needed.
QString withEndings(QString text, bool crlf)
{
    if (crlf) {
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        // List entries carry no closing line feed, so the end gets a "\r" alone. Text of several
        // lines stays one entry: "a\nb" becomes "a\r\nb\r".
        text += QLatin1Char('\r');
    }
    return text;
}

// Finds the first assignment to var at the top level or, with a pattern, directly inside the first
// block of a matching top-level scope; deeper blocks are skipped whole. On false, scopeStart may
// still hold the last matching scope, and the caller then adds the variable there.
bool locateVarValues(const ushort *tokPtr, const ushort *tokEnd, const QVector<ushort> &pattern,
                     bool inScope, const QString &var, int &lineNo, int *scopeStart, int *bestLine)
{
    QString tmp;
    const ushort *lastXpr = nullptr;
    // A scope may match only where a condition begins. After Not, And or Or the pattern could be
    // just the tail of a longer condition.
    bool fresh = true;
    while (tokPtr < tokEnd) {
        const ushort tok = *tokPtr++;
        if (!tok)
            break;   // end of this block
        if (inScope && (tok == AssignSet || tok == AssignAppend || tok == AssignAppendUnique)) {
            // The tokens from lastXpr up to the assignment are its left side. Token lines count
            // from 1, while bestLine is a list index, hence the subtraction.
            if (literalWord(lastXpr, tokPtr - 1, tmp) && tmp == var) {
                *bestLine = lineNo - 1;
                return true;
            }
            ++tokPtr;
            skipExpression(tokPtr, lineNo);
            fresh = true;
            lastXpr = nullptr;
            continue;
        }
        if (!inScope && fresh && !pattern.isEmpty()) {
            const ushort *here = tokPtr - 1;
            const int n = pattern.size();
            // More than n tokens must remain, because here[n] is read to check that a Branch
            // directly follows the pattern.
            if (tokEnd - here > n
                && std::equal(pattern.constBegin(), pattern.constEnd(), here)
                && here[n] == Branch) {
                *scopeStart = lineNo - 1;
                const ushort *block = here + n + 1;
                const uint len = blockLength(block);
                if (len) {
                    // The block is searched with its own line counter, since the outer loop still
                    // has to skip the whole Branch from this point when nothing is found.
                    int innerLine = lineNo;
                    if (locateVarValues(block, block + len, pattern, true, var, innerLine, scopeStart, bestLine))
                        return true;
                }
            }
        }
        const ushort *expr = skipToken(tok, tokPtr, lineNo);
        if (tok != LineNumber) {
            if (expr) {
                if (fresh)
                    lastXpr = expr;
            } else if (tok == Not || tok == And || tok == Or) {
                fresh = false;
            } else {
                fresh = true;
            }
        }
    }
    return false;
}

// Scopes nested deeper than this are not searched (their assignments count as
// not found) rather than exhausting the stack.
const int MaxScopeNesting = 2000;

// Collects the 1-based lines of assignments to vars, looking into both blocks of a Branch. Bodies
// of loops and function definitions are skipped, and AssignRemove and AssignReplace are not
// reported. The result follows the order of the text, which proFileRemoveVarValues relies on when
// it corrects for deleted lines.
void findVariables(const ushort *tokPtr, const QStringList &vars, QList<int> *found, int &lineNo, int nesting = 0)
{
    const ushort *lastXpr = nullptr;
    QString tmp;
    while (const ushort tok = *tokPtr++) {
        if (tok == Branch) {
            uint len = blockLength(tokPtr);
            if (len) {
                // The recursion advances its own copy of tokPtr but shares lineNo, so the block is
                // skipped here whether or not it was searched.
                if (nesting < MaxScopeNesting)
                    findVariables(tokPtr, vars, found, lineNo, nesting + 1);
                tokPtr += len;
            }
            len = blockLength(tokPtr);
            if (len) {
                if (nesting < MaxScopeNesting)
                    findVariables(tokPtr, vars, found, lineNo, nesting + 1);
                tokPtr += len;
            }
            lastXpr = nullptr;
        } else if (tok == AssignSet || tok == AssignAppend || tok == AssignAppendUnique) {
            if (literalWord(lastXpr, tokPtr - 1, tmp) && vars.contains(tmp, Qt::CaseSensitive))
                found->append(lineNo);
            ++tokPtr;
            skipExpression(tokPtr, lineNo);
            lastXpr = nullptr;
        } else {
            const ushort *expr = skipToken(tok, tokPtr, lineNo);
            if (tok != LineNumber)
                lastXpr = expr;
        }
    }
}

// Index after the statement that starts at lineNo; optionally gives its last line
// a continuation.
int skipContinuationLines(QStringList *lines, int lineNo, bool addContinuation)
{
    for (; lineNo < lines->count(); ++lineNo) {
        const QString &line = lines->at(lineNo);
        const int end = contentLength(line);
        const int hash = line.leftRef(end).indexOf(QLatin1Char('#'));
        int len = hash >= 0 ? hash : end;
        while (len > 0 && isBlank(line.at(len - 1)))
            --len;
        // A blank line ends the statement and is not counted as part of it.
        if (!len) {
            if (hash >= 0)
                continue;   // comment-only line
            break;
        }
        if (line.at(len - 1) != QLatin1Char('\\')) {
            if (addContinuation)
                (*lines)[lineNo].insert(len, QLatin1String(" \\"));
            ++lineNo;
            break;
        }
    }
    return lineNo;
}

} // namespace

// Changes the first matching assignment or, if there is none, writes a new one. ReplaceExisting
// matters only for an assignment that exists, and PlusEquals only for a new one, so an existing
// operator is kept. Values appended to an existing assignment go on lines of their own even
// without ValuePerLine.
void proFilePutVarValues(ProFile *profile, QStringList *lines, const QStringList &values,
                         const QString &var, int flags, const QString &scope)
{
    const QString indent = scope.isEmpty() ? QString() : QString(kIndent);

    QVector<ushort> pattern;
    if (!scope.isEmpty()) {
        // Parsing the scope gives the token sequence that locateVarValues searches for. Its
        // leading line marker is dropped because that number belongs to this short text, not to
        // the project.
        QMakeParser parser(nullptr, nullptr, nullptr);
        ProFile *scopePro = parser.parseText(scope, QStringLiteral("no-file"), 1, QMakeParser::FullMode);
        const ushort *p = scopePro->tokenPtr();
        const ushort *e = p + scopePro->tokens().size();
        if (p < e && *p == LineNumber)
            p += 2;
        // The pattern is a copy, so scopePro can be released right after it.
        pattern = QVector<ushort>(p, e);
        scopePro->deref();
    }

    int scopeStart = -1;
    int lineNo = 0;
    int startLine = 1;
    const ushort *tokens = profile->tokenPtr();
    const ushort *tokEnd = tokens + profile->tokens().size();
    if (locateVarValues(tokens, tokEnd, pattern, scope.isEmpty(), var, startLine, &scopeStart, &lineNo)) {
        if (flags & ReplaceExisting) {
            // Continuation lines go first, while the first line still has the backslash that marks
            // them as part of the statement.
            const int end = skipContinuationLines(lines, lineNo, false);
            if (end > lineNo + 1)
                lines->erase(lines->begin() + lineNo + 1, lines->begin() + end);
            QString &line = (*lines)[lineNo];
            const bool cr = hasCr(line);
            if (cr)
                line.chop(1);
            // Cutting after the first "=" keeps the operator and a scope in front of it: with the
            // value z, "A += x \" followed by "    y" becomes "A += z". A trailing comment on the
            // line is dropped as well.
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0)
                line.truncate(eq + 1);
            QString tail;
            for (const QString &v : values)
                tail += ((flags & ValuePerLine) ? kContinuation + indent : QStringLiteral(" ")) + v;
            line += cr ? withEndings(tail, true) : tail;
        } else {
            // Adding c to "A = a \" and "    b" first turns the last line into "    b \" and then
            // inserts "    c" below it.
            const int end = skipContinuationLines(lines, lineNo, true);
            QString added;
            for (const QString &v : values)
                added += kIndent + indent + v + QLatin1String(" \\\n");
            // Removes the blank, backslash and line feed after the last value, so that the
            // statement ends there.
            added.chop(3);
            lines->insert(end, withEndings(added, crlfAt(*lines, end)));
        }
    } else {
        QString added;
        int insertAt = lines->count();
        if (!scope.isEmpty()) {
            if (scopeStart < 0) {
                added = QLatin1Char('\n') + scope + QLatin1String(" {");
            } else {
                // A one-line scope has no braces to insert into, so "win32:A = 1" is first
                // rewritten as "win32 {" and "    A = 1", and the new variable goes after that
                // statement.
                const QRegularExpression oneLine(QRegularExpression::anchoredPattern(
                    QLatin1String("(\\s*") + scope + QLatin1String("\\s*:\\s*)[^\\s{].*")));
                const QString &scopeLine = lines->at(scopeStart);
                const QRegularExpressionMatch m = oneLine.match(scopeLine.left(contentLength(scopeLine)));
                if (m.hasMatch()) {
                    const QLatin1String lineFeed = hasCr(scopeLine) ? QLatin1String("\r\n") : QLatin1String("\n");
                    (*lines)[scopeStart].replace(0, m.capturedLength(1), scope + QLatin1String(" {") + lineFeed + kIndent);
                    insertAt = skipContinuationLines(lines, scopeStart, false);
                    // Makes the code below write the closing brace, as it does for a new scope.
                    scopeStart = -1;
                } else {
                    // The new variable goes in front of the line where the brace count returns to
                    // 0. Stopping at that brace makes "} else {" end the block instead of opening
                    // it again, and braces after a "#" are not counted.
                    int braces = 0;
                    for (int ln = scopeStart; ln < lines->count(); ++ln) {
                        for (const QChar c : lines->at(ln)) {
                            if (c == QLatin1Char('{')) {
                                ++braces;
                            } else if (c == QLatin1Char('}')) {
                                if (!--braces)
                                    break;
                            } else if (c == QLatin1Char('#')) {
                                break;
                            }
                        }
                        if (!braces) {
                            insertAt = ln;
                            break;
                        }
                    }
                }
            }
        }
        const int limit = scopeStart + 1;   // 0 when no scope line is known
        // Blank lines at the insertion point stay below the new text, but the scope line is never
        // passed. After other content the extra line feed leaves an empty line between: adding B
        // to "A = 1" gives "A = 1", an empty line, then B.
        while (insertAt > limit && contentLength(lines->at(insertAt - 1)) == 0)
            --insertAt;
        if (insertAt != limit)
            added += QLatin1Char('\n');
        added += indent + var + ((flags & PlusEquals) ? QLatin1String(" +=") : QLatin1String(" ="));
        for (const QString &v : values)
            added += ((flags & ValuePerLine) ? kContinuation + indent : QStringLiteral(" ")) + v;
        if (!scope.isEmpty() && scopeStart < 0)
            added += QLatin1String("\n}");
        lines->insert(insertAt, withEndings(added, crlfAt(*lines, insertAt)));
    }
}

void proFileAddFiles(ProFile *profile, QStringList *lines, const QString &projectDir,
                     const QStringList &filePaths, const QString &var)
{
    const QDir dir(projectDir);
    QStringList relative;
    relative.reserve(filePaths.size());
    // Values are written relative to projectDir: "/p/src/a.cpp" with the directory "/p" becomes
    // "src/a.cpp".
    for (const QString &path : filePaths)
        relative << dir.relativeFilePath(path);
    proFilePutVarValues(profile, lines, relative, var, ValuePerLine | PlusEquals);
}

// Removes the values from all assignments that findVariables reports and returns the indexes of
// those never seen. If values holds a duplicate, its later index stays in the result, because
// indexOf finds the first one.
QList<int> proFileRemoveVarValues(ProFile *profile, QStringList *lines, const QStringList &values,
                                  const QStringList &vars)
{
    QList<int> notFound;
    for (int i = 0; i < values.size(); ++i)
        notFound.append(i);

    QList<int> locations;
    int scanLine = 0;
    findVariables(profile->tokenPtr(), vars, &locations, scanLine);

    // The initial 1 turns token lines into list indexes, and each deleted line adds one more:
    // after one deletion, location 8 is at index 6. This works only with locations in ascending
    // order.
    int correction = 1;
    for (const int location : qAsConst(locations)) {
        bool first = true;
        int lineIdx = location - correction;
        // Holds the backslashes from the last line that kept a value onwards. They have to go if
        // no value follows them any more.
        QList<QPair<int, int>> continuations;   // (line, column of the backslash)
        while (lineIdx >= 0 && lineIdx < lines->count()) {
            QString &line = (*lines)[lineIdx];
            int start = 0;
            if (first) {
                start = line.indexOf(QLatin1Char('=')) + 1;
            }
            const int lineEnd = contentLength(line);
            int commentPos = start < lineEnd ? line.leftRef(lineEnd).indexOf(QLatin1Char('#'), start) : -1;
            const bool hasComment = commentPos >= 0;
            int contentEnd = hasComment ? commentPos : lineEnd;
            while (contentEnd > start && isBlank(line.at(contentEnd - 1)))
                --contentEnd;
            // Without content, only a comment line inside the statement is passed over; a blank
            // line or an empty first line ends the work on this assignment.
            if (contentEnd == start) {
                if (hasComment && !first && line.left(commentPos).trimmed().isEmpty()) {
                    ++lineIdx;
                    continue;
                }
                break;
            }
            bool continues = false;
            int contColumn = -1;
            // The backslash is no value, so contentEnd moves in front of it. Its column is
            // remembered in case it must be deleted later.
            if (line.at(contentEnd - 1) == QLatin1Char('\\')) {
                continues = true;
                contColumn = contentEnd - 1;
                --contentEnd;
            }

            struct Item { int pos; int len; };
            QVector<Item> items;
            for (int i = start; i < contentEnd;) {
                if (isBlank(line.at(i))) {
                    ++i;
                    continue;
                }
                int j = i;
                while (j < contentEnd && !isBlank(line.at(j)))
                    ++j;
                items.append({i, j - i});
                i = j;
            }

            bool removedAny = false;
            bool keptAny = false;
            // Going from right to left keeps the positions of the items still to be checked valid
            // after a removal.
            for (int k = items.size() - 1; k >= 0; --k) {
                const Item item = items.at(k);
                const QString value = line.mid(item.pos, item.len);
                const int index = values.indexOf(value);
                if (index < 0) {
                    keptAny = true;
                    continue;
                }
                notFound.removeOne(index);
                removedAny = true;
                int delStart = item.pos;
                int delEnd = item.pos + item.len;
                // One blank goes with the value, so no gap is left: in "A = a b c", removing b
                // takes "b " and removing c takes " c".
                if (delEnd < contentEnd && isBlank(line.at(delEnd)))
                    ++delEnd;   // the blank after it
                else if (delStart > start && isBlank(line.at(delStart - 1)))
                    --delStart;   // at the end of the content: the blank before it
                line.remove(delStart, delEnd - delStart);
                const int removed = delEnd - delStart;
                contentEnd -= removed;
                if (contColumn >= 0)
                    contColumn -= removed;
                // A removed value moves into the comment: taking b from "A = a b # note" gives "A
                // = a # b # note". If a goes too, it is put in front, giving "# a # b # note" in
                // the original order.
                if (hasComment) {
                    commentPos -= removed;
                    line.insert(commentPos, QLatin1String("# ") + value + QLatin1Char(' '));
                }
            }

            // A value kept here still needs the backslashes above it.
            if (keptAny)
                continuations.clear();
            if (removedAny && !keptAny) {
                // The statement now ends earlier, so a backslash left above would join the next
                // line to it. Removing b from "A = a \" and "    b" leaves just "A = a".
                if (!continues) {
                    for (int c = continuations.size() - 1; c >= 0; --c) {
                        QString &prev = (*lines)[continuations.at(c).first];
                        const int col = continuations.at(c).second;
                        // Checked before the removal: a backslash at the end of the line also
                        // takes the blanks before it, while one followed by a comment goes alone.
                        const bool wasLast = col == contentLength(prev) - 1;
                        prev.remove(col, 1);
                        if (wasLast) {
                            const int end = contentLength(prev);
                            int e = end;
                            while (e > 0 && isBlank(prev.at(e - 1)))
                                --e;
                            prev.remove(e, end - e);
                        }
                    }
                    continuations.clear();
                }
                // The first line stays because it holds the variable and its operator, and a
                // commented line because it now records the removed value.
                if (!hasComment && !first) {
                    lines->removeAt(lineIdx);
                    ++correction;
                    if (!continues)
                        break;
                    // lineIdx stays the same, since the next line has moved up into its place.
                    continue;
                }
            }
            first = false;
            if (!continues)
                break;
            continuations.append(qMakePair(lineIdx, contColumn));
            ++lineIdx;
        }
    }
    return notFound;
}

QStringList proFileRemoveFiles(ProFile *profile, QStringList *lines, const QString &projectDir,
                               const QStringList &filePaths, const QStringList &vars)
{
    const QDir dir(projectDir);
    QStringList relative;
    relative.reserve(filePaths.size());
    for (const QString &path : filePaths)
        relative << dir.relativeFilePath(path);
    // relative has the order and length of filePaths, so the returned indexes fit both, and the
    // caller gets back the paths as it passed them.
    const QList<int> notFound = proFileRemoveVarValues(profile, lines, relative, vars);
    QStringList out;
    for (const int i : notFound)
        out << filePaths.at(i);
    return out;
}

} // namespace ProFileWriter
