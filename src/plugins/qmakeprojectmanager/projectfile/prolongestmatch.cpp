#include "prolongestmatch.h"

#include "prodeadline.h"
#include "propatternengine.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace {

// Steps after which the choice among the paths to a known end is taken
// from the paths walked so far.
const int CaptureWalkSteps = 1 << 15;
// A workspace that grows on demand, up to this many ints.
const int MaxWorkspace = 1 << 20;

struct Walk {
    int end = -1;          // match only here (walkPaths with an end), else -1
    int best = -1;         // the furthest end seen
    int captureCount = 0;
    QVector<int> *captures = nullptr;
    QVector<int> other;
    bool dfa = false;      // the DFA matcher runs: the pattern's end is no path's
    ProDeadline *deadline = nullptr;
    bool stopped = false;
    // Ticking code: the work of one character, the work done and allowed.
    qint64 characterWork = 0;
    qint64 work = 0;
    qint64 workLimit = 0;
    bool spent = false;
};

// The number of the callouts the engine puts at every item.
const uint32_t AutomaticCallout = 255;
// The callout of the ticking path, at every character.
const uint32_t CharacterCallout = 2;
// A character's work (pattern characters) that asks the deadline once more.
const qint64 WorkPerQuestion = 256;

void capturesOf(const pcre2_callout_block *block, int captureCount, QVector<int> *captures)
{
    captures->fill(-1, 2 * captureCount);
    for (uint i = 1; i < block->capture_top && int(i) <= captureCount; ++i) {
        const PCRE2_SIZE from = block->offset_vector[2 * i];
        const PCRE2_SIZE to = block->offset_vector[2 * i + 1];
        if (from != PCRE2_UNSET && to != PCRE2_UNSET) {
            (*captures)[2 * (i - 1)] = int(from);
            (*captures)[2 * (i - 1) + 1] = int(to);
        }
    }
}

// Among paths that match as far, QRegExp takes the captures that, one after
// the other, start first (one that took part before one that did not), then
// are the longest.
bool isPreferred(const QVector<int> &captures, const QVector<int> &than)
{
    for (int i = 0; i + 1 < captures.size(); i += 2) {
        const int start = captures.at(i);
        const int otherStart = than.at(i);
        const int length = captures.at(i + 1) - start;
        const int otherLength = than.at(i + 1) - otherStart;
        if (start == otherStart && length == otherLength)
            continue;
        if (start != otherStart) {
            if (start < 0 || otherStart < 0)
                return start >= 0;
            return start < otherStart;
        }
        return length > otherLength;
    }
    return false;
}

// At every item (watched code): stops once the deadline has passed. Where the
// pattern ends: remembers the end and makes the engine go on with the next
// path, or accepts the path that ends where asked.
int atCallout(pcre2_callout_block *block, void *data)
{
    Walk *walk = static_cast<Walk *>(data);
    if (block->callout_number == AutomaticCallout) {
        if (!walk->deadline || !walk->deadline->passed())
            return 0;
        walk->stopped = true;
        return PCRE2_ERROR_CALLOUT;
    }
    if (block->callout_number == CharacterCallout) {
        walk->work += walk->characterWork;
        if (walk->work > walk->workLimit) {
            walk->spent = true;
            return PCRE2_ERROR_CALLOUT;
        }
        // Each character costs as much as the pattern is long: the deadline
        // is asked as often.
        for (qint64 asked = 0; asked < walk->characterWork; asked += WorkPerQuestion) {
            if (walk->deadline && walk->deadline->passed()) {
                walk->stopped = true;
                return PCRE2_ERROR_CALLOUT;
            }
        }
        return 0;
    }
    if (walk->dfa)
        return 0;
    const int position = int(block->current_position);
    if (walk->end >= 0 && position != walk->end)
        return 1;
    if (position > walk->best) {
        walk->best = position;
        if (walk->captures)
            capturesOf(block, walk->captureCount, walk->captures);
    } else if (position == walk->best && walk->captures) {
        QVector<int> &other = walk->other;
        capturesOf(block, walk->captureCount, &other);
        if (isPreferred(other, *walk->captures))
            walk->captures->swap(other);
    }
    // Every path to the end is looked at for its captures; without them
    // nothing can end further than the text does.
    if (walk->captures || position != int(block->subject_length))
        return 1;
    return PCRE2_ERROR_CALLOUT;
}

} // namespace

ProLongestMatch::ProLongestMatch(const QString &translated, bool caseInsensitive)
    : m_text(QStringLiteral("(?:%1)(?C1)").arg(translated))
    , m_caseInsensitive(caseInsensitive)
{
    m_code = compile(false);
    if (!m_code)
        return;
    uint32_t count = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &count);
    m_captureCount = int(count);
    uint32_t backReference = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_BACKREFMAX, &backReference);
    m_pathsOnly = backReference > 0;
    m_context = pcre2_match_context_create(nullptr);
}

pcre2_code *ProLongestMatch::compile(bool watched)
{
    return compile(m_text, watched);
}

pcre2_code *ProLongestMatch::compile(const QString &text, bool watched)
{
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_DOTALL | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_START_OPTIMIZE;
    if (m_caseInsensitive)
        options |= PCRE2_CASELESS;
    if (watched)
        options |= PCRE2_AUTO_CALLOUT;
    int error = 0;
    PCRE2_SIZE offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), options, &error,
                         &offset, nullptr);
}

