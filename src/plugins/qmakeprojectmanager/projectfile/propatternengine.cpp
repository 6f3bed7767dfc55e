/*
 * Runs one PCRE2 pattern under two bounds, a step limit and a deadline. The constructor compiles
 * the plain code and the match context; a second code with callouts is built by the first match
 * heavy enough to be watched. Both codes share one match data block and one callout state, so
 * matches on one engine must not overlap. Results are copied out as plain offsets before the next
 * match overwrites them.
 */
#include "propatternengine.h"

#include "prodeadline.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

// Watched matches ask the deadline at every few items.
const unsigned CalloutsPerLook = 16;

struct CalloutState {
    ProDeadline *deadline = nullptr;
    unsigned countdown = 0;
    bool stopped = false;
};

// Returning 0 lets the match go on; the negative code ends it and becomes the result of
// pcre2_match. The deadline is asked at the 16th callout, the 32nd and so on, and stopped records
// that it was the cause.
int calloutStop(pcre2_callout_block *, void *data)
{
    CalloutState *state = static_cast<CalloutState *>(data);
    if (!state->deadline || ++state->countdown < CalloutsPerLook)
        return 0;
    state->countdown = 0;
    if (!state->deadline->passed())
        return 0;
    state->stopped = true;
    return PCRE2_ERROR_CALLOUT;
}

uint32_t compileOptions(QRegularExpression::PatternOptions options)
{
    // UTF mode is on whatever the options, so a surrogate pair counts as one character.
    uint32_t out = PCRE2_UTF;
    if (options & QRegularExpression::CaseInsensitiveOption)
        out |= PCRE2_CASELESS;
    if (options & QRegularExpression::DotMatchesEverythingOption)
        out |= PCRE2_DOTALL;
    if (options & QRegularExpression::MultilineOption)
        out |= PCRE2_MULTILINE;
    if (options & QRegularExpression::ExtendedPatternSyntaxOption)
        out |= PCRE2_EXTENDED;
    if (options & QRegularExpression::InvertedGreedinessOption)
        out |= PCRE2_UNGREEDY;
    if (options & QRegularExpression::DontCaptureOption)
        out |= PCRE2_NO_AUTO_CAPTURE;
    if (options & QRegularExpression::UseUnicodePropertiesOption)
        out |= PCRE2_UCP;
    return out;
}

} // namespace

struct ProPatternEngine::Private {
    pcre2_match_context *context = nullptr;
    pcre2_match_data *data = nullptr;
    pcre2_jit_stack *jitStack = nullptr;
    CalloutState callout;
};

ProPatternEngine::ProPatternEngine(const QString &pattern, QRegularExpression::PatternOptions options)
    : d(new Private)
    , m_pattern(pattern)
    , m_options(options)
{
    m_code = compile(false);
    if (!m_code)
        return;
    d->context = pcre2_match_context_create(nullptr);
    d->jitStack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
    pcre2_jit_stack_assign(d->context, nullptr, d->jitStack);
    // The context keeps this address, so match() resets the state in place rather than replacing
    // it.
    pcre2_set_callout(d->context, calloutStop, &d->callout);
}

void *ProPatternEngine::compile(bool watched)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    uint32_t options = compileOptions(m_options);
    if (watched)
        options |= PCRE2_AUTO_CALLOUT;
    // The engine's start-of-match shortcuts miss matches after a look-ahead
    // ("(?=a)b*a" in ".-a"); elsewhere they save much.
    if (m_pattern.contains(QLatin1String("(?=")) || m_pattern.contains(QLatin1String("(?!")))
        options |= PCRE2_NO_START_OPTIMIZE;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern.utf16()), PCRE2_SIZE(m_pattern.size()),
                                     options, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        const int length = pcre2_get_error_message(errorCode, buffer, sizeof(buffer) / sizeof(buffer[0]));
        m_error = length > 0 ? QString::fromUtf16(reinterpret_cast<const ushort *>(buffer), length)
                             : QStringLiteral("invalid pattern");
        return nullptr;
    }
    // Without the compiler the same matches run interpreted.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // The watched code has the same groups as the plain one, so the block made for the first
    // compile fits both.
    if (!d->data)
        d->data = pcre2_match_data_create_from_pattern(code, nullptr);
    return code;
}

ProPatternEngine::~ProPatternEngine()
{
    // PCRE2's free functions accept null, which is what remains when the pattern did not compile
    // or no match was watched.
    pcre2_jit_stack_free(d->jitStack);
    pcre2_match_data_free(d->data);
    pcre2_match_context_free(d->context);
    pcre2_code_free(static_cast<pcre2_code *>(m_code));
    pcre2_code_free(static_cast<pcre2_code *>(m_watchedCode));
    delete d;
}

bool ProPatternEngine::isWatched(const QString &subject, int from, bool anchored, int stepLimit)
{
    // Each step may look at what is left of the subject, at each start position.
    const double left = double(subject.size() - from + 1);
    return double(stepLimit) * left * (anchored ? 1.0 : left) > UnwatchedWork;
}

void ProPatternEngine::match(const QString &subject, int from, bool anchored, int stepLimit, ProDeadline *deadline,
                             ProPatternMatch *out)
{
    out->m_valid = false;
    out->m_stopped = false;
    out->m_matched = false;
    out->m_offsets.clear();
    if (!m_code)
        return;
    pcre2_set_match_limit(d->context, uint32_t(stepLimit));
    d->callout = CalloutState();
    d->callout.deadline = deadline;
    void *code = m_code;
    if (deadline && isWatched(subject, from, anchored, stepLimit)) {
        if (!m_watchedCode)
            m_watchedCode = compile(true);
        // If the watched compile fails, the plain code runs, held by the step limit alone.
        if (m_watchedCode)
            code = m_watchedCode;
    }
    uint32_t options = PCRE2_NO_UTF_CHECK;
    if (anchored)
        options |= PCRE2_ANCHORED;
    const int rc = pcre2_match(static_cast<pcre2_code *>(code), reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                               PCRE2_SIZE(subject.size()), PCRE2_SIZE(from), options, d->data, d->context);
    if (rc == PCRE2_ERROR_NOMATCH) {
        out->m_valid = true;
        return;
    }
    if (rc < 0) {
        // m_valid stays false here; m_stopped tells a passed deadline from a reached step limit.
        out->m_stopped = d->callout.stopped;
        return;
    }
    out->m_valid = true;
    out->m_matched = true;
    const uint32_t pairs = pcre2_get_ovector_count(d->data);
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(d->data);
    out->m_offsets.resize(int(2 * pairs));
    // "(a)|b" matching "b" at 0 gives 0, 1, -1, -1.
    for (uint32_t i = 0; i < 2 * pairs; ++i)
        out->m_offsets[int(i)] = ovector[i] == PCRE2_UNSET ? -1 : int(ovector[i]);
}
