#pragma once

#include "featuresearchpaths.h"
#include "prodeadline.h"
#include "proaskedpaths.h"
#include "propattern.h"
#include "qmakebuiltinhelpers.h"
#include "profunctionbody.h"
#include "provalue.h"
#include "provalueindex.h"
#include "provaluelist.h"
#include "provariablemap.h"
#include "qmakehandler.h"

#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class ProFile;
class ProFileGlobals;
class QMakeParser;
class QMakeVfs;
class QRegExp;

// Outcome of every evaluation step.
enum StepResult {
    StepFalse = 0,
    StepTrue = 1,
    StepError = 2,
    StepBreak = 3,
    StepNext = 4,
    StepReturn = 5
};

// The file and line being evaluated; line 0: none, 0xFFFF: file known, line not.
struct EvalLocation {
    ProFile *pro = nullptr;
    ushort line = 0;
};

// The state of one evaluation: variable scopes, user functions, the file and
// location stacks. Used by one thread at a time; holds no lock.
class ProFileEvaluatorCore
{
public:
    enum LoadFlag {
        LoadProOnly = 0,
        LoadSilently = 0x10,
        LoadUnrecorded = 0x20,
        // A missing file is said (unless silently) but the reading goes on without it.
        LoadOptional = 0x40
    };

    // Greatest number of scope maps (the global one and the function calls).
    static const int MaxScopeDepth = 100;
    // Passes of an endless loop before it is stopped.
    static const int MaxLoopPasses = 1000;
    // The longest "for(x, a..b)" range a project file may ask for.
    static const int MaxLoopRange = 1000000;
    // Blocks and expansions running inside each other; a text nested deeper
    // ends the evaluation instead of overflowing the thread's stack.
    static const int MaxNestingDepth = 2000;
    // Loop passes and user function calls in one evaluation, counted together:
    // nested loops and recursion that branches each stay within their own limits
    // yet could run for ever; past this the evaluation ends.
    static const int MaxEvaluationSteps = 1000000;
    // Values that variable and function expansions may yield in one evaluation,
    // with those of the lists that functions copy to change them: a variable that
    // grows by itself in a loop, or a long list changed in each call, would
    // otherwise take time and memory without end.
    static const qint64 MaxExpandedValues = 5000000;
    // Characters of one evaluation, counted together: those of the values each
    // expansion yields, of the variables built-in functions read through, and of
    // every new text. A value doubled in a loop, or a long value read in each
    // pass of a long loop, would otherwise take memory and time without end.
    static const qint64 MaxExpandedCharacters = 100000000;
    // The longest value an evaluation may make.
    static const int MaxValueLength = 10000000;
    // Look-ups and comparisons make no text: their work (in the units of
    // QMakeBuiltinHelpers::valueListContainsWork, about a nanosecond each) is
    // counted against MaxEvaluationSteps, this much as one step.
    static const int ComparisonWorkPerStep = 1000;
    // A folder entry that "files()" lists, with a look at its kind and real path,
    // costs the file system about as much as this many loop passes.
    static const int StepsPerFileEntry = 50;

    ProFileEvaluatorCore(ProFileGlobals *globals, QMakeParser *parser, QMakeVfs *vfs, QMakeHandler *handler);
    ~ProFileEvaluatorCore();

    // Value store
    ProValueList lookupValues(const ProValue &name) const;
    // The list of the name in the innermost scope, for any change (the name's
    // index is dropped).
    ProValueList &writableValues(const ProValue &name);
    ProVariableMap *findDefiningScope(const ProValue &name, ProVariableMap::iterator *entry);
    ProValue mapDeprecatedName(const ProValue &name);
    ProValue readProperty(const ProValue &name) const;
    bool isRemovalMarker(const ProValueList &list) const;

