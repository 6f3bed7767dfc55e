/*
 * Turns project text into one flat string of 16-bit units, in which tokens, lengths, hashes and
 * characters follow one another, and leaves it in a ProFile. parseFile() reads the text through a
 * virtual file system, by way of a cache shared between threads if asked to, while parseText() is
 * handed it; both end in tokenize(). That function collects the words of a test in a scratch
 * buffer, and the finalize functions turn them into conditions, calls and scopes. They all work on
 * the same members, such as m_state, m_operator and the m_scopes stack, so one parser handles one
 * text at a time.
 */
#include "qmakeparser.h"

#include "profile.h"
#include "profilecache.h"
#include "prodeadline.h"
#include "profileevaluatorcore.h"
#include "protoken.h"
#include "qmakeparserhandler.h"
#include "qmakevfs.h"

#include <QMutexLocker>

#include <cstring>

namespace {

// Keyword texts, built once (thread-safe function-local static).
struct ParserKeywords {
    // The one keyword that finalizeCond() compares without regard to case; the function names
    // below must match exactly.
    QString strelse = QStringLiteral("else");
    QString strfor = QStringLiteral("for");
    QString strdefineTest = QStringLiteral("defineTest");
    QString strdefineReplace = QStringLiteral("defineReplace");
    QString stroption = QStringLiteral("option");
    QString strreturn = QStringLiteral("return");
    QString strnext = QStringLiteral("next");
    QString strbreak = QStringLiteral("break");
    QString strhost_build = QStringLiteral("host_build");
    QString strLINE = QStringLiteral("_LINE_");
    QString strFILE = QStringLiteral("_FILE_");
    // A "#" in the text starts a comment and cannot be escaped, so this variable name is how a
    // project gets the character into a value. resolveSpecialVariable() replaces it during
    // parsing.
    QString strLITERAL_HASH = QStringLiteral("LITERAL_HASH");
    QString strLITERAL_DOLLAR = QStringLiteral("LITERAL_DOLLAR");
    QString strLITERAL_WHITESPACE = QStringLiteral("LITERAL_WHITESPACE");
};

const ParserKeywords &keywords()
{
    static const ParserKeywords k;
    return k;
}

inline void putTok(ushort *&tokPtr, ushort tok)
{
    *tokPtr++ = tok;
}

// A length of 32 bits takes two units, low half first. leaveScope() writes the same layout by hand
// when it fills in a length afterwards, so the two must stay in step.
inline void putBlockLen(ushort *&tokPtr, uint len)
{
    *tokPtr++ = ushort(len);
    *tokPtr++ = ushort(len >> 16);
}

inline void putBlock(ushort *&tokPtr, const ushort *buf, uint len)
{
    // len counts 16-bit units, while memcpy counts bytes.
    std::memcpy(tokPtr, buf, len * 2);
    tokPtr += len;
}

// Writes hash (low half, high half), length and text, but no token in front; a caller that needs
// one puts it first. The for() code passes a null buf with length 0 to say that the loop has no
// variable.
inline void putHashStr(ushort *&pTokPtr, const ushort *buf, uint len)
{
    const uint hash = valueHash(reinterpret_cast<const QChar *>(buf), int(len));
    ushort *tokPtr = pTokPtr;
    *tokPtr++ = ushort(hash);
    *tokPtr++ = ushort(hash >> 16);
    *tokPtr++ = ushort(len);
    // With length 0 buf may be null, which memcpy must not be given even for zero bytes.
    if (len)
        std::memcpy(tokPtr, buf, len * 2);
    pTokPtr = tokPtr + len;
}

// The literal at buf (len units) gets its HashedWord header in the 4 units before it.
inline void finalizeHashStr(ushort *buf, uint len)
{
    buf[-4] = HashedWord;
    // The length has one unit, so the caller must have cut the text to 65,535 units before;
    // flushLhsLiteral() does that with clampPiece().
    buf[-1] = ushort(len);
    const uint hash = valueHash(reinterpret_cast<const QChar *>(buf), int(len));
    buf[-3] = ushort(hash);
    buf[-2] = ushort(hash >> 16);
}

} // namespace

QMakeParser::QMakeParser(ProFileCache *cache, QMakeVfs *vfs, QMakeParserHandler *handler)
    : m_cache(cache), m_vfs(vfs), m_handler(handler)
{
    keywords();
}

QMakeParser::~QMakeParser() = default;

// Returns a ProFile on which the caller holds a reference, or null if the file could not be read
// in full. Syntax errors do not give null: they are reported, and the serious ones mark the
// ProFile through giveUp(). With ParseCached and a cache, one thread reads a file while others
// that want it wait for the entry.
ProFile *QMakeParser::parseFile(const QString &fileName, int flags, qint64 *readBudget, QString *unread,
                               ProFileCache::Stamp *readStamp)
{
    if (m_deadline)
        m_deadline->begin();
    ProFile *pro;
    QString ioError;
    if ((flags & ParseCached) && m_cache) {
        // Looked at before the read: a change during the read is seen next time.
        const ProFileCache::Stamp stamp = ProFileCache::stampOf(fileName);
        if (readStamp)
            *readStamp = stamp;
        QMutexLocker lock(&m_cache->m_mutex);
        auto it = m_cache->m_entries.find(fileName);
        while (it != m_cache->m_entries.end() && it->pending) {
            // Another thread is reading this file: wait for its result.
            m_cache->m_readDone.wait(&m_cache->m_mutex);
            // The wait gives up the mutex, so the entry may have been replaced or erased meanwhile
            // and the old iterator must not be used again.
            it = m_cache->m_entries.find(fileName);
        }
        // A stamp that differs falls through to a new read, also after waiting for another thread.
        // An equal stamp with a null pro is a failure that was remembered.
        if (it != m_cache->m_entries.end() && it->stamp == stamp) {
            pro = it->pro;
            if (pro) {
                pro->ref();
                return pro;
            }
            // A remembered failure is said again only to a caller that asks for it.
            const QString readError = it->readError;
            // The error text was copied under the lock, because the entry may vanish once it is
            // released; the file check and the message then do not hold up other threads.
            lock.unlock();
            if (unread)
                sayUnread(fileName, flags, readError, unread);
            return nullptr;
        }
        // Read of a file as it no longer is.
        if (it != m_cache->m_entries.end()) {
            // Drops the cache's own reference. Callers that still hold the old ProFile keep it
            // through theirs.
            if (it->pro)
                it->pro->deref();
            m_cache->m_entries.erase(it);
        }
        pro = new ProFile(fileName);
        ProFileCache::Entry pending;
        pending.pending = true;
        // Identifies this read. If the entry is discarded and another thread starts a new read of
        // the same name, the comparison with pro below tells that the entry now belongs to someone
        // else.
        pending.reader = pro;
        pending.stamp = stamp;
        m_cache->m_entries.insert(fileName, pending);
        // Reading and tokenizing run without the lock, so that other files can be looked up
        // meanwhile. The pending entry inserted above keeps a second thread from reading this one.
        lock.unlock();

        const bool ok = readFile(pro, fileName, flags, readBudget, &ioError);
        // tokenize() reserves about seven units per character for the worst case and then just
        // shortens the string, so a ProFile that may stay in the cache gives the unused room back
        // here.
        if (ok)
            pro->tokensRef()->squeeze();
        // The file system's memory of a missing file, older than the file there now.
        const bool missingOfOld = !ok && stamp.exists && m_vfs && !m_vfs->fileExists(fileName);

        lock.relock();
        const auto entry = m_cache->m_entries.find(fileName);
        // The entry may have been discarded (and even re-requested) meanwhile.
        const bool stillOurs = entry != m_cache->m_entries.end() && entry->pending && entry->reader == pro;
        if (stillOurs && ((readBudget && *readBudget < 0) || m_stopped || missingOfOld)) {
            // Too large for this reader's budget, stopped at its deadline, or said
            // missing from memory: not unreadable for every reader.
            m_cache->m_entries.erase(entry);
        } else if (stillOurs) {
            // From here on waiting threads accept the entry, but they cannot look at it before the
            // lock is released, so pro or readError may still be filled in below.
            entry->pending = false;
            entry->reader = nullptr;
            if (ok) {
                pro->ref();   // one for the cache, one for the caller
                entry->pro = pro;
            } else {
                entry->readError = ioError;
            }
        }
        if (!ok) {
            pro->deref();
            pro = nullptr;
        }
        // Needed on all outcomes, also when the entry was erased: a woken thread then finds no
        // entry and becomes the reader itself.
        m_cache->m_readDone.wakeAll();
    } else {
        if (readStamp)
            *readStamp = ProFileCache::stampOf(fileName);
        pro = new ProFile(fileName);
        if (!readFile(pro, fileName, flags, readBudget, &ioError)) {
            pro->deref();
            pro = nullptr;
        }
    }
    if (!pro)
        sayUnread(fileName, flags, ioError, unread);
    return pro;
}

