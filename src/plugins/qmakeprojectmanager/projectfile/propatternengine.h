#pragma once

#include <QRegularExpression>
#include <QString>
#include <QVector>

class ProDeadline;

// What one match found: the offsets of the whole match and of each capture.
class ProPatternMatch
{
public:
    // False when the match did not end by itself: its step limit was reached,
    // its deadline passed, or the engine failed.
    bool isValid() const { return m_valid; }
    // The deadline passed during the match.
    bool wasStopped() const { return m_stopped; }
    bool hasMatch() const { return m_matched; }
    // -1 for a capture that did not take part.
    int capturedStart(int n = 0) const { return 2 * n < m_offsets.size() ? m_offsets.at(2 * n) : -1; }
    int capturedEnd(int n = 0) const { return 2 * n + 1 < m_offsets.size() ? m_offsets.at(2 * n + 1) : -1; }
    int capturedLength(int n = 0) const
    {
        const int start = capturedStart(n);
        return start < 0 ? 0 : capturedEnd(n) - start;
    }

private:
    friend class ProPatternEngine;
    bool m_valid = false;
    bool m_stopped = false;
    bool m_matched = false;
    QVector<int> m_offsets;
};

// One compiled pattern (engine syntax, UTF-16) and its matches: each match is
// held to a number of engine steps and, when those steps may look at many
// characters, asks the deadline at the engine's items (an automatic callout, kept
// off short matches, which it would slow) so that no single match outlasts it.
class ProPatternEngine
{
public:
    ProPatternEngine(const QString &pattern, QRegularExpression::PatternOptions options);
    ~ProPatternEngine();
    ProPatternEngine(const ProPatternEngine &) = delete;
    ProPatternEngine &operator=(const ProPatternEngine &) = delete;

    bool isValid() const { return m_code != nullptr; }
    QString errorString() const { return m_error; }

    // The subject must be well-formed UTF-16 (it is not checked again).
    void match(const QString &subject, int from, bool anchored, int stepLimit, ProDeadline *deadline,
               ProPatternMatch *out);

    // Matches whose steps may look at fewer characters than this are too short
    // to ask the deadline.
    static constexpr double UnwatchedWork = 1 << 22;
    // A match from from, allowed stepLimit steps, asks the deadline.
    static bool isWatched(const QString &subject, int from, bool anchored, int stepLimit);

private:
    void *compile(bool watched);

    struct Private;
    Private *d;
    QString m_pattern;
    QRegularExpression::PatternOptions m_options;
    void *m_code = nullptr;
    // The same pattern with the callout at every item; compiled when first needed.
    void *m_watchedCode = nullptr;
    QString m_error;
};