pcre2_code *ProLongestMatch::code(const QString &subject, int start, int stepLimit, ProDeadline *deadline)
{
    if (!deadline || !ProPatternEngine::isWatched(subject, start, true, stepLimit))
        return m_code;
    if (!m_watchedCode)
        m_watchedCode = compile(true);
    return m_watchedCode ? m_watchedCode : m_code;
}

ProLongestMatch::~ProLongestMatch()
{
    pcre2_match_context_free(m_context);
    pcre2_code_free(m_code);
    pcre2_code_free(m_watchedCode);
    pcre2_code_free(m_tickingCode);
}

ProLongestMatch::Result ProLongestMatch::longest(const QString &subject, int start, int stepLimit,
                                                 ProDeadline *deadline, qint64 *work, int *end,
                                                 QVector<int> *captures)
{
    const qint64 allowed = *work;
    *work = 0;
    if (!m_code || !m_context)
        return Failed;
    if (m_pathsOnly)
        return walkPaths(subject, start, -1, stepLimit, deadline, end, captures);

    Walk walk;
    walk.dfa = true;
    walk.deadline = deadline;
    // The matcher's step limit does not count its work at each character,
    // where every item of the pattern may be alive.
    walk.characterWork = m_text.size();
    walk.workLimit = allowed;
    const qint64 mostWork = walk.characterWork * (subject.size() - start + 1);
    pcre2_code *code = m_code;
    if (mostWork > allowed || (deadline && mostWork > qint64(ProPatternEngine::UnwatchedWork))) {
        if (!m_tickingCode)
            m_tickingCode = compile(m_text + QStringLiteral("|(?:(?C2)[\\s\\S])*(?!)"), false);
        if (!m_tickingCode)
            return Failed;
        code = m_tickingCode;
    }
    pcre2_set_match_limit(m_context, uint32_t(stepLimit));
    pcre2_set_depth_limit(m_context, uint32_t(stepLimit));
    pcre2_set_callout(m_context, atCallout, &walk);
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    if (!data)
        return Failed;
    std::vector<int> workspace(1000);
    int rc = 0;
    for (;;) {
        rc = pcre2_dfa_match(code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()), PCRE2_SIZE(subject.size()),
                             PCRE2_SIZE(start), PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, data, m_context,
                             workspace.data(), workspace.size());
        if (rc != PCRE2_ERROR_DFA_WSSIZE || workspace.size() >= size_t(MaxWorkspace))
            break;
        workspace.resize(workspace.size() * 4);
    }
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data);
    const int matchEnd = rc >= 0 ? int(ovector[1]) : -1;
    pcre2_match_data_free(data);
    pcre2_set_callout(m_context, nullptr, nullptr);
    *work = code == m_code ? mostWork : walk.work;
    if (walk.stopped)
        return Stopped;
    if (walk.spent)
        return Spent;
    if (rc == PCRE2_ERROR_NOMATCH)
        return NotFound;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_DFA_WSSIZE)
        return MoreSteps;
    if (rc < 0)
        return Failed;
    *end = matchEnd;
    if (!captures)
        return Found;
    // The DFA matcher keeps no captures: the first path that ends there gives them.
    int found = -1;
    return walkPaths(subject, start, matchEnd, stepLimit, deadline, &found, captures);
}

ProLongestMatch::Result ProLongestMatch::capturesAt(const QString &subject, int start, int end, int stepLimit,
                                                    ProDeadline *deadline, QVector<int> *captures)
{
    if (!m_code || !m_context)
        return Failed;
    int found = -1;
    return walkPaths(subject, start, end, stepLimit, deadline, &found, captures);
}

// Every path of the pattern from start, up to its end: the furthest end (end
// < 0) or the paths ending at end, and the captures QRegExp takes there.
ProLongestMatch::Result ProLongestMatch::walkPaths(const QString &subject, int start, int end, int stepLimit,
                                                   ProDeadline *deadline, int *found, QVector<int> *captures)
{
    Walk walk;
    walk.end = end;
    walk.captureCount = m_captureCount;
    walk.captures = captures;
    walk.deadline = deadline;
    pcre2_code *code = this->code(subject, start, stepLimit, deadline);
    pcre2_set_match_limit(m_context, uint32_t(stepLimit));
    pcre2_set_depth_limit(m_context, uint32_t(stepLimit));
    pcre2_set_callout(m_context, atCallout, &walk);
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!data)
        return Failed;
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()), PCRE2_SIZE(subject.size()),
                               PCRE2_SIZE(start), PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, data, m_context);
    pcre2_match_data_free(data);
    pcre2_set_callout(m_context, nullptr, nullptr);
    if (walk.stopped)
        return Stopped;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT) {
        // With the end known (asked for, or the text's), a walk given this
        // many steps takes the captures of the paths it looked at.
        const int knownEnd = end >= 0 ? end : subject.size();
        if (walk.best != knownEnd || stepLimit < CaptureWalkSteps)
            return MoreSteps;
    }
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_CALLOUT)
        return Failed;
    if (walk.best < 0)
        return NotFound;
    *found = walk.best;
    return Found;
}