// Does not return null: if the deadline stops the work or the text is malformed, the mark is on
// the returned ProFile. line is the number given to the first line of text, for messages and line
// markers.
ProFile *QMakeParser::parseText(const QString &text, const QString &name, int line, GrammarMode mode)
{
    ProFile *pro = new ProFile(name);
    tokenize(pro, text, line, mode);
    return pro;
}

void QMakeParser::forgetCachedFile(const QString &fileName)
{
    if (m_cache)
        m_cache->discardFile(fileName);
}

void QMakeParser::sayUnread(const QString &fileName, int flags, const QString &ioError, QString *unread)
{
    // A null ioError means that the failure was reported elsewhere or is not to be reported. A
    // file that is simply missing is mentioned just to callers that set ParseWarnMissing, while
    // one that exists but cannot be read is mentioned regardless.
    if (ioError.isNull() || !((flags & ParseWarnMissing) || (m_vfs && m_vfs->fileExists(fileName))))
        return;
    const QString line = QStringLiteral("Cannot read %1: %2").arg(fileName, ioError);
    if (unread)
        *unread = line;
    else if (m_handler)
        m_handler->message(QMakeParserHandler::MsgIoError, line, QString(), 0);
}

// Returns false if the contents could not be read or the deadline struck, and leaves ioError null
// where sayUnread() must stay quiet. Malformed text still gives true. With a readBudget the caller
// limits the characters over several files; without one the evaluator's own limit applies.
bool QMakeParser::readFile(ProFile *pro, const QString &fileName, int flags, qint64 *readBudget, QString *ioError)
{
    Q_UNUSED(flags)
    QString contents;
    QString errorText;
    QMakeVfs::ReadStatus status = QMakeVfs::ReadFailed;
    // The project file itself may be as large as an included one.
    const qint64 budget = readBudget ? *readBudget : ProFileEvaluatorCore::MaxExpandedCharacters;
    m_stopped = false;
    const auto mustStop = [this](qint64 work) { return m_deadline && m_deadline->passed(work); };
    if (!m_vfs || !m_vfs->readContents(fileName, &contents, &errorText, budget, &status, mustStop)) {
        const bool tooLarge = status == QMakeVfs::ReadTooLarge;
        if (status == QMakeVfs::ReadStopped) {
            m_stopped = true;
            // A file read in: the evaluator names the line that reads it.
            if (!readBudget && m_deadline->takeReport() && m_handler)
                m_handler->message(QMakeParserHandler::EvaluationError, ProDeadline::message(fileName, 1), fileName, 1);
            return false;
        }
        // The value -1 tells the caller that the file was too large for what was left of the
        // budget. parseFile() looks for a negative value too, so as not to remember the failure
        // for other readers.
        if (tooLarge && readBudget) {
            *readBudget = -1;
            return false;
        }
        if (tooLarge) {
            if (m_handler)
                m_handler->message(QMakeParserHandler::EvaluationError,
                                   ProFileEvaluatorCore::tooManyCharactersMessage(), fileName, 0);
            return false;
        }
        *ioError = errorText.isNull() ? QStringLiteral("") : errorText;
        return false;
    }
    // Charged for the characters read, before tokenizing. With a budget of 1000 and a file of 300
    // characters, 700 are left for the next file.
    if (readBudget)
        *readBudget -= contents.size();
    tokenize(pro, contents, 1, FullMode);
    // tokenize() clears m_stopped and sets it again if it is cut short, so this covers a stop
    // after a successful read.
    return !m_stopped;
}

// Finds where the text ends for the tokenizer, which is at the first null character if there is
// one, and how often "_FILE_" occurs before it. tokenize() needs both numbers to size its buffers.
// Works in pieces of 1 << 20 characters, so that the deadline can be asked in between; returns
// false if it has passed.
bool QMakeParser::scanBeforeTokens(const QString &text, int *inLength, int *fileRefs)
{
    const int piece = 1 << 20;
    const QString &fileWord = keywords().strFILE;
    *inLength = text.size();
    *fileRefs = 0;
    for (int at = 0; at < *inLength; at += piece) {
        if (at > 0 && stopAtDeadline(ProDeadline::questionsFor(piece)))
            return false;
        // The shortened length ends the loop after this piece and also bounds the count below. The
        // window for counting is 5 characters longer than the piece: a "_FILE_" starting on the
        // last character of the piece just fits, and one starting at the next piece does not, so
        // none is missed or counted twice.
        const int zero = text.midRef(at, qMin(piece, *inLength - at)).indexOf(QChar(0));
        if (zero >= 0)
            *inLength = at + zero;
        // The references that start in this piece.
        *fileRefs += text.midRef(at, qMin(piece + fileWord.size() - 1, *inLength - at)).count(fileWord);
    }
    return true;
}