    // Expansion
    void expandPieces(const ushort *&tokPtr, ProValueList &list, bool joined);
    ProValueList expandToList(const ushort *&tokPtr, int sizeHint, bool joined);
    // The literal words that start the value at tokPtr, counted as the deadline
    // allows: a list of millions is made at its size once, not grown by copies
    // of it all (each copy one long step).
    int literalWordsAhead(const ushort *tokPtr);
    // Counts the values and characters an expansion yields; false (and the
    // evaluation abandoned) past a limit.
    bool chargeExpansion(const ProValueList &values);
    // Counts values made (expanded or copied) against MaxExpandedValues.
    bool chargeValues(qint64 count);
    // Counts characters read or moved; false (evaluation abandoned) past the budget.
    bool chargeCharacters(qint64 count);
    // What an evaluation says when its characters (or its project file) pass MaxExpandedCharacters.
    static QString tooManyCharactersMessage();
    // Counts a text of the given length before it is made; false (evaluation
    // abandoned) when it is longer than MaxValueLength or spends the budget.
    bool chargeNewText(qint64 length);
    // The values, counted as gone through by the function, character by
    // character; empty once the budget is spent.
    ProValueList scannedValues(const ProValueList &values, const ProValue &function);
    // The values joined by the separator, charged as a new text; false (and out
    // untouched) when the text may not be made.
    bool joinCharged(const ProValueList &values, const QString &separator, QString *out);
    // The text with every match of the pattern replaced, charged to the function;
    // false (and out untouched) when the result or the work would go past the limits.
    bool replaceCharged(const QString &text, ProPattern *pattern, const QString &after, QString *out,
                        const ProValue &function);
    // The pattern (QRegExp syntax) ready to match; null, with the evaluation
    // abandoned, when it is too large to compile.
    ProPattern *patternOf(const QString &text, Qt::CaseSensitivity cs, const ProValue &function);
    // The step budget as the pattern's budget, charged to the function.
    ProPattern::Budget patternBudget(const ProValue &function);
    // A pattern that refused to go on: the evaluation is abandoned; false.
    bool patternRefused(const ProPattern &pattern, const ProValue &function);
    // contains/infile: whether q, as a pattern, matches a whole value (none for
    // a plain q); the evaluation is abandoned when q is too large a pattern.
    QMakeBuiltinHelpers::WholeMatch wholeMatch(const QString &q, const ProValue &function);
    // Whether the evaluation must stop now: cancelled (silently), or its time is up
    // (abandoned, with the message naming the file and line reached). Every kind of
    // work asks this, directly or through the charges. work: what was done since
    // the last question, in questions (see ProDeadline::passed).
    bool mustStop(qint64 work = 1);
    // Asks the deadline for one value made or copied (its characters are the work).
    bool mustStopAtValue(const ProValue &value) { return mustStop(ProDeadline::questionsFor(value.size())); }
    // Appends the values (from the given index on) to list in pieces, asking the
    // deadline for each piece copied; false, with list partly grown, once it must stop.
    bool appendAsking(ProValueList &list, const ProValueList &values, int from = 0);
    // Values copied between two questions.
    static const int ValuesPerPiece = 1024;
    // Counts one loop pass (function null) or one call of the function against
    // MaxEvaluationSteps; false, with the evaluation abandoned, once it is spent.
    bool chargeEvaluationStep(const ProValue *function);
    bool chargeEvaluationSteps(qint64 steps, const ProValue *function);
    // Counts the work of look-ups and comparisons (see ComparisonWorkPerStep) as
    // steps of the function (null: of a loop).
    bool chargeComparisons(qint64 work, const ProValue *function);
    QList<ProValueList> collectCallArguments(const ushort *&tokPtr);
    void skipPieces(const ushort *&tokPtr);
    ProValue readHashedName(const ushort *&tokPtr) const;
    // wordMade (when set) is asked before each word is added; false ends the words there.
    ProValueList splitWords(const QString &text, ProFile *source = nullptr,
                            const std::function<bool()> &wordMade = std::function<bool()>()) const;

    void reportMessage(int type, const QString &text) const;
    void evalError(const QString &text) const { reportMessage(QMakeHandler::EvalError, text); }
    // Reports the reason once and marks the evaluation abandoned; returns false.
    bool abandonEvaluation(const QString &reason);
    ProFile *innermostFile() const;
    QString innermostDirectory() const;
    QString currentFilePath() const;

