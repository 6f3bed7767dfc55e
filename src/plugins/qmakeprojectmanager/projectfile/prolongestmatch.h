#pragma once

#include <QString>
#include <QVector>

class ProDeadline;
struct pcre2_real_code_16;
struct pcre2_real_match_context_16;

// Among the matches of a translated pattern that start at one place, the
// longest, as QRegExp takes it. Where the pattern allows, the engine's DFA
// matcher finds it in one pass over the text; a pattern with back references
// is walked path after path. Both run under a step limit and, when they may
// look at much, ask the deadline as they go.
class ProLongestMatch
{
public:
    enum Result {
        Found,
        NotFound,
        MoreSteps,  // the step limit was reached
        Stopped,    // the deadline passed
        Spent,      // the work allowed is done
        Failed      // the engine refused the pattern or the text
    };

    // translated: in the engine's syntax, as ProPattern writes it.
    ProLongestMatch(const QString &translated, bool caseInsensitive);
    ~ProLongestMatch();
    ProLongestMatch(const ProLongestMatch &) = delete;
    ProLongestMatch &operator=(const ProLongestMatch &) = delete;

    bool isValid() const { return m_code != nullptr; }

    // The end of the longest match at start, and, when captures is given, its
    // captures (start and end of each; -1 for one that did not take part).
    // The DFA matcher's work grows with the pattern at every character: *work
    // holds the work it may do (pattern characters times text characters) and
    // receives the work it did; it gives Spent when it would do more.
    Result longest(const QString &subject, int start, int stepLimit, ProDeadline *deadline, qint64 *work, int *end,
                   QVector<int> *captures);

    // The captures of a match known to end at end.
    Result capturesAt(const QString &subject, int start, int end, int stepLimit, ProDeadline *deadline,
                      QVector<int> *captures);

private:
    pcre2_real_code_16 *compile(bool watched);
    pcre2_real_code_16 *compile(const QString &text, bool watched);
    // The code a match from start asks the deadline in when it must.
    pcre2_real_code_16 *code(const QString &subject, int start, int stepLimit, ProDeadline *deadline);
    Result walkPaths(const QString &subject, int start, int end, int stepLimit, ProDeadline *deadline, int *found,
                     QVector<int> *captures);

    QString m_text;
    bool m_caseInsensitive = false;
    pcre2_real_code_16 *m_code = nullptr;
    // The same with the callout at every item; compiled when first needed.
    pcre2_real_code_16 *m_watchedCode = nullptr;
    // For the DFA matcher: the same with a path that calls out at every
    // character and never matches (an item callout at every item can make
    // a large pattern too large to compile).
    pcre2_real_code_16 *m_tickingCode = nullptr;
    pcre2_real_match_context_16 *m_context = nullptr;
    int m_captureCount = 0;
    // The DFA matcher cannot run the pattern (back references).
    bool m_pathsOnly = false;
};