// Asks the deadline and, once it has passed, sets m_stopped for readFile() and parseFile() to see.
// Uses m_proFile for the message, so it may be called only while tokenize() has that set.
bool QMakeParser::stopAtDeadline(qint64 work)
{
    if (!m_deadline || !m_deadline->passed(work))
        return false;
    m_stopped = true;
    if (m_deadline->takeReport() && m_handler) {
        const QString fileName = m_proFile->fileName();
        m_handler->message(QMakeParserHandler::EvaluationError, ProDeadline::message(fileName, m_lineNo), fileName,
                           m_lineNo);
    }
    return true;
}

void QMakeParser::report(int type, const QString &text)
{
    if (m_handler)
        m_handler->message(type, text, m_proFile ? m_proFile->fileName() : QString(), m_lineNo);
}

// markNotOk decides what the error costs: with it the ProFile is given up, without it the
// statement is reported and parsing goes on with the rest. m_inError silences the message alone;
// the mark is set even then.
void QMakeParser::syntaxError(const QString &text, bool markNotOk)
{
    if (!m_inError)
        report(QMakeParserHandler::MsgSyntaxError, text);
    if (markNotOk)
        m_proFile->giveUp(text, m_lineNo);
}

void QMakeParser::stoppedAtDeadline(ProFile *pro)
{
    pro->giveUp(ProDeadline::message(pro->fileName(), m_lineNo), m_lineNo);
}

void QMakeParser::languageWarning(const QString &text)
{
    if (!m_inError)
        report(QMakeParserHandler::MsgLanguageWarning, text);
}

void QMakeParser::deprecationWarning(const QString &text)
{
    if (!m_inError)
        report(QMakeParserHandler::MsgDeprecationWarning, text);
}

// Writes the marker at most once per request: the line is cleared after use, so several tests on
// one line share the marker in front of the first. A later assignment to m_markLine, as in
// enterScope(), asks for a new one.
void QMakeParser::putLineMarker(ushort *&tokPtr)
{
    if (m_markLine) {
        *tokPtr++ = LineNumber;
        *tokPtr++ = ushort(m_markLine);
        m_markLine = 0;
    }
}

void QMakeParser::putOperator(ushort *&tokPtr)
{
    if (m_operator != NoOperator) {
        putTok(tokPtr, m_operator == AndOperator ? And : Or);
        m_operator = NoOperator;
    }
}

// Opens a block whose length is not known yet. The new frame inherits nest, so that return(),
// next() and break() are still recognised inside conditions within a function or loop.
void QMakeParser::enterScope(ushort *&tokPtr, bool oneLine, StatementState state)
{
    const uchar nest = m_scopes.last().nest;
    ScopeFrame frame;
    frame.oneLine = oneLine;
    frame.start = tokPtr;
    frame.nest = nest;
    m_scopes.append(frame);
    // Leaves room for the block length, which leaveScope() fills in through frame.start. This
    // works because the token buffer does not move while it is written.
    tokPtr += 2;
    m_state = state;
    m_canElse = false;
    // The body of a for() or function definition gets a line marker of its own, although the one
    // for the header was just used up.
    if (oneLine)
        m_markLine = m_lineNo;
}

// Ends the innermost block. A branch in it that has had no else yet first gets an empty
// else-block, because two block lengths must follow a Branch.
void QMakeParser::leaveScope(ushort *&tokPtr)
{
    ScopeFrame &top = m_scopes.last();
    if (top.elsePending)
        putBlockLen(tokPtr, 0);
    // enterScope() gives its frames a start, so the check is for the outermost frame, which has
    // neither a length nor an EndOfBlock.
    if (ushort *start = top.start) {
        putTok(tokPtr, EndOfBlock);
        // The two units of the length itself are not counted, but EndOfBlock is: an empty block
        // has length 1.
        const uint len = uint(tokPtr - start - 2);
        start[0] = ushort(len);
        start[1] = ushort(len >> 16);
    }
    m_scopes.removeLast();
}

// Called when a statement begins, to end what the previous one left open. For "a: b = 1" followed
// by "c = 2", the second line closes the block of a, which has no brace, and then writes length 0
// for the missing else. In the states after a condition or control word it does nothing, since the
// statement is still going on.
void QMakeParser::flushScopes(ushort *&tokPtr)
{
    if (m_state == StFresh) {
        while (!m_scopes.last().braceDepth && m_scopes.size() > 1)
            leaveScope(tokPtr);
        if (m_scopes.last().elsePending) {
            m_scopes.last().elsePending = false;
            putBlockLen(tokPtr, 0);
        }
        m_canElse = false;
    }
}

// Prepares for something that a condition can guard, such as an assignment, "{" or for(). After a
// condition it opens the then-block, and elsePending on the enclosing frame records that an
// else-block is still owed. Otherwise this is a new statement, or the body of a control word whose
// scope is already open.
void QMakeParser::flushCond(ushort *&tokPtr)
{
    if (m_state == StAfterCondition) {
        putTok(tokPtr, Branch);
        m_scopes.last().elsePending = true;
        enterScope(tokPtr, false, StFresh);
    } else {
        flushScopes(tokPtr);
    }
}

// Writes what goes in front of a test: line marker, operator, negation, in this order. The caller
// adds the test itself afterwards.
void QMakeParser::finalizeTest(ushort *&tokPtr)
{
    flushScopes(tokPtr);
    putLineMarker(tokPtr);
    putOperator(tokPtr);
    // Exclamation marks are counted, and an even number cancels out: "!!x" gives no Not.
    if (m_invert & 1)
        putTok(tokPtr, Not);
    m_invert = 0;
    m_state = StAfterCondition;
    // Survives the end of the line, so an else on the next line can still belong to these tests;
    // flushScopes() clears it when another statement starts.
    m_canElse = true;
}

// Stands in for a test that could not be parsed. The state becomes that after a real condition, so
// that a ":" or "{" behind it does not cause a second error, but no test is written.
void QMakeParser::bogusTest(ushort *&tokPtr, const QString &message)
{
    // Without a message: the error that led here was said and marked the block.
    if (!message.isEmpty())
        syntaxError(message, true);
    flushScopes(tokPtr);
    m_operator = NoOperator;
    m_invert = 0;
    m_state = StAfterCondition;
    m_canElse = true;
}