    // parseJson: the document's values as variables under prefix. What the walk
    // asks of its evaluation; an unset member asks nothing.
    struct JsonWalk {
        // Gets the characters of each value and key made, and the blocks it holds
        // once stored, before it is stored; false ends the walk (false).
        std::function<bool(qint64 characters, qint64 blocks)> charge;
        // The pieces of the array a string stands for (a marker left by the cut),
        // or null: the string is a string.
        std::function<const QVector<QByteArray> *(const QString &)> arrayOf;
        // One piece of such an array, parsed as the walk reaches it, so that no
        // more than one piece's elements are held at a time; false ends the walk.
        std::function<bool(const QByteArray &, QJsonArray *)> parsePiece;
    };
    static bool flattenJsonArray(const QJsonArray &array, const QString &prefix, ProVariableMap *map,
                                 const JsonWalk &walk = JsonWalk());
    // One array given as the texts of arrays of its elements in order.
    static bool flattenJsonArray(const QVector<QByteArray> &pieces, const QString &prefix, ProVariableMap *map,
                                 const JsonWalk &walk);
    static bool flattenJsonObject(const QJsonObject &object, const QString &prefix, ProVariableMap *map,
                                  const JsonWalk &walk = JsonWalk());

    // The end of an evaluation: what it wrote is dropped from the virtual file
    // system (and from the parsed-file cache).
    void releaseWrittenFiles();

    // Statements
    StepResult runBlock(const ushort *tokPtr);
    StepResult runBlockOf(ProFile *pro, int position);
    bool runConditionText(const QString &text, const QString &where, int line);
    bool resultIsTested(const ushort *next, bool inverted) const;
    bool configMatches(const ProValue &word, bool allowPattern);
    // inverted: the call stands after a "!".
    StepResult callTest(const ProValue &name, const ushort *&tokPtr, bool inverted = false);
    ProValueList callReplace(const ProValue &name, const ushort *&tokPtr);
    StepResult invokeUserFunction(const ProValue &name, const ProFunctionBody &body,
                                  const QList<ProValueList> &arguments, ProValueList *result);
    StepResult invokeUserTest(const ProFunctionBody &body, const QList<ProValueList> &arguments, const ProValue &name);
    StepResult runLoop(const ProValue &variable, const ushort *exprPtr, const ushort *bodyPtr);
    void runAssignment(ushort kind, const ProValueList &target, const ushort *&tokPtr);
    void normalizeTemplate();
    void substituteInList(ProValueList &list, const QString &pattern, const QString &replacement, bool global,
                          Qt::CaseSensitivity cs);
    static void removeEachValue(ProValueList &list, const ProValueList &values);

    // Files, includes and features
    StepResult runFile(ProFile *pro, QMakeHandler::EvalFileType type, int flags);
    // A file the parser gave up on is not evaluated; an included one is said and ends
    // the evaluation.
    StepResult refuseFileGivenUp(ProFile *pro, QMakeHandler::EvalFileType type);
    StepResult loadFile(const QString &fileName, QMakeHandler::EvalFileType type, int flags);
    StepResult loadFileGuarded(const QString &fileName, QMakeHandler::EvalFileType type, int flags);
    bool loadFileIntoMap(const QString &fileName, ProVariableMap *target, int flags);
    // Appends the file to QMAKE_INTERNAL_INCLUDED_FILES unless it is listed there.
    void noteIncluded(const ProValue &fileName);
    // optional: a missing feature is said (unless silent) but the reading goes on.
    StepResult loadFeature(const QString &name, bool silent, bool optional = false);
    void buildFeaturePaths();
    void buildSpecPaths();

    // Built-in functions (qmakebuiltins.cpp)
    static void fillBuiltinTables(QHash<ProValue, int> *replaceIds, QHash<ProValue, int> *testIds);
    ProValueList callBuiltinReplace(int id, const ProValue &name, const ProValueList &args);
    StepResult callBuiltinTest(int id, const ProValue &name, const ProValueList &args);
    static bool isTrueValue(const ProValue &value);
    // exists(): whether the path, or a name its wildcard matches, is there; asked
    // about with the answer.
    bool pathExistsAsked(const QString &path, const ProValue &function);
    QString resolveInCurrentDirectory(const QString &fileName) const;

