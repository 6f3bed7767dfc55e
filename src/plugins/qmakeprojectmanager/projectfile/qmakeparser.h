#pragma once

#include "profilecache.h"

#include <QString>
#include <QVector>

class ProDeadline;
class ProFile;
class ProFileCache;
class QMakeVfs;
class QMakeParserHandler;

// Tokenizes project-file text into a ProFile token block. Never refuses a text
// for its syntax: problems go to the handler and mark the block not ok.
class QMakeParser
{
public:
    enum ParseFlag {
        ParseDefault = 0,
        ParseCached = 1,
        ParseWarnMissing = 2
    };
    enum GrammarMode {
        FullMode = 0,
        TestMode = 1,
        ValueMode = 2
    };

    QMakeParser(ProFileCache *cache, QMakeVfs *vfs, QMakeParserHandler *handler);
    virtual ~QMakeParser();

    // readBudget, when given, holds the bytes a read of the file may take and is
    // lowered by what was read; a longer file is not read (and not remembered as
    // unreadable) and the budget becomes -1. A file from the cache reads nothing.
    // unread, when given, takes the "Cannot read" line of a file that could not be
    // read, this time or when the cache remembered it, instead of the handler; it
    // stays empty where nothing is said (a missing file without ParseWarnMissing).
    // stamp, when given, takes the file as it was when the block given was read (or
    // its read failed).
    ProFile *parseFile(const QString &fileName, int flags = ParseDefault, qint64 *readBudget = nullptr,
                       QString *unread = nullptr, ProFileCache::Stamp *stamp = nullptr);
    ProFile *parseText(const QString &text, const QString &name, int line = 1, GrammarMode mode = FullMode);
    void forgetCachedFile(const QString &fileName);
    // Parsing stops (the file is not ok and not kept) once the deadline has
    // passed; parseFile starts it when it does not run yet.
    void setDeadline(ProDeadline *deadline) { m_deadline = deadline; }

private:
    enum StatementState { StFresh = 0, StAfterControl = 1, StAfterCondition = 2 };
    enum PendingOperator { NoOperator, AndOperator, OrOperator };
    enum WordContext { TestWords = 0, ValueWords = 1, PureValueWords = 2, CallArgs = 3 };
    enum { NestLoop = 1, NestFunction = 2 };

    struct ScopeFrame {
        ushort *start = nullptr;   // reserved length units; null for the outermost
        int braceDepth = 0;
        bool oneLine = false;
        bool elsePending = false;
        uchar nest = 0;
    };
    struct CallFrame {
        int parens;
        int argc;
        int wordCount;
        WordContext context;
        ushort quote;
        ushort terminator;
    };

    // ioError: why the file could not be read, when that is what failed.
    bool readFile(ProFile *pro, const QString &fileName, int flags, qint64 *readBudget, QString *ioError);
    // The "Cannot read" line of a failed read, to unread or the handler, where the
    // flags and the file's existence say it is said.
    void sayUnread(const QString &fileName, int flags, const QString &ioError, QString *unread);
    void tokenize(ProFile *pro, const QString &text, int line, GrammarMode mode);

    void putLineMarker(ushort *&tokPtr);
    void putOperator(ushort *&tokPtr);
    void enterScope(ushort *&tokPtr, bool oneLine, StatementState state);
    void leaveScope(ushort *&tokPtr);
    void flushScopes(ushort *&tokPtr);
    void flushCond(ushort *&tokPtr);
    void finalizeTest(ushort *&tokPtr);
    void bogusTest(ushort *&tokPtr, const QString &message);
    void finalizeCond(ushort *&tokPtr, ushort *uc, ushort *ptr, int wordCount);
    void finalizeCall(ushort *&tokPtr, ushort *uc, ushort *ptr, int argc);
    bool resolveSpecialVariable(ushort *xprPtr, int tlen, ushort needSep, ushort **ptr);

    void syntaxError(const QString &text, bool markNotOk);
    // The block is not ok: its time ran out at the current line.
    void stoppedAtDeadline(ProFile *pro);
    void languageWarning(const QString &text);
    void deprecationWarning(const QString &text);
    void report(int type, const QString &text);

    ProFileCache *m_cache;
    QMakeVfs *m_vfs;
    QMakeParserHandler *m_handler;

    // work: what was done since the last question (see ProDeadline::passed).
    bool stopAtDeadline(qint64 work = 1);
    // The length of text before its first U+0000 and the "_FILE_" references in
    // it, found piece by piece; false when the deadline stops the scan.
    bool scanBeforeTokens(const QString &text, int *inLength, int *fileRefs);

    ProDeadline *m_deadline = nullptr;
    // The last tokenize stopped at the deadline.
    bool m_stopped = false;
    ProFile *m_proFile = nullptr;
    int m_lineNo = 0;
    QVector<ScopeFrame> m_scopes;
    StatementState m_state = StFresh;
    int m_markLine = 0;
    bool m_inError = false;
    bool m_canElse = false;
    int m_invert = 0;
    PendingOperator m_operator = NoOperator;
    QString m_tmp;
};