// Handles the words collected before ":", "|", "{", "}" or the end of the line, lying from uc up
// to ptr. No words is normal, for instance between the ")" of a call and the ":" after it, since
// the call was finished on its own.
void QMakeParser::finalizeCond(ushort *&tokPtr, ushort *uc, ushort *ptr, int wordCount)
{
    if (wordCount != 1) {
        if (wordCount)
            bogusTest(tokPtr, QStringLiteral("Extra characters after test expression."));
        return;
    }

    if (*uc == HashedWord) {
        const uint nlen = uc[3];
        // True if the word is a single literal: four units of header, then its text, then nothing.
        // For "else" ptr is at uc + 8. A word with an expansion in it is longer and cannot be the
        // keyword.
        if (uc + 4 + nlen == ptr) {
            m_tmp.setRawData(reinterpret_cast<const QChar *>(uc + 4), int(nlen));
            if (!m_tmp.compare(keywords().strelse, Qt::CaseInsensitive)) {
                if (m_invert || m_operator != NoOperator) {
                    syntaxError(QStringLiteral("Unexpected operator in front of else."), false);
                    return;
                }
                ScopeFrame &top = m_scopes.last();
                if (m_canElse && (!top.oneLine || top.braceDepth)) {
                    // A run of tests without a scope: the else gets an empty then-block.
                    putTok(tokPtr, Branch);
                    putBlockLen(tokPtr, 0);
                    enterScope(tokPtr, false, StAfterControl);
                    return;
                }
                // Looks outwards for the branch that this else belongs to, closing blocks without
                // braces on the way. After "a: c = 1", an "else" on the next line first closes the
                // block of a and then finds elsePending on the frame around it. An open brace or
                // the outermost frame ends the search, as an else cannot reach beyond its braces.
                for (;;) {
                    ScopeFrame &scope = m_scopes.last();
                    if (scope.elsePending && (!scope.oneLine || scope.braceDepth)) {
                        scope.elsePending = false;
                        // The length of the new scope takes the place of the second block length
                        // of the Branch, so no token is needed to announce the else.
                        enterScope(tokPtr, false, StAfterControl);
                        return;
                    }
                    if (scope.braceDepth || m_scopes.size() == 1)
                        break;
                    leaveScope(tokPtr);
                }
                syntaxError(QStringLiteral("Unexpected 'else'."), false);
                return;
            }
        }
    }

    finalizeTest(tokPtr);
    putBlock(tokPtr, uc, uint(ptr - uc));
    putTok(tokPtr, Condition);
}

// Gets a complete test call from uc to ptr. For "for(x, y)" that is the hashed word "for",
// TestCall, the word "x", ArgNext, the word "y" and ArgsEnd. Control functions become tokens of
// their own here; what is left at the end is passed on as an ordinary call, including one whose
// name is not a plain literal.
void QMakeParser::finalizeCall(ushort *&tokPtr, ushort *uc, ushort *ptr, int argc)
{
    const ParserKeywords &kw = keywords();
    if (*uc == HashedWord) {
        uint nlen = uc[3];
        ushort *uce = uc + 4 + nlen;
        if (*uce == TestCall) {
            uce++;
            m_tmp.setRawData(reinterpret_cast<const QChar *>(uc + 4), int(nlen));
            if (m_tmp == kw.strfor) {
                if (m_invert || m_operator == OrOperator) {
                    bogusTest(tokPtr, QStringLiteral("Unexpected operator in front of for()."));
                    return;
                }
                // Puts the loop into the then-block of a condition in front of it, as in "x:
                // for(a, b)". This is why an "and" is accepted above while "or" is refused.
                flushCond(tokPtr);
                putLineMarker(tokPtr);
                --ptr;   // onto the ArgsEnd
                if (*uce == (Word | NewWordFlag)) {
                    nlen = uce[1];
                    ushort *after = uce + 2 + nlen;
                    if (after == ptr) {
                        // for(word): the word is the list name, no loop variable
                        putTok(tokPtr, ForLoop);
                        putHashStr(tokPtr, nullptr, 0);
                        // Counts HashedWord, two units of hash and one of length, the text and
                        // ValueEnd. For "ever" that is 1 + 3 + 4 + 1 = 9.
                        putBlockLen(tokPtr, 1 + 3 + nlen + 1);
                        putTok(tokPtr, HashedWord);
                        putHashStr(tokPtr, uce + 2, nlen);
                        putTok(tokPtr, ValueEnd);
                        enterScope(tokPtr, true, StAfterControl);
                        m_scopes.last().nest |= NestLoop;
                        return;
                    }
                    if (*after == ArgNext && argc == 2) {
                        // for(var, list)
                        ++after;
                        putTok(tokPtr, ForLoop);
                        putHashStr(tokPtr, uce + 2, nlen);
                        const uint len = uint(ptr + 1 - after);   // the ArgsEnd included
                        putBlockLen(tokPtr, len + 1);
                        putBlock(tokPtr, after, len);
                        putTok(tokPtr, ValueEnd);
                        enterScope(tokPtr, true, StAfterControl);
                        m_scopes.last().nest |= NestLoop;
                        return;
                    }
                } else if (argc == 1) {
                    // for(expression)
                    putTok(tokPtr, ForLoop);
                    putHashStr(tokPtr, nullptr, 0);
                    const uint len = uint(ptr + 1 - uce);
                    putBlockLen(tokPtr, len + 1);
                    putBlock(tokPtr, uce, len);
                    putTok(tokPtr, ValueEnd);
                    enterScope(tokPtr, true, StAfterControl);
                    m_scopes.last().nest |= NestLoop;
                    return;
                }
                syntaxError(QStringLiteral("Syntax is for(var, list), for(var, forever) or for(ever)."), false);
                return;
            }
            if (m_tmp == kw.strdefineReplace || m_tmp == kw.strdefineTest) {
                const bool isReplace = m_tmp == kw.strdefineReplace;
                const QString &defName = isReplace ? kw.strdefineReplace : kw.strdefineTest;
                if (m_invert) {
                    bogusTest(tokPtr, QStringLiteral("Unexpected operator in front of function definition."));
                    return;
                }
                flushScopes(tokPtr);
                putLineMarker(tokPtr);
                if (*uce == (Word | NewWordFlag)) {
                    const uint len = uce[1];
                    // uce[0] is the word token, uce[1] its length, and the text follows. ArgsEnd
                    // right behind the text proves that the argument is one literal without
                    // expansions, blanks or a second argument.
                    if (uce[len + 2] == ArgsEnd) {
                        putOperator(tokPtr);
                        putTok(tokPtr, isReplace ? DefineReplace : DefineTest);
                        putHashStr(tokPtr, uce + 2, len);
                        enterScope(tokPtr, true, StAfterControl);
                        // Assigned rather than added: a function defined inside a loop does not
                        // inherit the loop, so break() and next() are refused in its body unless
                        // it has a loop of its own.
                        m_scopes.last().nest = NestFunction;
                        return;
                    }
                }
                syntaxError(QStringLiteral("%1(function) requires one literal argument.").arg(defName), false);
                return;
            }
            ushort kind = 0;
            if (m_tmp == kw.strreturn) {
                if (m_scopes.last().nest & NestFunction) {
                    // argc starts at 1 even for empty parentheses, so this admits both "return()"
                    // and "return(x)". Where no argument is allowed, the code checks for ArgsEnd
                    // directly after the call token instead.
                    if (argc > 1) {
                        bogusTest(tokPtr, QStringLiteral("return() requires zero or one argument."));
                        return;
                    }
                } else if (*uce != ArgsEnd) {
                    bogusTest(tokPtr, QStringLiteral("Top-level return() requires zero arguments."));
                    return;
                }
                kind = Return;
            } else if (m_tmp == kw.strnext || m_tmp == kw.strbreak) {
                kind = m_tmp == kw.strnext ? Next : Break;
                if (*uce != ArgsEnd) {
                    bogusTest(tokPtr, QStringLiteral("%1() requires zero arguments.").arg(m_tmp));
                    return;
                }
                if (!(m_scopes.last().nest & NestLoop)) {
                    bogusTest(tokPtr, QStringLiteral("Unexpected %1().").arg(m_tmp));
                    return;
                }
            }
            if (kind) {
                if (m_invert) {
                    bogusTest(tokPtr, QStringLiteral("Unexpected NOT operator in front of %1().").arg(m_tmp));
                    return;
                }
                // The argument, if there is one, comes before the control token, so an evaluator
                // has read the value by the time it meets Return.
                finalizeTest(tokPtr);
                putBlock(tokPtr, uce, uint(ptr - uce - 1));   // the argument, without ArgsEnd
                putTok(tokPtr, kind);
                return;
            }
            if (m_tmp == kw.stroption) {
                if (m_state != StFresh || m_scopes.last().braceDepth || m_scopes.size() > 1
                    || m_invert || m_operator != NoOperator) {
                    bogusTest(tokPtr, QStringLiteral("option() must appear outside any control structures."));
                    return;
                }
                if (*uce == (Word | NewWordFlag)) {
                    const uint len = uce[1];
                    if (uce[len + 2] == ArgsEnd) {
                        m_tmp.setRawData(reinterpret_cast<const QChar *>(uce + 2), int(len));
                        // Takes effect on the ProFile while parsing, and no token is written. This
                        // is why option() is accepted only as a statement of its own outside
                        // scopes: a condition in front of it could not be honoured.
                        if (m_tmp == kw.strhost_build)
                            m_proFile->setHostBuild(true);
                        else
                            syntaxError(QStringLiteral("Unknown option() %1.").arg(m_tmp), false);
                        return;
                    }
                }
                syntaxError(QStringLiteral("option() requires one literal argument."), false);
                return;
            }
        }
    }

    finalizeTest(tokPtr);
    putBlock(tokPtr, uc, uint(ptr - uc));
}