    // State (the public face and the built-ins read and set these)
    ProFileEvaluatorCore *caller = nullptr;
    EvalLocation current;
    QVector<EvalLocation> locationStack;
    QVector<ProFile *> fileStack;
    ProVariableMap extraVariables;
    ProValueList extraConfigs;
    QString outputDirectory;
    int temporaryCounter = 0;
    bool hostBuild = false;
    QString specDirectory;
    QString specName;
    QString superCacheFile;
    QString configurationFile;
    QString cacheFile;
    QString stashFile;
    QString sourceRoot;
    QString buildRoot;
    QStringList extraSearchPaths;
    QStringList extraFeaturePaths;
    QStringList specSearchDirectories;
    QExplicitlySharedDataPointer<FeatureSearchPaths> featureSearchPaths;
    ProValue directorySeparator;
    QHash<ProValue, ProFunctionBody> testFunctions;
    QHash<ProValue, ProFunctionBody> replaceFunctions;
    ProValueList returnValue;
    ProScopeStack scopes;
    // The values of QMAKE_INTERNAL_INCLUDED_FILES as a set, for the list they were taken
    // from: while includedListed shares that list's storage, the list is unchanged (a
    // change to a shared list copies it first); a list changed otherwise is taken again.
    ProValueList includedListed;
    QSet<ProValue> includedSet;
    int nestingDepth = 0;
    int evaluationSteps = 0;
    qint64 comparisonWork = 0;
    qint64 expandedValues = 0;
    qint64 expandedCharacters = 0;
    // Set when nesting or calls went past their limits: every running block then
    // returns an error as soon as it regains control.
    bool evaluationAbandoned = false;
    // The time of this evaluation; a file read into a map shares its caller's.
    ProDeadline ownDeadline;
    ProDeadline *deadline = &ownDeadline;
    // The files this evaluation "wrote" into the virtual file system, released
    // when it ends; a file read into a map adds to its caller's.
    QSet<QString> ownWrittenFiles;
    QSet<QString> *writtenFiles = &ownWrittenFiles;
    // Every path this evaluation asked the file system about (a file it read or
    // could not, a path it tested), with the answer, and the first file it could not
    // go on without: one the parser gave up on, one it could not read where that is
    // said, a feature it could not find. A file read into a map adds to its caller's.
    struct FilesRead {
        ProAskedPaths asked;
        QString failed;
        void fail(const QString &fileName)
        {
            if (failed.isEmpty())
                failed = fileName;
        }
    };
    FilesRead ownFilesRead;
    FilesRead *filesRead = &ownFilesRead;
    // Whether the project tests the result of the built-in test being called (a "!"
    // before it, or an operator, a scope or an else after it, or it ends a block whose
    // result is tested), set before it runs: an include or load whose false result is
    // tested may find nothing (LoadOptional).
    bool callResultTested = false;
    // The nesting depth of the block whose result is tested, -1 for none: the
    // condition of if(), the body of a user test function whose call is tested. The
    // last call of that block gives its result.
    int testedBlockDepth = -1;
    // Set from another thread to end the evaluation at its next step, silently.
    const std::atomic<bool> *cancelRequest = nullptr;

    ProFileGlobals *globals;
    QMakeParser *parser;
    QMakeHandler *handler;
    QMakeVfs *vfs;

private:
    // Both false when the evaluation was abandoned and nothing was added.
    bool addValue(const ProValue &value, ProValueList &list, bool &pending, bool joined);
    bool addList(const ProValueList &values, ushort tok, ProValueList &list, bool &pending, bool joined);
    bool chargeGlue(const ProValue &target, int count, qint64 characters);
    // writableValues() keeping the name's index (for the operations that keep it
    // up to date).
    ProValueList &writableList(const ProValue &name);
    // +=, *= and -= on the variable's list.
    void appendValues(const ProValue &name, const ProValueList &values);
    void appendUniqueValues(const ProValue &name, const ProValueList &values);
    void removeValues(const ProValue &name, const ProValueList &values);
    // The index of the variable's list, brought up to date (a build is counted as
    // work of the operation); null while the list stays shorter than reach says,
    // or when the build would spend the budget.
    ProValueIndex *valueIndex(const ProValue &name, const ProValueList &list, qint64 reach,
                              const ProValue &operation);
    ProValueIndex::MustStop indexMustStop();
    ProValue readWord(const ushort *&tokPtr) const;
    ProValue sliceOfTokens(const ushort *chars, int length, uint hash, bool hashed) const;

    // Compiled patterns by text and case; cleared when full.
    QHash<QString, QSharedPointer<ProPattern>> m_patterns[2];
    // Reused while matching a pattern against the CONFIG values.
    mutable QString m_scratch;
    // By variable name; an index whose variable changed its list is dropped
    // when the table has grown to twice its last swept size.
    QHash<ProValue, ProValueIndex> m_valueIndexes;
    int m_valueIndexSweepSize = 16;
};
