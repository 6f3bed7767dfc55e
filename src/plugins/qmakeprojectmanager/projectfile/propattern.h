#pragma once

#include "propatternengine.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class ProDeadline;
class ProLongestMatch;

// A regular expression written in QRegExp syntax, as project files write them,
// run by an engine whose work is bounded: the pattern is translated once, its
// repetitions are weighed before anything is compiled, and every search is
// charged, before it runs, at what it may cost (the characters each attempt may
// look at and the engine steps it is allowed), so that neither a pattern nor a
// long value can hold an evaluation beyond its budget.
// Matches are those of QRegExp: the longest at the leftmost position, and
// texts seen as UTF-16 units.
class ProPattern
{
public:
    // Atoms times the counts of the repetitions around them: a pattern weighing
    // more is refused before it is compiled.
    static constexpr qint64 MaxWeight = 100000;
    // A longer pattern is refused before it is translated.
    static constexpr int MaxLength = MaxWeight / 2;
    // Engine steps one attempt may take before the search is repeated with more.
    static constexpr int FirstStepLimit = 8;
    // An attempt that needs more steps than this is refused.
    static constexpr int LastStepLimit = 1 << 23;
    // Work units (as QMakeBuiltinHelpers counts them) of one allowed engine step.
    static constexpr qint64 StepWork = 32;
    // Work units of one pattern item the leftmost-longest pass keeps alive at
    // one character.
    static constexpr qint64 ItemWork = 1;

    // Work may be charged while budget.charge says true; budget.left gives the
    // work still allowed. A match stops (Refused) once the deadline has passed.
    struct Budget {
        std::function<qint64()> left;
        std::function<bool(qint64)> charge;
        ProDeadline *deadline = nullptr;
    };

    enum Outcome {
        Matched,
        NotMatched,
        Refused,  // the budget is spent, an attempt backtracks past LastStepLimit, the deadline passed,
                  // or the engine cannot compile the pattern
        TooLong   // replace: the result would be longer than asked
    };

    ProPattern(const QString &pattern, Qt::CaseSensitivity cs);

    const QString &pattern() const { return m_pattern; }
    // QRegExp would reject it (nothing matches).
    bool isValid() const { return m_valid; }
    // The repetitions weigh more than MaxWeight.
    bool isTooLarge() const { return m_tooLarge; }
    // Why the engine could not compile the translated pattern (its uses are then
    // Refused); empty while it could or was not asked.
    const QString &compileError() const { return m_compileError; }
    // Longer than MaxLength (isTooLarge is then true too).
    bool isTooLong() const { return m_tooLong; }
    // What compiling costs, charged by the owner once per compiled pattern.
    qint64 compileWork() const;
    // Set when the last Refused outcome came from backtracking, not the budget.
    bool backtracksTooMuch() const { return m_backtracks; }

    // The whole text matches.
    Outcome exactMatch(const QString &text, Budget &budget);
    // The leftmost match at or after from: *start and *length.
    Outcome search(const QString &text, int from, Budget &budget, int *start, int *length);
    // QString::replace with a QRegExp: every match replaced by after, where "\N"
    // stands for capture N; after an empty match the search goes on one further.
    // The result may not grow past maxLength (Refused then, budget untouched).
    Outcome replace(const QString &text, const QString &after, int maxLength, Budget &budget, QString *out);

private:
    enum Mode { Search, Whole };
    // The compiled pattern (whole: anchored at the end too); null when invalid.
    ProPatternEngine *engine(bool whole);
    // The step limit after limit for one attempt; false past LastStepLimit.
    bool moreSteps(int *limit);
    // The characters attempts at from..to may look at, in a text of length size.
    qint64 scanWork(qint64 size, qint64 from, qint64 to) const;
    // One match, charged; *match receives it.
    Outcome run(const QString &subject, int from, Mode mode, Budget &budget, ProPatternMatch *match);
    // Start and end of a match, then of each capture (-1: did not take part).
    struct Extent {
        QVector<int> bounds;
    };
    // The match found at its start made the longest one there, as QRegExp
    // takes it; charged like a search.
    Outcome lengthen(const QString &subject, bool mapped, bool withCaptures, Budget &budget, Extent *found);

    QString m_pattern;
    QString m_translated;
    QRegularExpression::PatternOptions m_options;
    bool m_valid = false;
    bool m_tooLarge = false;
    bool m_tooLong = false;
    QString m_compileError;
    // The pattern has no repetition and no alternative: its matches at one
    // place are one.
    bool m_oneLength = false;
    std::shared_ptr<ProLongestMatch> m_longest;
    bool m_backtracks = false;
    qint64 m_weight = 0;
    // The most characters one attempt may look at; -1: no bound.
    qint64 m_maxScan = -1;
    int m_captureCount = 0;
    // By whole-match flag.
    std::unique_ptr<ProPatternEngine> m_engines[2];
};