// Replaces a variable whose value is known while parsing by a literal word, and returns false for
// other names so that the caller writes a reference. *ptr is set behind the inserted text, which
// may be longer or shorter than the name.
bool QMakeParser::resolveSpecialVariable(ushort *xprPtr, int tlen, ushort needSep, ushort **ptr)
{
    const ParserKeywords &kw = keywords();
    QString out;
    m_tmp.setRawData(reinterpret_cast<const QChar *>(xprPtr), tlen);
    if (m_tmp == kw.strLINE)
        out.setNum(m_lineNo);
    else if (m_tmp == kw.strFILE)
        out = m_proFile->fileName();   // room reserved up front by tokenize()
    else if (m_tmp == kw.strLITERAL_HASH)
        out = QStringLiteral("#");
    else if (m_tmp == kw.strLITERAL_DOLLAR)
        out = QStringLiteral("$");
    else if (m_tmp == kw.strLITERAL_WHITESPACE)
        out = QStringLiteral("\t");
    else
        return false;
    // A variable reference has four units of header, a plain word two, so the text moves back by
    // two and overwrites the name. The new header then starts where the old one did and leaves no
    // gap in the tokens.
    xprPtr -= 2;   // the header was laid out for a hashed name
    xprPtr[-2] = Word | needSep;
    xprPtr[-1] = ushort(out.length());
    std::memcpy(xprPtr, out.constData(), size_t(out.length()) * 2);
    *ptr = xprPtr + out.length();
    return true;
}

// The state machine over the characters. Words of a test are collected in buf and copied to the
// token string once it is known what they are; values are written straight into the token string,
// with ptr running ahead of tokPtr. xprPtr marks the start of the current piece, with room for its
// header in front: four units for a piece of a test, two for a piece of a value.
void QMakeParser::tokenize(ProFile *pro, const QString &text, int line, GrammarMode mode)
{
    // Set before the scan, because the deadline message takes the file name from it.
    m_proFile = pro;
    m_lineNo = line;
    m_stopped = false;

    int inLength = 0;
    int fileRefs = 0;
    if (!scanBeforeTokens(text, &inLength, &fileRefs)) {
        stoppedAtDeadline(pro);
        pro->tokensRef()->clear();
        m_proFile = nullptr;
        return;
    }

    // Both buffers are large enough for the worst case, so nothing moves while
    // pointers into them are held; "_FILE_" expansions get their room here.
    // The worst case is a run of unclosed scopes such as "x{x{": each two
    // characters give 12 units (name, Condition, Branch, both block lengths and
    // EndOfBlock), so five units per character are not enough.
    int capacity = (inLength + 1) * 7;
    if (fileRefs)
        capacity += fileRefs * (pro->fileName().size() + 4);
    QString tokBuff(capacity, Qt::Uninitialized);
    ushort *const tokBase = reinterpret_cast<ushort *>(tokBuff.data());
    ushort *tokPtr = tokBase;
    QString xprBuff(capacity, Qt::Uninitialized);
    ushort *const buf = reinterpret_cast<ushort *>(xprBuff.data());

    m_scopes.clear();
    // The outermost frame stands for the file itself. The functions above call m_scopes.last()
    // without a check and rely on it being there until the end.
    m_scopes.append(ScopeFrame());
    QVector<CallFrame> xprStack;
    xprStack.reserve(10);

    const ushort *cur = reinterpret_cast<const ushort *>(text.constData());
    const ushort *const inend = cur + inLength;
    m_canElse = false;

    // Per-statement state; declared here so that the jumps below cross no
    // initialisation.
    int parens, argc, wordCount, lastIndent, indent = 0, tlen;
    bool lineMarked, lineCont = false;
    ushort needSep, quote, term, c = 0, tok, rtok;
    WordContext context;
    ushort *ptr;
    ushort *xprPtr;
    const ushort *end = nullptr;   // end of the content of this line
    const ushort *cptr = nullptr;  // start of the next line
    const ushort *scanEnd = nullptr;  // where the scan for the line's end next asks, or stops
    // A long line asks the deadline as it goes, not only at its end: once in
    // every stretch of characters that a loop over them goes through.
    constexpr int stretch = int(ProDeadline::WorkPerQuestion) * 16;
    static_assert((stretch & (stretch - 1)) == 0, "a stretch boundary is found with a mask");
    // Most loops ask whenever their pointer passes a stretch boundary; true: stop.
    auto timeIsUpAt = [this](const ushort *at) {
        // The mask is applied to an address, hence a size in bytes. A loop that advances one
        // character at a time hits exactly one such address per stretch.
        const quintptr stretchBytes = stretch * sizeof(ushort);
        return (reinterpret_cast<quintptr>(at) & (stretchBytes - 1)) == 0 && stopAtDeadline(16);
    };
    // The scans for a line's end, which go through every character, compare with
    // one pointer only: the end of the text or of the stretch, whichever is first.
    auto stretchEnd = [inend](const ushort *from) { return inend - from > stretch ? from + stretch : inend; };

    // A length is one unit: a longer piece or name is cut there, and the block
    // is not ok, so that the token string stays readable but is not evaluated.
    // Said once per text, with the line of the first.
    bool cutSaid = false;
    auto clampPiece = [&](bool name) {
        if (tlen > 0xFFFF) {
            tlen = 0xFFFF;
            // ptr goes back with the length, so that the next header starts right behind the
            // shortened text.
            ptr = xprPtr + tlen;
            const QString why = name ? QStringLiteral("A name of more than 65,535 characters.")
                                     : QStringLiteral("A word of more than 65,535 characters.");
            if (!cutSaid)
                report(QMakeParserHandler::MsgSyntaxError, why);
            cutSaid = true;
            m_proFile->giveUp(why, m_lineNo);
        }
    };
    // Ends a piece of a test by filling in the header in front of it. needSep is set just for the
    // first piece of a word, so "a$$b" counts as one word although it gives two tokens.
    auto flushLhsLiteral = [&]() {
        if ((tlen = int(ptr - xprPtr))) {
            clampPiece(false);
            finalizeHashStr(xprPtr, uint(tlen));
            if (needSep) {
                wordCount++;
                needSep = 0;
            }
        } else {
            // Nothing was collected, so the room kept for the header is given back; otherwise
            // unwritten units would remain in the tokens.
            ptr -= 4;
        }
    };
    // Same as above for values and arguments, with the short header and without a hash. Here the
    // first piece of a word carries NewWordFlag in its token, which separates "a b" from the
    // joined pieces of "a$$b".
    auto flushRhsLiteral = [&]() {
        if ((tlen = int(ptr - xprPtr))) {
            clampPiece(false);
            xprPtr[-2] = Word | needSep;
            xprPtr[-1] = ushort(tlen);
            if (needSep) {
                wordCount++;
                needSep = 0;
            }
        } else {
            ptr -= 2;
        }
    };
    auto flushLiteral = [&]() {
        if (context == TestWords)
            flushLhsLiteral();
        else
            flushRhsLiteral();
    };
    // Finishes the value after an assignment. tokPtr still points to its first unit, with the size
    // hint in the unit before it. The number of words is given as a hint only if there are several
    // and the first token is a plain word; otherwise the hint is 0.
    auto flushValueList = [&]() {
        if (wordCount > 1) {
            const ushort *first = tokPtr;
            if (*first == LineNumber)
                first += 2;
            tokPtr[-1] = ((*first & KindMask) == Word) ? ushort(qMin<int>(wordCount, ManyWordsHint)) : ushort(0);
        } else {
            tokPtr[-1] = 0;
        }
        // The value is already in place, so accepting it just means moving tokPtr to its end.
        tokPtr = ptr;
        putTok(tokPtr, ValueEnd);
    };

freshLine:
    m_state = StFresh;
    m_invert = 0;
    m_operator = NoOperator;
    // Requests a line marker, which is written by the first token of the statement; an empty line
    // therefore leaves none.
    m_markLine = m_lineNo;
    m_inError = false;
    parens = 0;
    argc = 0;
    wordCount = 0;
    lastIndent = 0;
    // The first line of a statement has its marker from putLineMarker(). This is cleared on
    // continuation lines, where the first expansion puts a marker into the middle of the words.
    lineMarked = true;
    needSep = NewWordFlag;
    quote = 0;
    term = 0;
    if (mode == ValueMode) {
        context = PureValueWords;
        ptr = tokPtr + 2;
    } else {
        context = TestWords;
        ptr = buf + 4;
    }
    xprPtr = ptr;

    if (context == PureValueWords) {
        // A pure value is one statement to the end of the text, with no comments, continuations or
        // splitting at blanks. The null cptr becomes cur at the end of the line and so ends the
        // main loop.
        end = inend;
        cptr = nullptr;
        lineCont = false;
        indent = 0;
        goto nextChr;
    }

    for (;;) {
        // Leading blanks; a line of nothing else ends the statement.
        for (indent = 0;; ++cur, ++indent) {
            if (cur == inend) {
                // Null tells the code behind flushLine that the text is used up, once the pending
                // statement has been finished.
                cur = nullptr;
                goto flushLine;
            }
            c = *cur;
            if (c == '\n') {
                ++cur;
                goto flushLine;
            }
            // Carriage returns count as blanks here and at the end of the line, so files with CRLF
            // line ends need no other treatment.
            if (c != ' ' && c != '\t' && c != '\r')
                break;
            if (timeIsUpAt(cur))
                goto stopped;
        }

        // Comments run to the end of the line; there is no escape for "#".
        for (cptr = cur, scanEnd = stretchEnd(cur);; ++cptr) {
            if (cptr == scanEnd) {
                if (cptr == inend) {
                    end = cptr;
                    break;
                }
                if (stopAtDeadline(16))
                    goto stopped;
                scanEnd = stretchEnd(cptr);
            }
            c = *cptr;
            if (c == '#') {
                end = cptr;
                for (scanEnd = stretchEnd(++cptr);; ++cptr) {
                    if (cptr == scanEnd) {
                        if (cptr == inend)
                            break;
                        if (stopAtDeadline(16))
                            goto stopped;
                        scanEnd = stretchEnd(cptr);
                    }
                    if (*cptr == '\n') {
                        ++cptr;
                        break;
                    }
                }
                if (end == cur) {
                    // A comment-only line does not interrupt a continued statement.
                    if (m_markLine == m_lineNo)
                        m_markLine++;
                    goto ignore;
                }
                break;
            }
            if (c == '\n') {
                end = cptr++;
                break;
            }
        }

        // Trailing blanks, then the continuation backslash.
        for (;;) {
            // No check against the start is needed: cur is on a character that is neither blank
            // nor "#", so this loop stops there at the latest.
            const ushort ec = *(end - 1);
            if (ec == '\\') {
                --end;
                lineCont = true;
                break;
            }
            if (ec != ' ' && ec != '\t' && ec != '\r') {
                lineCont = false;
                break;
            }
            --end;
            if (timeIsUpAt(end))
                goto stopped;
        }

    newWord:
        do {
            if (cur == end)
                goto lineEnd;
            if (timeIsUpAt(cur))
                goto stopped;
            c = *cur++;
        } while (c == ' ' || c == '\t');
        for (;;) {
            if (c == '$') {
                if (*cur == '$') {
                    cur++;
                    flushLiteral();
                    // On a continuation line the statement's own marker names an earlier line, so
                    // the first expansion on it brings the right number along.
                    if (!lineMarked) {
                        lineMarked = true;
                        *ptr++ = LineNumber;
                        *ptr++ = ushort(m_lineNo);
                    }
                    term = 0;
                    tok = VarRef;
                    c = *cur;
                    if (c == '[') {
                        // Four units for token, hash and length. An environment reference has no
                        // hash and makes do with two.
                        ptr += 4;
                        tok = PropertyRef;
                        term = ']';
                        c = *++cur;
                    } else if (c == '{') {
                        ptr += 4;
                        term = '}';
                        c = *++cur;
                    } else if (c == '(') {
                        ptr += 2;
                        tok = EnvRef;
                        term = ')';
                        c = *++cur;
                    } else {
                        ptr += 4;
                    }
                    xprPtr = ptr;
                    rtok = tok;
                    while ((c & 0xFF00) || c == '.' || c == '_'
                           || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                           || (c >= '0' && c <= '9') || (c == '/' && term)) {
                        *ptr++ = c;
                        if (++cur == end) {
                            // The name reaches the end of the line. With c at 0 it is not taken
                            // for a function call, and a missing terminator is reported as
                            // end-of-line.
                            c = 0;
                            goto notfunc;
                        }
                        if (timeIsUpAt(cur))
                            goto stopped;
                        c = *cur;
                    }
                    if (tok == VarRef && c == '(')
                        tok = FuncRef;
                notfunc:
                    if (ptr == xprPtr)
                        languageWarning(QStringLiteral("Missing name in expansion"));
                    if (quote)
                        tok |= QuotedFlag;
                    if (needSep) {
                        tok |= needSep;
                        wordCount++;
                    }
                    tlen = int(ptr - xprPtr);
                    clampPiece(true);
                    // Only plain variable references are looked up among the special names; a
                    // function or property called "_LINE_" remains what it is.
                    if (rtok != VarRef || (tok & KindMask) == FuncRef
                        || !resolveSpecialVariable(xprPtr, tlen, needSep, &ptr)) {
                        if (rtok == VarRef || rtok == PropertyRef) {
                            xprPtr[-4] = tok;
                            const uint hash = valueHash(reinterpret_cast<const QChar *>(xprPtr), tlen);
                            xprPtr[-3] = ushort(hash);
                            xprPtr[-2] = ushort(hash >> 16);
                            xprPtr[-1] = ushort(tlen);
                        } else {
                            xprPtr[-2] = tok;
                            xprPtr[-1] = ushort(tlen);
                        }
                    }
                    if ((tok & KindMask) == FuncRef) {
                        cur++;
                    funcCall:
                        {
                            // Saves the state around the call, so that arguments can contain
                            // further calls. The terminator goes along too: "}" for "$${f(x)}",
                            // which is checked after the ")", and ":" as the mark of a test call.
                            CallFrame frame;
                            frame.parens = parens;
                            frame.quote = quote;
                            frame.terminator = term;
                            frame.context = context;
                            frame.argc = argc;
                            frame.wordCount = wordCount;
                            xprStack.append(frame);
                        }
                        parens = 0;
                        quote = 0;
                        term = 0;
                        argc = 1;
                        context = CallArgs;
                    nextToken:
                        wordCount = 0;
                    nextWord:
                        ptr += (context == TestWords) ? 4 : 2;
                        xprPtr = ptr;
                        needSep = NewWordFlag;
                        goto newWord;
                    }
                    if (term) {
                    checkTerm:
                        if (c != term) {
                            syntaxError(QStringLiteral("Missing %1 terminator [found %2]")
                                            .arg(QChar(term))
                                            .arg(c ? QString(QChar(c)) : QStringLiteral("end-of-line")),
                                        true);
                            // Silences further messages up to the next statement, as they would
                            // probably stem from the same mistake.
                            m_inError = true;
                            // go on as if the terminator had been there
                        } else {
                            cur++;
                        }
                    }
                joinToken:
                    ptr += (context == TestWords) ? 4 : 2;
                    xprPtr = ptr;
                    // What follows an expansion directly belongs to the same word, so the next
                    // piece must not start or count a new one.
                    needSep = 0;
                    goto nextChr;
                }
            } else if (c == '\\') {
                static const char symbols[] = "[]{}()$\\'\"";
                ushort c2;
                // The test for null matters to strchr, which would also find the terminator of
                // symbols; it cannot come up here, because the text was cut at its first null
                // character. Before other characters the backslash stays in the text.
                if (cur != end && !((c2 = *cur) & 0xff00) && std::strchr(symbols, c2)) {
                    c = c2;
                    cur++;
                } else {
                    deprecationWarning(QStringLiteral("Unescaped backslashes are deprecated"));
                }
            } else if (quote) {
                if (c == quote) {
                    quote = 0;
                    goto nextChr;
                } else if (c == '!' && ptr == xprPtr && context == TestWords) {
                    m_invert++;
                    goto nextChr;
                }
            } else if (c == '\'' || c == '"') {
                // Quotes may begin in the middle of a word and are not stored. They just keep
                // blanks and operators from being interpreted; expansions still take place.
                quote = c;
                goto nextChr;
            } else if (context == CallArgs) {
                if (c == ' ' || c == '\t') {
                    flushRhsLiteral();
                    goto nextWord;
                } else if (c == '(') {
                    ++parens;
                } else if (c == ')') {
                    // Parentheses within an argument are text and are counted, so in "f(a(b,c),d)"
                    // the inner comma does not separate and argc ends up as 2. The call ends at
                    // the ")" that has no partner.
                    if (--parens < 0) {
                        flushRhsLiteral();
                        *ptr++ = ArgsEnd;
                        const int theArgc = argc;
                        {
                            const CallFrame top = xprStack.takeLast();
                            parens = top.parens;
                            quote = top.quote;
                            term = top.terminator;
                            context = top.context;
                            argc = top.argc;
                            wordCount = top.wordCount;
                        }
                        if (term == ':') {
                            finalizeCall(tokPtr, buf, ptr, theArgc);
                            goto nextItem;
                        } else if (term == '}') {
                            // In "$${f(x)}" the closing brace has to follow now; c is looked at
                            // without moving on, as checkTerm expects.
                            c = (cur == end) ? 0 : *cur;
                            goto checkTerm;
                        } else {
                            goto joinToken;
                        }
                    }
                } else if (!parens && c == ',') {
                    flushRhsLiteral();
                    *ptr++ = ArgNext;
                    argc++;
                    goto nextToken;
                }
            } else if (context == TestWords) {
                if (c == ' ' || c == '\t') {
                    flushLhsLiteral();
                    goto nextWord;
                } else if (c == '(') {
                    flushLhsLiteral();
                    if (wordCount != 1) {
                        if (wordCount)
                            syntaxError(QStringLiteral("Extra characters after test expression."), true);
                        else
                            syntaxError(QStringLiteral("Opening parenthesis without prior test name."), true);
                        // The call is still parsed to its end, without a name, so that its
                        // arguments are not taken for tests.
                        ptr = buf;   // the collected words are dropped
                    }
                    *ptr++ = TestCall;
                    term = ':';
                    goto funcCall;
                } else if (c == '!' && ptr == xprPtr) {
                    m_invert++;
                    goto nextChr;
                } else if (c == ':') {
                    flushLhsLiteral();
                    finalizeCond(tokPtr, buf, ptr, wordCount);
                    // A preceding word or call has moved the state on, so StFresh means there was
                    // nothing in front of the ":". After "else" or for() it is accepted, whereas
                    // "|" below demands a real condition.
                    if (m_state == StFresh)
                        syntaxError(QStringLiteral("And operator without prior condition."), false);
                    else
                        m_operator = AndOperator;
                nextItem:
                    ptr = buf;
                    goto nextToken;
                } else if (c == '|') {
                    flushLhsLiteral();
                    finalizeCond(tokPtr, buf, ptr, wordCount);
                    if (m_state != StAfterCondition)
                        syntaxError(QStringLiteral("Or operator without prior condition."), false);
                    else
                        m_operator = OrOperator;
                    goto nextItem;
                } else if (c == '{') {
                    flushLhsLiteral();
                    finalizeCond(tokPtr, buf, ptr, wordCount);
                    flushCond(tokPtr);
                    // Must follow flushCond() at once: a scope with brace depth 0 would be closed
                    // by the next statement. Without a condition in front no scope is opened, and
                    // the brace just raises the depth of the current one.
                    m_scopes.last().braceDepth++;
                    if (mode == TestMode)
                        syntaxError(QStringLiteral("Opening scope not permitted in this context."), true);
                    goto nextItem;
                } else if (c == '}') {
                    flushLhsLiteral();
                    finalizeCond(tokPtr, buf, ptr, wordCount);
                    flushScopes(tokPtr);
                closeScope:
                    if (!m_scopes.last().braceDepth) {
                        syntaxError(QStringLiteral("Excess closing brace."), false);
                    } else if (!--m_scopes.last().braceDepth && m_scopes.size() != 1) {
                        // Reached for the last open brace of a nested frame. The state is then
                        // that of a new statement, so more can follow on the same line, and
                        // elsePending on the outer frame still allows an else.
                        leaveScope(tokPtr);
                        m_state = StFresh;
                        m_canElse = false;
                        m_markLine = m_lineNo;
                    }
                    goto nextItem;
                } else if (c == '+') {
                    if (*cur == '=') {
                        cur++;
                        tok = AssignAppend;
                        goto doOp;
                    }
                } else if (c == '-') {
                    if (*cur == '=') {
                        cur++;
                        tok = AssignRemove;
                        goto doOp;
                    }
                } else if (c == '*') {
                    if (*cur == '=') {
                        cur++;
                        tok = AssignAppendUnique;
                        goto doOp;
                    }
                } else if (c == '~') {
                    if (*cur == '=') {
                        cur++;
                        tok = AssignReplace;
                        goto doOp;
                    }
                } else if (c == '=') {
                    tok = AssignSet;
                doOp:
                    flushLhsLiteral();
                    flushCond(tokPtr);
                    putLineMarker(tokPtr);
                    if (mode == TestMode) {
                        syntaxError(QStringLiteral("Assignment not permitted in this context."), true);
                    } else if (wordCount != 1) {
                        syntaxError(QStringLiteral("Assignment needs exactly one word on the left hand side."), true);
                    } else {
                        putBlock(tokPtr, buf, uint(ptr - buf));
                    }
                    putTok(tokPtr, tok);
                    context = ValueWords;
                    // Skips the unit for the hint, which flushValueList() or the error path fills
                    // in. From here on the value is collected directly behind it in the token
                    // string.
                    ptr = ++tokPtr;   // the size hint
                    goto nextToken;
                }
            } else if (context == ValueWords) {
                if (c == ' ' || c == '\t') {
                    flushRhsLiteral();
                    goto nextWord;
                } else if (c == '{') {
                    ++parens;
                } else if (c == '}') {
                    // A brace that was not opened in the value closes the scope, as in "x { A = b
                    // }". Balanced braces are part of the value.
                    if (!parens) {
                        flushRhsLiteral();
                        flushValueList();
                        context = TestWords;
                        goto closeScope;
                    }
                    --parens;
                } else if (c == '=') {
                    if (indent < lastIndent)
                        languageWarning(QStringLiteral("Possible accidental line continuation"));
                }
            }
            *ptr++ = c;
        nextChr:
            if (cur == end)
                goto lineEnd;
            if (timeIsUpAt(cur))
                goto stopped;
            c = *cur++;
        }

    lineEnd:
        if (lineCont) {
            // Inside quotes the line break becomes a blank and the word goes on; outside it ends
            // the word like any blank. The indentation of the next line is dropped in both cases.
            if (quote) {
                *ptr++ = ' ';
            } else {
                flushLiteral();
                needSep = NewWordFlag;
                ptr += (context == TestWords) ? 4 : 2;
                xprPtr = ptr;
            }
        } else {
            cur = cptr;
        flushLine:
            flushLiteral();
            if (quote) {
                syntaxError(QStringLiteral("Missing closing %1 quote").arg(QChar(quote)), true);
                if (!xprStack.isEmpty()) {
                    // The context in which the statement stood when its outermost call began,
                    // since context itself is still CallArgs; it decides how the statement is
                    // closed.
                    context = xprStack.at(0).context;
                    xprStack.clear();
                }
                goto closeErr;
            } else if (!xprStack.isEmpty()) {
                syntaxError(QStringLiteral("Missing closing parenthesis in function call"), true);
                context = xprStack.at(0).context;
                xprStack.clear();
            closeErr:
                if (context == ValueWords) {
                    // tokPtr has not moved since the assignment, so what was collected of the
                    // value is dropped and an empty one takes its place, which keeps the token
                    // string readable.
                    tokPtr[-1] = 0;   // size hint
                    putTok(tokPtr, ValueEnd);
                } else if (context == PureValueWords) {
                    putTok(tokPtr, ValueEnd);
                } else {
                    bogusTest(tokPtr, QString());
                }
            } else if (context == ValueWords) {
                flushValueList();
                if (parens)
                    languageWarning(QStringLiteral("Possible braces mismatch"));
            } else if (context == PureValueWords) {
                tokPtr = ptr;
                putTok(tokPtr, ValueEnd);
            } else {
                finalizeCond(tokPtr, buf, ptr, wordCount);
            }
            if (!cur || stopAtDeadline())
                break;
            ++m_lineNo;
            goto freshLine;
        }

        lastIndent = indent;
        lineMarked = false;
    ignore:
        // Also reached from a comment-only line, past the two assignments above: such a line
        // neither changes the indentation to compare with nor asks for a marker.
        cur = cptr;
        if (stopAtDeadline())
            break;
        ++m_lineNo;
    }

    flushScopes(tokPtr);
    if (m_scopes.size() > 1) {
        syntaxError(QStringLiteral("Missing closing brace(s)."), true);
    }
    while (!m_scopes.isEmpty())
        leaveScope(tokPtr);
stopped:
    // Stopped inside a line, the tokens are cut anywhere: the file is not ok.
    if (m_stopped)
        stoppedAtDeadline(pro);
    // Cuts off the unused part of the worst-case buffer. After a stop in the middle of a line,
    // open scopes have no valid length yet, hence the mark set on the ProFile above.
    tokBuff.resize(int(tokPtr - tokBase));
    *pro->tokensRef() = tokBuff;
    m_proFile = nullptr;
}
