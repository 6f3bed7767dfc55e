/*
 * Walks the token string of a parsed project file and carries out its statements. runBlock() reads
 * the statement tokens, expandPieces() gathers the words before them, and assignments, tests,
 * calls and loops work on those words. Variables live in a stack of scopes, with one more for each
 * running user function. Work is charged against budgets of steps, values and characters and
 * against the deadline; whichever runs out sets evaluationAbandoned, which callers must test
 * because results are then empty or partial. Other files run in the same scopes through
 * loadFile(), or in a second evaluator through loadFileIntoMap().
 */
#include "profileevaluatorcore.h"

#include "evaluatorstatics.h"
#include "profile.h"
#include "profileglobals.h"
#include "propathutils.h"
#include "prowildcard.h"
#include "protoken.h"
#include "qmakebuiltinhelpers.h"
#include "qmakeparser.h"
#include "qmakevfs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegExp>

#include <utility>

// Q_INIT_RESOURCE declares a function of the global namespace, so this wrapper has to stay outside
// the anonymous namespace below.
static void initFeatureResources()
{
    Q_INIT_RESOURCE(projectfile);
}

namespace {

// A block's length takes two 16-bit units, the low half first: the units 5 and 1 give 5 + 65536 =
// 65541. The pointer is left on the block's first unit.
inline uint blockLength(const ushort *&tokPtr)
{
    uint len = *tokPtr++;
    len |= uint(*tokPtr++) << 16;
    return len;
}

// A hashed name is two units of hash, one unit of length and then the characters. readHashedName()
// reads the same layout, so the two have to change together.
inline void skipHashedName(const ushort *&tokPtr)
{
    tokPtr += 2;
    const uint len = *tokPtr++;
    tokPtr += len;
}

inline void skipBlock(const ushort *&tokPtr)
{
    const uint len = blockLength(tokPtr);
    tokPtr += len;
}

} // namespace

ProFileEvaluatorCore::ProFileEvaluatorCore(ProFileGlobals *globals_, QMakeParser *parser_, QMakeVfs *vfs_,
                                           QMakeHandler *handler_)
    : globals(globals_), parser(parser_), handler(handler_), vfs(vfs_)
{
    // The initialiser of a local static runs once per process, even when evaluators are made on
    // several threads at the same time.
    static const bool resourcesReady = (initFeatureResources(), true);
    Q_UNUSED(resourcesReady)
    EvaluatorStatics::instance();
    // This outermost scope stays for the evaluator's whole life: function calls remove only the
    // scopes they added, so front() and back() are valid from here on.
    scopes.emplace_back();
}

ProFileEvaluatorCore::~ProFileEvaluatorCore() = default;

// ---------------------------------------------------------------------------
// Value store

bool ProFileEvaluatorCore::isRemovalMarker(const ProValueList &list) const
{
    // The marker is told by the storage it shares, not by its content, so a list that merely looks
    // the same is an ordinary value.
    return list.isSharedWith(EvaluatorStatics::instance().removalMarker);
}

// The innermost scope that has an entry decides, even if its list is empty. A removal marker ends
// the search as well, so a variable removed inside a function does not show the value of an outer
// scope again.
ProValueList ProFileEvaluatorCore::lookupValues(const ProValue &name) const
{
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        const auto entry = it->constFind(name);
        if (entry != it->constEnd()) {
            if (isRemovalMarker(*entry))
                return ProValueList();
            return *entry;
        }
    }
    return ProValueList();
}

ProValueList &ProFileEvaluatorCore::writableValues(const ProValue &name)
{
    // The caller may change the list in any way: an index sharing its storage
    // would make that change copy the whole list, so it goes.
    m_valueIndexes.remove(name);
    return writableList(name);
}

// Returns the list of the innermost scope and creates it there if needed, so a change made in a
// function does not reach the caller's variable. A value found further out is copied in first; a
// removal marker gives an empty list. Unlike writableValues() it leaves the value index alone, so
// whoever calls it must keep that index in step with the list or drop it.
ProValueList &ProFileEvaluatorCore::writableList(const ProValue &name)
{
    ProVariableMap &top = scopes.back();
    auto it = top.find(name);
    if (it != top.end()) {
        if (isRemovalMarker(*it))
            *it = ProValueList();
        return *it;
    }
    for (auto scope = scopes.rbegin() + 1; scope != scopes.rend(); ++scope) {
        const auto entry = scope->constFind(name);
        if (entry != scope->constEnd()) {
            ProValueList &created = top[name];
            if (!isRemovalMarker(*entry)) {
                // A function changes a copy of the list, as "$$name" would make
                // one: its values are counted alike.
                chargeValues(entry->size());
                created = *entry;
            }
            return created;
        }
    }
    return top[name];
}

// Finds the entry lookupValues() would read, but hands out the map that holds it. An unknown name
// and a removed one both give null, and entry is then left as it was.
ProVariableMap *ProFileEvaluatorCore::findDefiningScope(const ProValue &name, ProVariableMap::iterator *entry)
{
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        auto it = scope->find(name);
        if (it != scope->end()) {
            if (isRemovalMarker(*it))
                return nullptr;
            if (entry)
                *entry = it;
            return &*scope;
        }
    }
    return nullptr;
}

ProValue ProFileEvaluatorCore::mapDeprecatedName(const ProValue &name)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    const auto it = statics.deprecatedNames.constFind(name);
    if (it == statics.deprecatedNames.constEnd())
        return name;
    // The warning is sent at each use of the old name. Callers go on with the returned name, so
    // both spellings work on one variable.
    reportMessage(QMakeHandler::EvalWarnDeprecated,
                  QStringLiteral("Variable %1 is deprecated; use %2 instead.").arg(name.toText(), it->toText()));
    return *it;
}

ProValue ProFileEvaluatorCore::readProperty(const ProValue &name) const
{
    // This property is put together at each request from the folders buildSpecPaths() last stored;
    // the others are looked up in the globals.
    if (name == QLatin1String("QMAKE_MKSPECS"))
        return ProValue(specSearchDirectories.join(globals->pathListSeparator));
    return globals->properties.value(name);
}

// ---------------------------------------------------------------------------
// Nesting

namespace {

// Counts the blocks and expansions in progress. Past the limit the evaluation
// is abandoned: every running block returns an error as soon as it regains control.
class NestingGuard
{
public:
    explicit NestingGuard(ProFileEvaluatorCore *core)
        : m_core(core)
    {
        // The depth goes up even when the guard refuses entry, because the destructor lowers it in
        // either case. Only the guard that first passes the limit reports it; those met later find
        // the flag set and stay quiet.
        if (++m_core->nestingDepth > ProFileEvaluatorCore::MaxNestingDepth && !m_core->evaluationAbandoned) {
            m_core->evaluationAbandoned = true;
            m_core->evalError(QStringLiteral("Nesting too deep (depth > %1).")
                                  .arg(ProFileEvaluatorCore::MaxNestingDepth));
        }
    }
    ~NestingGuard() { --m_core->nestingDepth; }
    // This is false after any reason for abandoning, not just for depth, so a new block or
    // expansion does not start once a budget has run out.
    bool entered() const { return !m_core->evaluationAbandoned; }

private:
    ProFileEvaluatorCore *m_core;
};

// Marks the block at a depth as one whose result is tested, for as long as it runs.
class TestedBlock
{
public:
    // The earlier mark is put back at the end, so a tested call inside a tested block does not
    // lose the outer mark. A depth of -1 marks no block at all, since no running block has it.
    TestedBlock(ProFileEvaluatorCore *core, int depth)
        : m_core(core), m_before(core->testedBlockDepth)
    {
        m_core->testedBlockDepth = depth;
    }
    ~TestedBlock() { m_core->testedBlockDepth = m_before; }

private:
    ProFileEvaluatorCore *m_core;
    int m_before;
};

} // namespace

// ---------------------------------------------------------------------------
// Expansion

ProValue ProFileEvaluatorCore::sliceOfTokens(const ushort *chars, int length, uint hash, bool hashed) const
{
    // Names and words point into the token string of the file being evaluated.
    if (current.pro) {
        // Units that lie outside this token string, or are met while no file is current, are
        // copied further down, so the value does not depend on chars staying alive. hash is used
        // only if hashed says that the tokens carried one.
        const QString &tokens = current.pro->tokens();
        const ushort *base = reinterpret_cast<const ushort *>(tokens.constData());
        if (chars >= base && chars + length <= base + tokens.size()) {
            const int offset = int(chars - base);
            return hashed ? ProValue(tokens, offset, length, hash) : ProValue(tokens, offset, length);
        }
    }
    const QString copy(reinterpret_cast<const QChar *>(chars), length);
    return hashed ? ProValue(copy, 0, length, hash) : ProValue(copy);
}

// The units 0x5678, 0x1234, 3, 'F', 'O', 'O' give the name "FOO" with the hash 0x12345678. The
// stored hash goes into the value, and tokPtr ends behind the last character.
ProValue ProFileEvaluatorCore::readHashedName(const ushort *&tokPtr) const
{
    uint hash = *tokPtr++;
    hash |= uint(*tokPtr++) << 16;
    const int len = *tokPtr++;
    const ProValue v = sliceOfTokens(tokPtr, len, hash, true);
    tokPtr += len;
    return v;
}

ProValue ProFileEvaluatorCore::readWord(const ushort *&tokPtr) const
{
    const int len = *tokPtr++;
    const ProValue v = sliceOfTokens(tokPtr, len, 0, false);
    tokPtr += len;
    return v;
}

// Gluing count values (characters long with the blanks between them) onto target
// makes a new text, unless an empty target takes a single value over as it is.
bool ProFileEvaluatorCore::chargeGlue(const ProValue &target, int count, qint64 characters)
{
    if (count == 0 || (target.isEmpty() && count == 1))
        return true;
    // The whole new text is charged, not just the part added, so a value that grows by a little in
    // each loop pass costs its full length every time. Gluing "ab" and "cd" onto "xyz" charges 3 +
    // 1 + 5 = 9, the length of "xyz ab cd".
    return chargeNewText(target.size() + 1 + characters);
}

// pending says that the last element of the list is a word still being put together; joined says
// that everything goes into the element expandPieces() added up front. In both cases list.last()
// exists. Otherwise the value starts an element of its own.
bool ProFileEvaluatorCore::addValue(const ProValue &value, ProValueList &list, bool &pending, bool joined)
{
    if (!joined && !pending) {
        pending = true;
        list.append(value);
        return true;
    }
    ProValue &last = list.last();
    if (!chargeGlue(last, value.isEmpty() ? 0 : 1, value.size()))
        return false;
    last.append(value, joined ? &pending : nullptr);
    return true;
}

bool ProFileEvaluatorCore::addList(const ProValueList &values, ushort tok, ProValueList &list, bool &pending,
                                   bool joined)
{
    if (values.isEmpty())
        return true;
    if (joined) {
        ProValue &last = list.last();
        if (!chargeGlue(last, values.size(), values.joinedLength(1)))
            return false;
        last.appendList(values, &pending, !(tok & QuotedFlag));
        return true;
    }
    // A quoted reference becomes one value however many the list holds, so an empty element is
    // opened if no word is pending. An empty list has returned above and opens nothing.
    if (tok & QuotedFlag) {
        if (!pending) {
            list.append(ProValue());
            pending = true;
        }
        ProValue &last = list.last();
        if (!chargeGlue(last, values.size(), values.joinedLength(1)))
            return false;
        last.appendList(values);
        return true;
    }
    // Unquoted, the first value joins the pending word and the others become elements. With L
    // holding x and y, "a$$L" gives "ax" and "y", and pending stays set, so a "b" that follows
    // directly turns "y" into "yb".
    if (!pending) {
        if (!values.first().isEmpty()) {
            pending = true;
            return appendAsking(list, values);
        }
        // nothing pending and an empty first value: it is dropped
    } else {
        ProValue &last = list.last();
        const ProValue &first = values.first();
        if (!chargeGlue(last, first.isEmpty() ? 0 : 1, first.size()))
            return false;
        last.append(first);
    }
    if (values.size() > 1)
        pending = true;
    return appendAsking(list, values, 1);
}

// Expands piece tokens into list until it meets a token that is no piece, then steps back so that
// the caller reads that one. When it returns early, tokPtr can be anywhere inside the expression:
// callers have to test evaluationAbandoned before they rely on the position or the list.
void ProFileEvaluatorCore::expandPieces(const ushort *&tokPtr, ProValueList &list, bool joined)
{
    const NestingGuard guard(this);
    if (!guard.entered())
        return;
    bool pending = false;
    if (joined)
        list.append(ProValue());
    for (;;) {
        const ushort tok = *tokPtr++;
        // The flag sits on the first piece of a word. A piece without it is glued to the one
        // before, as the reference in "lib$$NAME" is.
        if (tok & NewWordFlag)
            pending = false;
        switch (tok & KindMask) {
        case LineNumber:
            current.line = *tokPtr++;
            break;
        case Word: {
            // A line of millions of words asks as it goes, and keeps back the
            // time to free what it holds.
            deadline->keepBackFreeing(1, 0);
            if (mustStop())
                return;
            ProValue v = readWord(tokPtr);
            // ProFileEvaluator::valuesOfFile() picks values by this source, so a word written in a
            // file has to carry it.
            v.setSource(current.pro);
            if (!addValue(v, list, pending, joined))
                return;
            break;
        }
        case HashedWord:
            deadline->keepBackFreeing(1, 0);
            if (mustStop() || !addValue(readHashedName(tokPtr), list, pending, joined))
                return;
            break;
        case VarRef: {
            const ProValue name = readHashedName(tokPtr);
            const ProValueList values = lookupValues(mapDeprecatedName(name));
            // The charge comes before the values are added: a variable that doubles in each loop
            // pass meets the limit before the larger copy is made.
            if (!chargeExpansion(values) || !addList(values, tok, list, pending, joined))
                return;
            break;
        }
        case PropertyRef: {
            const ProValue name = readHashedName(tokPtr);
            if (!addValue(readProperty(name), list, pending, joined))
                return;
            break;
        }
        case EnvRef: {
            const ProValue name = readWord(tokPtr);
            if (!addValue(ProValue(globals->environmentValue(name.toText())), list, pending, joined))
                return;
            break;
        }
        case FuncRef: {
            const ProValue name = readHashedName(tokPtr);
            const ProValueList values = callReplace(name, tokPtr);
            // callReplace() returns an empty list when the evaluation stops inside it, which looks
            // like an ordinary empty result, so the flag is tested first.
            if (evaluationAbandoned || !chargeExpansion(values) || !addList(values, tok, list, pending, joined))
                return;
            break;
        }
        default:
            --tokPtr;
            return;
        }
    }
}

// Reports the first reason and keeps quiet about later ones. It returns false in either case, so a
// charging method can return this call directly.
bool ProFileEvaluatorCore::abandonEvaluation(const QString &reason)
{
    if (!evaluationAbandoned) {
        evaluationAbandoned = true;
        evalError(reason);
    }
    return false;
}

bool ProFileEvaluatorCore::chargeEvaluationStep(const ProValue *function)
{
    return chargeEvaluationSteps(1, function);
}

// Tells whether work has to end, through a cancel or because the time is up, and sets the
// abandoned flag when it has. work is measured in deadline questions. The answer stays true from
// then on, while takeReport() lets the message through once.
bool ProFileEvaluatorCore::mustStop(qint64 work)
{
    // A cancel from another thread ends the evaluation silently.
    if (cancelRequest && cancelRequest->load(std::memory_order_relaxed)) {
        evaluationAbandoned = true;
        return true;
    }
    if (!deadline->passed(work))
        return false;
    if (deadline->takeReport()) {
        // Before a file's first line (a file being read in), the line that read it.
        EvalLocation at = current;
        // The search goes back through the saved locations of each evaluator, newest first, then
        // on to its caller, and ends at the first that has both a file and a line. If none has,
        // the last one looked at is named.
        for (const ProFileEvaluatorCore *ev = this; ev && !(at.pro && at.line); ev = ev->caller) {
            at = ev->current;
            for (int i = ev->locationStack.size() - 1; i >= 0 && !(at.pro && at.line); --i)
                at = ev->locationStack.at(i);
        }
        abandonEvaluation(ProDeadline::message(at.pro ? at.pro->fileName() : QString(), at.line));
    }
    // Needed also when the report was taken before, for instance by an evaluator for another file
    // that shares this deadline.
    evaluationAbandoned = true;
    return true;
}

// Appends the values from index from on; false means that the evaluation has to stop. An empty
// list takes over the source whole, a short addition is appended directly, and a long one is
// copied in pieces with a question before each.
bool ProFileEvaluatorCore::appendAsking(ProValueList &list, const ProValueList &values, int from)
{
    const int added = values.size() - from;
    if (added <= 0)
        return true;
    if (list.isEmpty() && from == 0) {
        list = values;
        return true;
    }
    // A list shared with another is copied whole as it grows.
    const bool shared = !list.isDetached();
    // The length of a shared list counts too, not just the number added: one value appended to a
    // shared list of a million would copy the million in one go.
    if (added <= ValuesPerPiece && (!shared || list.size() <= ValuesPerPiece)) {
        if (from == 0) {
            list += values;
        } else {
            for (int i = from; i < values.size(); ++i)
                list.append(values.at(i));
        }
        return true;
    }
    // A long copy goes in pieces, asking the deadline for each (a value copied
    // counts as a few characters moved).
    const qint64 pieceWork = ProDeadline::questionsFor(qint64(ValuesPerPiece) * 8);
    const auto copy = [this, pieceWork](ProValueList &target, const ProValueList &source, int first) {
        for (int at = first; at < source.size(); at += ValuesPerPiece) {
            if (mustStop(pieceWork))
                return false;
            const int end = qMin(source.size(), at + ValuesPerPiece);
            for (int i = at; i < end; ++i)
                target.append(source.at(i));
        }
        return true;
    };
    const int needed = list.size() + added;
    if (shared) {
        // The copy is built aside and assigned at the end, so a stop halfway leaves list as it
        // was. The unshared case below can leave a part of the new values in it.
        ProValueList own;
        own.reserve(needed);
        if (!copy(own, list, 0) || !copy(own, values, from))
            return false;
        list = own;
        return true;
    }
    // Grown as append() grows it, not to the exact size each time.
    if (list.capacity() < needed)
        list.reserve(qMax(needed, 2 * list.size()));
    return copy(list, values, from);
}

bool ProFileEvaluatorCore::chargeEvaluationSteps(qint64 steps, const ProValue *function)
{
    // A charge of 0 steps, which chargeComparisons() makes for small amounts of work, still asks
    // the deadline one question.
    if (mustStop(qMax<qint64>(steps, 1)))
        return false;
    // Comparing with what is left, instead of adding first, keeps a huge steps value from
    // overflowing and makes sure that the cast to int fits.
    if (steps <= qint64(MaxEvaluationSteps) - evaluationSteps) {
        evaluationSteps += int(steps);
        return true;
    }
    // One above the limit leaves -1 steps, so from here on even a charge of 0 steps is refused.
    evaluationSteps = MaxEvaluationSteps + 1;
    const QString where = function ? QStringLiteral("'%1'").arg(function->toText()) : QStringLiteral("a loop");
    return abandonEvaluation(QStringLiteral("Evaluation too long (more than %1 loop passes and function calls), "
                                            "last in %2.")
                                 .arg(MaxEvaluationSteps)
                                 .arg(where));
}

bool ProFileEvaluatorCore::chargeComparisons(qint64 work, const ProValue *function)
{
    // Small amounts add up and only whole steps are charged. If a step were 100 units, work of 90
    // and then 20 would charge 0 steps and then 1, with 10 units carried over to the next charge.
    const qint64 before = comparisonWork / ComparisonWorkPerStep;
    comparisonWork += work;
    return chargeEvaluationSteps(comparisonWork / ComparisonWorkPerStep - before, function);
}

bool ProFileEvaluatorCore::chargeValues(qint64 count)
{
    // The time for freeing the values is taken off before the question, so a look at the clock
    // made by that question already allows for it.
    deadline->keepBackFreeing(count, 0);
    if (mustStop(qMax<qint64>(count, 1)))
        return false;
    expandedValues += count;
    if (expandedValues > MaxExpandedValues)
        return abandonEvaluation(
            QStringLiteral("Evaluation too large (more than %1 values expanded).").arg(MaxExpandedValues));
    return true;
}

bool ProFileEvaluatorCore::chargeExpansion(const ProValueList &values)
{
    if (!chargeValues(values.size()))
        return false;
    qint64 characters = 0;
    // Only the longest value needs the check against the length limit, as the others are no longer
    // than it. Together the two charges cover every character once: values of 5, 9 and 2
    // characters charge 9 as a new text and 7 as the rest.
    int longest = 0;
    for (const ProValue &v : values) {
        characters += v.size();
        longest = qMax(longest, v.size());
    }
    // A built-in function's result (a file read, an escaped text) is checked here.
    return chargeNewText(longest) && chargeCharacters(characters - longest);
}

bool ProFileEvaluatorCore::chargeCharacters(qint64 count)
{
    if (mustStop(ProDeadline::questionsFor(count)))
        return false;
    if (count <= MaxExpandedCharacters - expandedCharacters) {
        expandedCharacters += count;
        return true;
    }
    // With the count set to the limit, any further charge above 0 is refused, and loadFile() finds
    // no room left for another file's text.
    expandedCharacters = MaxExpandedCharacters;
    return abandonEvaluation(tooManyCharactersMessage());
}

QString ProFileEvaluatorCore::tooManyCharactersMessage()
{
    return QStringLiteral("Evaluation too large (more than %1 characters expanded).").arg(MaxExpandedCharacters);
}

// Checks a single value's length before the total, so an oversized value is reported as such even
// when the total would be exceeded as well.
bool ProFileEvaluatorCore::chargeNewText(qint64 length)
{
    if (length > MaxValueLength)
        return abandonEvaluation(
            QStringLiteral("Evaluation too large (a value of more than %1 characters).").arg(MaxValueLength));
    return chargeCharacters(length);
}

// Pays for a scan of the whole list in advance and returns the list to loop over, or an empty one
// if the budget does not allow it. A loop that finds nothing may thus mean an abandoned
// evaluation. Each value adds one unit to its characters, so many empty values are not free.
ProValueList ProFileEvaluatorCore::scannedValues(const ProValueList &values, const ProValue &function)
{
    const qint64 work = QMakeBuiltinHelpers::PatternCharacterWork * (values.joinedLength(0) + values.size());
    return chargeComparisons(work, &function) ? values : ProValueList();
}

bool ProFileEvaluatorCore::joinCharged(const ProValueList &values, const QString &separator, QString *out)
{
    // The length is worked out and charged before the text is made, so a join that is too long
    // takes no memory. On failure out keeps its value.
    if (!chargeNewText(values.joinedLength(separator.size())))
        return false;
    *out = values.join(separator);
    return true;
}

bool ProFileEvaluatorCore::replaceCharged(const QString &text, ProPattern *pattern, const QString &after,
                                          QString *out, const ProValue &function)
{
    ProPattern::Budget budget = patternBudget(function);
    QString result;
    switch (pattern->replace(text, after, MaxValueLength, budget, &result)) {
    case ProPattern::Refused:
        return patternRefused(*pattern, function);
    case ProPattern::TooLong:
        // Charging one character more than a value may have is bound to fail, and it gives the
        // same message as any other value that is too long.
        return chargeNewText(qint64(MaxValueLength) + 1);
    default:
        break;
    }
    if (!chargeNewText(result.size()))
        return false;
    *out = result;
    return true;
}

// Returns null for a pattern that cannot be used, after reporting it and abandoning the
// evaluation. The pointer belongs to the cache, which has one table for each case sensitivity; it
// must not be kept across another call, since that call may clear the table.
ProPattern *ProFileEvaluatorCore::patternOf(const QString &text, Qt::CaseSensitivity cs, const ProValue &function)
{
    // Patterns are mostly few and used in loops: each is compiled once.
    const int maxKept = 64;
    QHash<QString, QSharedPointer<ProPattern>> &kept = m_patterns[cs == Qt::CaseSensitive ? 0 : 1];
    QSharedPointer<ProPattern> &pattern = kept[text];
    if (!pattern) {
        // kept[text] has already added an empty slot, so the size includes the new pattern.
        // Clearing the table destroys the slot that pattern refers to, so the work starts over
        // with a fresh lookup; the second call finds a table of one entry and goes on.
        if (kept.size() > maxKept) {
            kept.clear();
            return patternOf(text, cs, function);
        }
        pattern.reset(new ProPattern(text, cs));
    }
    if (pattern->isTooLarge() || !pattern->compileError().isEmpty()) {
        patternRefused(*pattern, function);
        return nullptr;
    }
    return pattern.data();
}

ProPattern::Budget ProFileEvaluatorCore::patternBudget(const ProValue &function)
{
    ProPattern::Budget budget;
    // Turns the steps left into units of comparison work and takes off what the current step has
    // used. With 7 steps left, 100 units to a step and 340 units done so far, 7 * 100 - 40 = 660
    // remain. After an abandoned evaluation the answer is 0.
    budget.left = [this] {
        if (evaluationAbandoned)
            return qint64(0);
        return (qint64(MaxEvaluationSteps) - evaluationSteps) * ComparisonWorkPerStep
            - comparisonWork % ComparisonWorkPerStep;
    };
    // The function name is captured by value, but the evaluator by address: a budget must not
    // outlive the evaluator it charges.
    budget.charge = [this, function](qint64 work) { return chargeComparisons(work, &function); };
    budget.deadline = deadline;
    return budget;
}

bool ProFileEvaluatorCore::patternRefused(const ProPattern &pattern, const ProValue &function)
{
    // A match also ends when the evaluation's own budget or time runs out. That has a message of
    // its own, so the pattern is not blamed for it.
    if (evaluationAbandoned || mustStop())
        return false;
    QString shown = pattern.pattern();
    if (shown.size() > 100)
        shown = shown.left(100) + QStringLiteral("...");
    if (!pattern.compileError().isEmpty())
        return abandonEvaluation(QStringLiteral("Evaluation too large (the pattern '%1' in '%2' cannot be compiled: %3).")
                                     .arg(shown, function.toText(), pattern.compileError()));
    if (pattern.isTooLong())
        return abandonEvaluation(
            QStringLiteral("Evaluation too large (the pattern '%1' in '%2' is too long).").arg(shown, function.toText()));
    if (pattern.isTooLarge())
        return abandonEvaluation(QStringLiteral("Evaluation too large (the pattern '%1' in '%2' repeats more "
                                                "than %3 times).")
                                     .arg(shown, function.toText())
                                     .arg(ProPattern::MaxWeight));
    return abandonEvaluation(QStringLiteral("Evaluation too long (the pattern '%1' in '%2' takes more than %3 "
                                            "steps at one place).")
                                 .arg(shown, function.toText())
                                 .arg(ProPattern::LastStepLimit));
}

// With joined each argument becomes one element, so two arguments give two elements however many
// words they hold, and an empty argument gives an empty element. Without it, words stay separate.
// The closing ValueEnd or ArgsEnd is consumed; any other unit is left for the caller.
ProValueList ProFileEvaluatorCore::expandToList(const ushort *&tokPtr, int sizeHint, bool joined)
{
    ProValueList list;
    // ManyWordsHint is not a count: it asks for the words ahead to be counted. Reserving once
    // keeps a long literal list from being moved again and again as it grows.
    list.reserve(sizeHint == ManyWordsHint ? literalWordsAhead(tokPtr) : sizeHint);
    for (;;) {
        expandPieces(tokPtr, list, joined);
        switch (*tokPtr) {
        case ValueEnd:
        case ArgsEnd:
            tokPtr++;
            return list;
        case ArgNext:
            if (joined) {
                tokPtr++;
                continue;
            }
            Q_FALLTHROUGH();
        default:
            return list;   // no other unit can follow an expression
        }
    }
}

// Works on its own copy of the pointer, so the caller's position stays put. Counting ends at the
// first unit that is neither a line mark nor a plain word, or when time is up; the result only
// sizes a reservation, so a number that is too low does no harm.
int ProFileEvaluatorCore::literalWordsAhead(const ushort *tokPtr)
{
    int words = 0;
    for (;;) {
        const ushort tok = *tokPtr++;
        switch (tok & KindMask) {
        case LineNumber:
            ++tokPtr;
            break;
        case Word: {
            if (mustStop())
                return words;
            if (tok & NewWordFlag)
                ++words;
            const uint length = *tokPtr++;
            tokPtr += length;
            break;
        }
        default:
            return words;
        }
    }
}

// Keeps one list per argument, where expandToList() with joined makes one element: "a b, c" gives
// a list of two values and a list of one.
QList<ProValueList> ProFileEvaluatorCore::collectCallArguments(const ushort *&tokPtr)
{
    QList<ProValueList> args;
    // Without this test a call with nothing between its brackets would get one empty argument
    // instead of none.
    if (*tokPtr == ArgsEnd) {
        tokPtr++;
        return args;
    }
    for (;;) {
        ProValueList arg;
        expandPieces(tokPtr, arg, false);
        args.append(arg);
        const ushort tok = *tokPtr++;
        if (tok != ArgNext)
            break;   // ArgsEnd
    }
    return args;
}

// Steps over an expression without expanding it, so no function is called and no variable read. It
// must consume exactly the units expanding would have, or the caller would take part of an
// argument for a statement.
void ProFileEvaluatorCore::skipPieces(const ushort *&tokPtr)
{
    const NestingGuard guard(this);
    if (!guard.entered())
        return;
    for (;;) {
        const ushort tok = *tokPtr++;
        switch (tok & KindMask) {
        case LineNumber:
            // The line is kept up to date while skipping as well, so messages that follow name the
            // right place.
            current.line = *tokPtr++;
            break;
        case ValueEnd:
        case ArgsEnd:
            return;
        case ArgNext:
            break;
        case Word:
        case EnvRef: {
            const uint len = *tokPtr++;
            tokPtr += len;
            break;
        }
        case HashedWord:
        case VarRef:
        case PropertyRef:
            skipHashedName(tokPtr);
            break;
        case FuncRef:
            skipHashedName(tokPtr);
            // A nested call has an ArgsEnd of its own. The recursion consumes it; otherwise the
            // loop would take it for the end of the outer arguments.
            skipPieces(tokPtr);
            if (evaluationAbandoned)
                return;
            break;
        default:
            break;
        }
    }
}

// Splits text at blanks and tabs outside quotes. The quotes stay part of the word: a "b c" d gives
// three words, the middle one with its quotes. wordMade is asked before each word is added, and
// false ends the split with the words made so far. Without a source the innermost file is used.
ProValueList ProFileEvaluatorCore::splitWords(const QString &text, ProFile *source,
                                              const std::function<bool()> &wordMade) const
{
    if (!source)
        source = innermostFile();
    ProValueList out;
    QString word;
    QChar quote;
    bool hadWord = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull() && c == quote) {
            quote = QChar();
            hadWord = true;
            word += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (!quote.isNull()) {
                word += c;
            } else if (hadWord) {
                if (wordMade && !wordMade())
                    return out;
                out.append(ProValue(word).setSource(source));
                word.clear();
                hadWord = false;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            hadWord = true;
            word += c;
        } else if (c == QLatin1Char('\\')) {
            word += c;
            // A backslash and the quote or backslash behind it are both copied and passed over
            // together, so an escaped quote neither opens nor closes a quoted part. Before any
            // other character the backslash stands alone.
            if (i + 1 < n) {
                const QChar next = text.at(i + 1);
                if (next == QLatin1Char('\'') || next == QLatin1Char('"') || next == QLatin1Char('\\')) {
                    word += next;
                    ++i;
                }
            }
            hadWord = true;
        } else {
            word += c;
            hadWord = true;
        }
    }
    if (hadWord && (!wordMade || wordMade()))
        out.append(ProValue(word).setSource(source));
    return out;
}

void ProFileEvaluatorCore::reportMessage(int type, const QString &text) const
{
    if (!handler)
        return;
    if (current.line == 0) {
        handler->message(type, text, QString(), 0);
    } else if (current.line == 0xFFFF) {
        handler->message(type, text, current.pro ? current.pro->fileName() : QString(), -1);
    } else {
        handler->message(type, text, current.pro ? current.pro->fileName() : QString(), current.line);
    }
}

// This can differ from current.pro: while a function runs, current.pro is the file that defines
// it, but the top of the stack is still the file being read in.
ProFile *ProFileEvaluatorCore::innermostFile() const
{
    return fileStack.isEmpty() ? nullptr : fileStack.last();
}

QString ProFileEvaluatorCore::innermostDirectory() const
{
    ProFile *pro = innermostFile();
    return pro ? pro->directoryName() : QString();
}

QString ProFileEvaluatorCore::currentFilePath() const
{
    ProFile *pro = innermostFile();
    return pro ? pro->fileName() : QString();
}

namespace {

// The entries of one JSON array or object, set as variables under a prefix.
// Up to EntriesPerText entries share one text for their keys, names and values:
// a long array makes millions of them, and freeing each text alone is what ends
// such an evaluation.
class JsonFlattener
{
public:
    using JsonWalk = ProFileEvaluatorCore::JsonWalk;

    // walk is held by reference and has to outlive the flattener; the functions below pass on
    // their own parameter, which does.
    JsonFlattener(const QString &prefix, ProVariableMap *map, const JsonWalk &walk)
        : m_prefix(prefix), m_map(map), m_walk(walk)
    {
    }

    bool add(const QString &name, const QJsonValue &value)
    {
        // The name is charged before anything is stored. A value's full texts and its blocks
        // follow once it is known that there is one.
        if (!charge(name.size(), 0))
            return false;
        Entry entry;
        entry.at = m_text.size();
        entry.nameLength = name.size();
        QString text;
        bool hasValue = true;
        switch (value.type()) {
        case QJsonValue::Bool:
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case QJsonValue::Double:
            // Six significant digits are kept, so 1234567 becomes "1.23457e+06".
            text = QString::number(value.toDouble(), 'g', 6);
            break;
        case QJsonValue::String:
            text = value.toString();
            // A string for which arrayOf() gives pieces is treated as an array: it gets no value
            // of its own, and flush() flattens the pieces under its name.
            entry.pieces = m_walk.arrayOf ? m_walk.arrayOf(text) : nullptr;
            hasValue = !entry.pieces;
            break;
        case QJsonValue::Array:
        case QJsonValue::Object:
            entry.nested = value;
            hasValue = false;
            break;
        // A null gets no variable, but its name still appears in the list of names.
        default:
            hasValue = false;
            break;
        }
        if (hasValue) {
            // Its entry in the map and its list.
            if (!charge(m_prefix.size() + name.size() + text.size(), 2))
                return false;
            entry.valueLength = text.size();
        }
        m_text += m_prefix;
        m_text += name;
        if (hasValue)
            m_text += text;
        m_entries.append(entry);
        // Entries wait until a text is full. Nested arrays and objects are not flattened before
        // that flush() either, so a refusal inside them can surface at a later add() or in
        // finish().
        return m_entries.size() < EntriesPerText || flush();
    }

    // The elements of an array (or of its next piece), numbered on.
    bool addElements(const QJsonArray &array)
    {
        for (const QJsonValue &element : array) {
            if (!add(QString::number(m_elements++), element))
                return false;
        }
        return true;
    }

    // Sets the entries left and the list of names (prefix + "_KEYS_").
    bool finish()
    {
        // add() flushes full texts only, so up to 1023 entries can still be waiting. Leaving out
        // finish() would lose them along with the list of names.
        if (!flush())
            return false;
        const QString keysName = m_prefix + QLatin1String("_KEYS_");
        // The name's text, its entry, the list and the prefix's text.
        if (!charge(keysName.size(), 4))
            return false;
        // This is set for an empty array or object too, with an empty list, which tells it from
        // one that is not there.
        m_map->insert(ProValue::key(keysName), m_keys);
        return true;
    }

private:
    static constexpr int EntriesPerText = 1024;

    struct Entry {
        int at = 0;
        int nameLength = 0;
        // -1: no value of its own (nested, or null).
        int valueLength = -1;
        QJsonValue nested;
        const QVector<QByteArray> *pieces = nullptr;
    };

    bool charge(qint64 characters, qint64 blocks) const
    {
        return !m_walk.charge || m_walk.charge(characters, blocks);
    }

    bool flush()
    {
        // The text is moved out, so the member starts empty for the next batch while the values
        // below point into this one. Since they keep it in memory, squeeze() first gives back its
        // unused capacity.
        QString text = std::exchange(m_text, QString());
        text.squeeze();
        for (const Entry &entry : qAsConst(m_entries)) {
            const int keyLength = m_prefix.size() + entry.nameLength;
            // For the prefix "cfg.", the name "a" and the value "1" the text holds "cfg.a1": the
            // name is the unit at 4, the key the first 5 units, and the value the unit at 5.
            const ProValue name(text, entry.at + m_prefix.size(), entry.nameLength);
            m_keys.append(name);
            if (entry.valueLength >= 0) {
                ProValue key(text, entry.at, keyLength);
                key.hashValue();
                m_map->insert(key, ProValueList(ProValue(text, entry.at + keyLength, entry.valueLength)));
                continue;
            }
            // Children of "cfg.b" get the prefix "cfg.b.", so their list of names becomes
            // "cfg.b._KEYS_".
            const QString nestedPrefix = text.mid(entry.at, keyLength) + QLatin1Char('.');
            bool ok = true;
            if (entry.pieces)
                ok = ProFileEvaluatorCore::flattenJsonArray(*entry.pieces, nestedPrefix, m_map, m_walk);
            else if (entry.nested.isArray())
                ok = ProFileEvaluatorCore::flattenJsonArray(entry.nested.toArray(), nestedPrefix, m_map, m_walk);
            else if (entry.nested.isObject())
                ok = ProFileEvaluatorCore::flattenJsonObject(entry.nested.toObject(), nestedPrefix, m_map, m_walk);
            if (!ok)
                return false;
        }
        m_entries.clear();
        return true;
    }

    const QString m_prefix;
    ProVariableMap *const m_map;
    const JsonWalk &m_walk;
    QString m_text;
    QVector<Entry> m_entries;
    ProValueList m_keys;
    int m_elements = 0;
};

} // namespace

bool ProFileEvaluatorCore::flattenJsonArray(const QJsonArray &array, const QString &prefix, ProVariableMap *map,
                                            const JsonWalk &walk)
{
    JsonFlattener entries(prefix, map, walk);
    return entries.addElements(array) && entries.finish();
}

bool ProFileEvaluatorCore::flattenJsonArray(const QVector<QByteArray> &pieces, const QString &prefix,
                                            ProVariableMap *map, const JsonWalk &walk)
{
    JsonFlattener entries(prefix, map, walk);
    // Pieces are parsed one by one, and the element numbers run on from one to the next.
    // parsePiece is called without a test, so a walk whose arrayOf can give pieces has to set it
    // too.
    for (const QByteArray &text : pieces) {
        QJsonArray piece;
        if (!walk.parsePiece(text, &piece) || !entries.addElements(piece))
            return false;
    }
    return entries.finish();
}

bool ProFileEvaluatorCore::flattenJsonObject(const QJsonObject &object, const QString &prefix, ProVariableMap *map,
                                             const JsonWalk &walk)
{
    JsonFlattener entries(prefix, map, walk);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!entries.add(it.key(), it.value()))
            return false;
    }
    return entries.finish();
}

// ---------------------------------------------------------------------------
// Statements

StepResult ProFileEvaluatorCore::runBlock(const ushort *tokPtr)
{
    const NestingGuard guard(this);
    bool okey = true;
    bool orMode = false;
    bool invert = false;
    ProValueList words;
    for (;;) {
        // Assignments and expansions return nothing that tells of a failure, so the flag is looked
        // at before each token. After a stop tokPtr may not even stand on a token.
        if (evaluationAbandoned)
            return StepError;
        const ushort tok = *tokPtr++;
        switch (tok) {
        case EndOfBlock:
            return okey ? StepTrue : StepFalse;
        case LineNumber:
            current.line = *tokPtr++;
            if (mustStop())
                return StepError;
            continue;
        case AssignSet:
        case AssignAppend:
        case AssignAppendUnique:
        case AssignRemove:
        case AssignReplace:
            runAssignment(tok, words, tokPtr);
            words.clear();
            continue;
        case Not:
            invert = !invert;
            continue;
        case And:
            orMode = false;
            continue;
        case Or:
            orMode = true;
            continue;
        case Condition:
            // For "a|b" with a true, okey is true and Or sets orMode to true: they are equal, b is
            // not evaluated and the result stays true. With a false they differ, and b decides.
            if (okey != orMode) {
                if (words.size() == 1) {
                    okey = configMatches(words.first(), true) != invert;
                } else {
                    evalError(QStringLiteral("Conditional must expand to exactly one word."));
                    okey = false;
                }
            }
            // Makes the two differ again, so that a test with no And or Or before it starts a new
            // condition whatever the last one gave.
            orMode = !okey;
            invert = false;
            words.clear();
            continue;
        case TestCall:
            if (okey != orMode) {
                if (words.size() == 1) {
                    const StepResult r = callTest(words.first(), tokPtr, invert);
                    // An error or any other result that is neither true nor false ends this block
                    // at once and is passed up unchanged.
                    if (r != StepTrue && r != StepFalse)
                        return r;
                    okey = (r == StepTrue) != invert;
                } else {
                    evalError(QStringLiteral("Test name must expand to exactly one word."));
                    skipPieces(tokPtr);
                    okey = false;
                }
            } else {
                // The arguments of a test that is not run still have to be stepped over, or they
                // would be read as statements.
                skipPieces(tokPtr);
            }
            orMode = !okey;
            invert = false;
            words.clear();
            continue;
        case Return:
            returnValue = words;
            words.clear();
            if (okey != orMode)
                return StepReturn;
            // A skipped return leaves the flags as after a false test, so a statement that follows
            // without an operator runs.
            okey = false;
            orMode = true;
            continue;
        case Break:
        case Next:
            if (okey != orMode)
                return tok == Break ? StepBreak : StepNext;
            okey = false;
            orMode = true;
            continue;
        case Branch: {
            StepResult r = StepTrue;
            // Two blocks follow, each with its length in front: one for a true result and one for
            // a false. An empty block has length 0 and is not entered. Both lengths are stepped
            // over, whichever block ran.
            uint len = blockLength(tokPtr);
            if (okey && len)
                r = runBlock(tokPtr);
            tokPtr += len;
            len = blockLength(tokPtr);
            if (!okey && len)
                r = runBlock(tokPtr);
            tokPtr += len;
            if (r != StepTrue && r != StepFalse)
                return r;
            // The result of a condition ends with its blocks: what comes after them starts as if a
            // test had succeeded.
            okey = true;
            orMode = false;
            continue;
        }
        case ForLoop: {
            StepResult r = StepTrue;
            if (okey != orMode) {
                const ProValue variable = readHashedName(tokPtr);
                const uint exprLen = blockLength(tokPtr);
                // The stored lengths locate the expression and the body before the loop starts, so
                // runLoop() can go through the body repeatedly while tokPtr here moves past both
                // once.
                const ushort *exprPtr = tokPtr;
                tokPtr += exprLen;
                const uint bodyLen = blockLength(tokPtr);
                r = runLoop(variable, exprPtr, tokPtr);
                tokPtr += bodyLen;
            } else {
                skipHashedName(tokPtr);
                skipBlock(tokPtr);
                skipBlock(tokPtr);
            }
            if (r != StepTrue && r != StepFalse)
                return r;
            okey = true;
            orMode = false;
            continue;
        }
        case DefineTest:
        case DefineReplace:
            if (okey != orMode) {
                const ProValue name = readHashedName(tokPtr);
                const uint len = blockLength(tokPtr);
                // A function is stored as its file and the offset of its body there, and is not
                // run now. The offset is counted from current.pro, which therefore has to be the
                // file whose tokens are being read.
                const int position = int(tokPtr - current.pro->tokenPtr());
                const ProFunctionBody body(current.pro, position);
                if (tok == DefineTest)
                    testFunctions.insert(name, body);
                else
                    replaceFunctions.insert(name, body);
                tokPtr += len;
            } else {
                skipHashedName(tokPtr);
                skipBlock(tokPtr);
            }
            okey = true;
            orMode = false;
            continue;
        default: {
            // The unit is given back, because expandPieces() reads pieces from their first unit
            // on. What it finds is added to words for the statement token to come.
            const ushort *start = --tokPtr;
            expandPieces(tokPtr, words, false);
            if (tokPtr == start)
                ++tokPtr;   // not a piece: step over it so that nothing loops
            continue;
        }
        }
    }
}

StepResult ProFileEvaluatorCore::runBlockOf(ProFile *pro, int position)
{
    current.pro = pro;
    current.line = 0;
    return runBlock(pro->tokenPtr() + position);
}

bool ProFileEvaluatorCore::runConditionText(const QString &text, const QString &where, int line)
{
    // Text that cannot be parsed counts as false. The block's reference is given back whether or
    // not it was run.
    ProFile *pro = parser->parseText(text, where, line, QMakeParser::TestMode);
    bool result = false;
    if (pro) {
        if (pro->isOk()) {
            // The saved location lets mustStop() name the line that asked for the test while the
            // parsed text has not reached a line of its own.
            locationStack.append(current);
            current.pro = pro;
            current.line = 0;
            // The condition is there to be tested: its last call gives the result.
            const TestedBlock tested(this, nestingDepth + 1);
            result = runBlock(pro->tokenPtr()) == StepTrue;
            current = locationStack.takeLast();
        }
        pro->deref();
    }
    return result;
}

// The fixed words are settled before any variable is looked at, so CONFIG cannot change what they
// mean. A word with a wildcard is matched against the spec name and then each CONFIG value;
// otherwise, or when patterns are not allowed, the word has to be equal to one of them.
bool ProFileEvaluatorCore::configMatches(const ProValue &word, bool allowPattern)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    if (word == statics.trueWord)
        return true;
    if (word == statics.falseWord)
        return false;
    if (word == statics.strHostBuild)
        return hostBuild;

    if (allowPattern && (word.contains(QLatin1Char('*')) || word.contains(QLatin1Char('?')))) {
        const ProWildcard pattern(word.toText());
        if (pattern.matches(specName, deadline))
            return true;
        const ProValueList config = lookupValues(statics.nameCONFIG);
        // Each value is matched against the pattern; a long match asks the deadline.
        for (const ProValue &value : scannedValues(config, statics.nameCONFIG)) {
            if (pattern.matches(value.rawText(m_scratch), deadline))
                return true;
            if (mustStop())
                return false;
        }
        return false;
    }
    if (word == specName)
        return true;
    return lookupValues(statics.nameCONFIG).contains(word);
}

// Whether the result of the call that ends before next is tested: a "!" before it, an
// operator, a scope or an else after it, or it ends a block whose result is tested.
bool ProFileEvaluatorCore::resultIsTested(const ushort *next, bool inverted) const
{
    // A line mark takes two units, the token and the number, so an operator on a later line is
    // still found.
    while (*next == LineNumber)
        next += 2;
    return inverted || *next == Or || *next == And || *next == Branch
           || (*next == EndOfBlock && nestingDepth == testedBlockDepth);
}

// Built-in tests are looked up first, so a user function of the same name is not reached by a
// call. They get one element per argument, while user functions get a whole list for each.
StepResult ProFileEvaluatorCore::callTest(const ProValue &name, const ushort *&tokPtr, bool inverted)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    const auto builtin = statics.testFunctionIds.constFind(name);
    if (builtin != statics.testFunctionIds.constEnd()) {
        const ProValueList args = expandToList(tokPtr, 5, true);
        if (evaluationAbandoned)
            return StepError;
        // This has to wait until the arguments are expanded: only then does tokPtr stand behind
        // the call, and a function called in an argument may have set the field for its own tests.
        callResultTested = resultIsTested(tokPtr, inverted);
        return callBuiltinTest(*builtin, name, args);
    }
    const auto user = testFunctions.constFind(name);
    if (user != testFunctions.constEnd()) {
        const ProFunctionBody body = *user;   // the table may change during the call
        const QList<ProValueList> args = collectCallArguments(tokPtr);
        // The body runs one block deeper; its last call gives the function's result.
        const TestedBlock tested(this, resultIsTested(tokPtr, inverted) ? nestingDepth + 1 : -1);
        return invokeUserTest(body, args, name);
    }
    // The arguments are skipped before the error is reported, so the block goes on with the
    // statement after the call.
    skipPieces(tokPtr);
    evalError(QStringLiteral("'%1' is not a recognized test function.").arg(name.toText()));
    return StepFalse;
}

// Follows callTest(), but what matters here is the value and not whether a result is tested. An
// unknown name reports an error and expands to nothing; the evaluation goes on behind its
// arguments.
ProValueList ProFileEvaluatorCore::callReplace(const ProValue &name, const ushort *&tokPtr)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    const auto builtin = statics.replaceFunctionIds.constFind(name);
    if (builtin != statics.replaceFunctionIds.constEnd()) {
        const ProValueList args = expandToList(tokPtr, 5, true);
        if (evaluationAbandoned)
            return ProValueList();
        return callBuiltinReplace(*builtin, name, args);
    }
    const auto user = replaceFunctions.constFind(name);
    if (user != replaceFunctions.constEnd()) {
        // The body is copied because expanding the arguments or running the function may change
        // the table it was found in.
        const ProFunctionBody body = *user;
        const QList<ProValueList> args = collectCallArguments(tokPtr);
        ProValueList result;
        invokeUserFunction(name, body, args, &result);
        return result;
    }
    skipPieces(tokPtr);
    evalError(QStringLiteral("'%1' is not a recognized replace function.").arg(name.toText()));
    return ProValueList();
}

StepResult ProFileEvaluatorCore::invokeUserFunction(const ProValue &name, const ProFunctionBody &body,
                                                    const QList<ProValueList> &arguments,
                                                    ProValueList *result)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    result->clear();
    if (!chargeEvaluationStep(&name))
        return StepError;
    // Step budget and depth are checked before the scope and the location are added, so these
    // early returns have nothing to undo.
    if (int(scopes.size()) >= MaxScopeDepth) {
        evalError(QStringLiteral("Ran into infinite recursion (depth > 100)."));
        return StepFalse;
    }
    scopes.emplace_back();
    locationStack.append(current);
    ProVariableMap &top = scopes.back();
    ProValueList all;
    for (int i = 0; i < arguments.size(); ++i) {
        // The arguments become variables of the new scope. Where the prepared names run out, the
        // name is the position counted from 1, so index 40 gives "41". Values already in the outer
        // scopes stay readable from the function.
        top.insert(i < statics.argumentNames.size() ? statics.argumentNames.at(i) : ProValue::key(QString::number(i + 1)),
                   arguments.at(i));
        all += arguments.at(i);
    }
    top.insert(statics.nameARGS, all);
    top.insert(statics.nameARGC, ProValueList(ProValue(QString::number(arguments.size()))));

    StepResult r = runBlockOf(body.proFile(), body.position());
    // A return ends the function, not the block that called it, so it counts as success here. A
    // body that just ends on a false test stays StepFalse, and result stays empty.
    if (r == StepReturn)
        r = StepTrue;
    // returnValue is one field for all calls. It is taken and cleared at once; otherwise an outer
    // function without a return of its own would hand on the value of the one it called.
    ProValueList value = returnValue;
    returnValue.clear();
    current = locationStack.takeLast();
    scopes.pop_back();
    if (r == StepTrue)
        *result = value;
    return r;
}

StepResult ProFileEvaluatorCore::invokeUserTest(const ProFunctionBody &body, const QList<ProValueList> &arguments,
                                                const ProValue &name)
{
    ProValueList result;
    const StepResult r = invokeUserFunction(name, body, arguments, &result);
    if (r != StepTrue)
        return r;
    // Only the first returned value counts. No value at all is true, "true" and "false" mean what
    // they say, and a number is true unless it is 0, so a return of 3 is true. Anything else is an
    // error and counts as false.
    if (result.isEmpty())
        return StepTrue;
    const ProValue &first = result.first();
    if (first == QLatin1String("false"))
        return StepFalse;
    if (first == QLatin1String("true"))
        return StepTrue;
    bool ok = false;
    const int number = first.toInt(&ok);
    if (ok)
        return number ? StepTrue : StepFalse;
    evalError(QStringLiteral("Unexpected return value from test '%1': %2.")
                  .arg(name.toText(), result.join(QStringLiteral(" :: "))));
    return StepFalse;
}

// The expression names a variable whose values are walked. Only if that has none is the text
// itself tried, as an endless loop or as a range such as 1..5. Text that is neither leaves the
// list empty, and the loop ends without a pass or a message.
StepResult ProFileEvaluatorCore::runLoop(const ProValue &variableName, const ushort *exprPtr, const ushort *bodyPtr)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    const ProValueList expression = expandToList(exprPtr, 0, true);
    if (evaluationAbandoned)
        return StepError;
    ProValue listName = expression.isEmpty() ? ProValue() : expression.first();
    ProValue variable = variableName;
    ProValueList oldValue;
    if (variable.isEmpty()) {
        // Without a loop variable strEver is the one accepted word; it is turned into strForever,
        // which the code below knows as endless.
        if (listName != statics.strEver) {
            evalError(QStringLiteral("Invalid loop expression."));
            return StepFalse;
        }
        listName = ProValue::key(statics.strForever);
    } else {
        variable = mapDeprecatedName(variable);
        oldValue = lookupValues(variable);
    }

    ProValueList list = lookupValues(ProValue::key(listName.toText()));
    bool infinite = false;
    if (list.isEmpty()) {
        if (listName == statics.strForever) {
            infinite = true;
        } else {
            const QString text = listName.toText();
            const int dots = text.indexOf(statics.strDotDot);
            if (dots >= 0) {
                bool okStart = false;
                bool okEnd = false;
                const int start = text.leftRef(dots).toInt(&okStart);
                const int end = text.midRef(dots + 2).toInt(&okEnd);
                if (okStart && okEnd) {
                    // Counted in 64 bits: a range ending at INT_MAX must end.
                    const qint64 step = start < end ? 1 : -1;
                    // The step makes the difference positive for both directions: 5..3 has step -1
                    // and (3 - 5) * -1 + 1 = 3 values, namely 5, 4 and 3. For 4..4 the step is -1
                    // too, and the count is 1.
                    const qint64 count = (qint64(end) - qint64(start)) * step + 1;
                    if (count > MaxLoopRange) {
                        evalError(QStringLiteral("Loop range %1 holds more than %2 values.")
                                      .arg(text).arg(MaxLoopRange));
                        return StepFalse;
                    }
                    list.reserve(int(count));
                    for (qint64 i = start; i != qint64(end) + step; i += step) {
                        // Each number is a value made.
                        if (mustStop())
                            return StepError;
                        list.append(ProValue(QString::number(i)));
                    }
                }
            }
        }
    }

    StepResult r = StepTrue;
    int index = 0;
    // A pass that spends the evaluation's last step is reported on the loop's line.
    const EvalLocation loopLocation = current;
    for (;;) {
        if (infinite) {
            // An endless loop counts its passes from 0 in its variable, if it has one.
            if (!variable.isEmpty())
                scopes.back()[variable] = ProValueList(ProValue(QString::number(index)));
            if (++index > MaxLoopPasses) {
                evalError(QStringLiteral("Ran into infinite loop (> 1000 iterations)."));
                break;
            }
        } else {
            ProValue value;
            // Empty values are passed over without a pass. The list was fetched before the first
            // pass, so a body that changes the variable does not change which values are visited.
            do {
                if (index >= list.size())
                    goto done;
                value = list.at(index++);
            } while (value.isEmpty());
            scopes.back()[variable] = ProValueList(value);
        }
        // The last pass left the line somewhere in the body, so it is set back before the charge
        // can report anything.
        current = loopLocation;
        if (!chargeEvaluationStep(nullptr)) {
            r = StepError;
            break;
        }
        r = runBlock(bodyPtr);
        if (r == StepTrue || r == StepFalse)
            continue;
        // Next and break are used up by this loop and count as success outside it. A return or an
        // error also ends the loop, but keeps its value so that the blocks around it end too.
        if (r == StepNext) {
            r = StepTrue;
            continue;
        }
        if (r == StepBreak)
            r = StepTrue;
        break;
    }
done:
    // The variable gets back what it had before the loop, after an error as well. A name that had
    // no value is left with an empty list.
    if (!variable.isEmpty())
        scopes.back()[variable] = oldValue;
    return r;
}

void ProFileEvaluatorCore::runAssignment(ushort kind, const ProValueList &target, const ushort *&tokPtr)
{
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    // The size hint comes before the value's pieces and has to be read on every path, or
    // skipPieces() would take it for a token.
    const int sizeHint = *tokPtr++;
    if (target.size() != 1) {
        skipPieces(tokPtr);
        evalError(QStringLiteral("Left hand side of assignment must expand to exactly one word."));
        return;
    }
    const ProValue name = ProValue::key(mapDeprecatedName(target.first()).toText());

    if (kind == AssignReplace) {
        const ProValueList value = expandToList(tokPtr, sizeHint, true);
        if (evaluationAbandoned)
            return;
        const QString func = value.isEmpty() ? QString() : value.first().toText();
        if (func.size() < 4 || func.at(0) != QLatin1Char('s')) {
            evalError(QStringLiteral("The ~= operator can handle only the s/// function."));
            return;
        }
        const QChar sep = func.at(1);
        // The character after the s is the separator, so "s,a,b,g" splits into "s", "a", "b" and
        // "g". The fourth part is optional and holds flags: g to go on after the first changed
        // value, i to ignore case, q to take the pattern literally.
        const QStringList parts = func.split(sep);
        if (parts.size() < 3 || parts.size() > 4) {
            evalError(QStringLiteral("The s/// function expects 3 or 4 arguments."));
            return;
        }
        bool global = false;
        bool quote = false;
        Qt::CaseSensitivity cs = Qt::CaseSensitive;
        if (parts.size() == 4) {
            global = parts.at(3).contains(QLatin1Char('g'));
            if (parts.at(3).contains(QLatin1Char('i')))
                cs = Qt::CaseInsensitive;
            quote = parts.at(3).contains(QLatin1Char('q'));
        }
        const QString pattern = quote ? QRegExp::escape(parts.at(1)) : parts.at(1);
        // writableValues() also drops the index, which substituteInList() would not keep up to
        // date. Copying an outer list can use up the budget, hence the test that follows.
        ProValueList &list = writableValues(name);
        if (!evaluationAbandoned)
            substituteInList(list, pattern, parts.at(2), global, cs);
    } else {
        ProValueList value = expandToList(tokPtr, sizeHint, false);
        if (evaluationAbandoned)
            return;
        switch (kind) {
        case AssignSet:
            value.removeEmpty();
            // The new list goes into the innermost scope without copying an outer one first, so a
            // plain assignment in a function leaves the caller's variable alone.
            scopes.back()[name] = value;
            // An index of the list replaced would keep that list in memory.
            m_valueIndexes.remove(name);
            break;
        case AssignAppend:
            value.removeEmpty();
            appendValues(name, value);
            break;
        case AssignAppendUnique:
            appendUniqueValues(name, value);
            break;
        case AssignRemove:
            removeValues(name, value);
            break;
        default:
            break;
        }
    }

    // Some variables affect the evaluator itself. TEMPLATE is brought into its expected form, and
    // a new platform or spec drops the feature folders so that loadFeature() builds them again.
    // reset() lets go of this evaluator's reference; another one that shares the folders keeps
    // them.
    if (name == statics.nameTEMPLATE) {
        normalizeTemplate();
    } else if (name == statics.nameQMAKE_PLATFORM) {
        featureSearchPaths.reset();
    } else if (name == statics.nameQMAKESPEC) {
        const ProValueList spec = lookupValues(statics.nameQMAKESPEC);
        if (!spec.isEmpty()) {
            specDirectory = spec.first().toText();
            featureSearchPaths.reset();
        }
    }
}

void ProFileEvaluatorCore::normalizeTemplate()
{
    // A template given in the globals wins over the file's. Otherwise the first value is kept and
    // the rest dropped, and an empty variable becomes "app".
    ProValueList &tmpl = writableValues(EvaluatorStatics::instance().nameTEMPLATE);
    if (!globals->userTemplate.isEmpty()) {
        tmpl = ProValueList(ProValue(globals->userTemplate));
    } else if (!tmpl.isEmpty()) {
        tmpl.resize(1);
    } else {
        tmpl = ProValueList(ProValue("app"));
    }
    // The test keeps the prefix from piling up, since this runs after every assignment: with the
    // prefix "vc", "app" becomes "vcapp" and stays that way.
    if (!globals->userTemplatePrefix.isEmpty() && !tmpl.first().startsWith(globals->userTemplatePrefix))
        tmpl = ProValueList(ProValue(globals->userTemplatePrefix + tmpl.first().toText()));
}

void ProFileEvaluatorCore::substituteInList(ProValueList &list, const QString &pattern, const QString &replacement,
                                            bool global, Qt::CaseSensitivity cs)
{
    static const ProValue operation(QStringLiteral("~="));
    ProPattern *regexp = patternOf(pattern, cs, operation);
    if (!regexp)
        return;
    for (int i = 0; i < list.size();) {
        const QString text = list.at(i).toText();
        QString changed;
        // When the budget runs out here, values changed earlier stay changed; the abandoned flag
        // is what tells the caller.
        if (!replaceCharged(text, regexp, replacement, &changed, operation))
            return;
        if (changed != text) {
            if (changed.isEmpty()) {
                // A value that becomes empty is removed. The next one moves to this index, so i is
                // not advanced.
                list.remove(i);
            } else {
                // The source is carried over, so the changed value still counts as written in its
                // file.
                ProFile *source = list.at(i).source();
                list[i] = ProValue(changed).setSource(source);
                ++i;
            }
            if (!global)
                return;
        } else {
            ++i;
        }
    }
}

void ProFileEvaluatorCore::removeEachValue(ProValueList &list, const ProValueList &values)
{
    // With the values in a set, each list is gone through once instead of one for every value of
    // the other. Empty values are not put in, so they remove nothing.
    QSet<ProValue> gone;
    for (const ProValue &v : values) {
        if (!v.isEmpty())
            gone.insert(v);
    }
    list.removeAll(gone);
}

// An index asks for each piece of values it puts into (or looks up in) its set.
ProValueIndex::MustStop ProFileEvaluatorCore::indexMustStop()
{
    const qint64 work = ProDeadline::questionsFor(qint64(ProValueIndex::ValuesPerQuestion)
                                                  * QMakeBuiltinHelpers::IndexedValueWork);
    return [this, work] { return mustStop(work); };
}

// Returns an index that matches list, building one if the list can reach the minimum size. Null
// has two meanings, a list too short to need one or an evaluation that was abandoned, so callers
// test the flag before they fall back to plain comparison.
ProValueIndex *ProFileEvaluatorCore::valueIndex(const ProValue &name, const ProValueList &list, qint64 reach,
                                                const ProValue &operation)
{
    auto it = m_valueIndexes.find(name);
    // Indexes are filed by name alone, while each scope can have its own list of that name, so the
    // index has to confirm that it describes this very list.
    if (it != m_valueIndexes.end() && it->describes(list))
        return &*it;
    if (reach < ProValueIndex::MinimumSize) {
        if (it != m_valueIndexes.end())
            m_valueIndexes.erase(it);
        return nullptr;
    }
    if (it == m_valueIndexes.end()) {
        if (m_valueIndexes.size() >= m_valueIndexSweepSize) {
            for (auto old = m_valueIndexes.begin(); old != m_valueIndexes.end();) {
                if (old->isOutdated())
                    old = m_valueIndexes.erase(old);
                else
                    ++old;
            }
            // The next sweep waits until the number has doubled and grown by 16 more: 10 indexes
            // left mean a sweep at 36. That spreads the cost of sweeping over many insertions.
            m_valueIndexSweepSize = 2 * m_valueIndexes.size() + 16;
        }
        it = m_valueIndexes.insert(name, ProValueIndex());
    }
    // A build reads the whole list into the set.
    if (!chargeComparisons(QMakeBuiltinHelpers::indexedValuesWork(list), &operation)) {
        m_valueIndexes.erase(it);
        return nullptr;
    }
    if (!it->rebuild(list, indexMustStop())) {
        m_valueIndexes.erase(it);
        return nullptr;
    }
    return &*it;
}

void ProFileEvaluatorCore::appendValues(const ProValue &name, const ProValueList &values)
{
    ProValueList &list = writableList(name);
    if (values.isEmpty() || evaluationAbandoned)
        return;
    const auto it = m_valueIndexes.find(name);
    if (it != m_valueIndexes.end()) {
        // A matching index adds the values to the list and to its own set together. Appending
        // without it would leave the index out of date and force a full rebuild at the next *= or
        // -=.
        if (it->describes(list)) {
            if (!it->append(list, values, indexMustStop()))
                m_valueIndexes.erase(it);
            return;
        }
        // Its copy of an older list would make this one be copied when it grows.
        m_valueIndexes.erase(it);
    }
    appendAsking(list, values);
}

void ProFileEvaluatorCore::appendUniqueValues(const ProValue &name, const ProValueList &values)
{
    ProValueList &list = writableList(name);
    static const ProValue operation("*=");
    // The list may grow by all the new values, so that sum decides whether an index pays.
    if (ProValueIndex *index = valueIndex(name, list, qint64(list.size()) + values.size(), operation)) {
        if (!index->appendUnique(list, values, indexMustStop()))
            m_valueIndexes.remove(name);
        return;
    }
    if (evaluationAbandoned)
        return;
    // Each value is compared with the list as it has grown so far, so one that occurs twice among
    // the new values is added once.
    for (const ProValue &v : values) {
        if (!v.isEmpty() && !list.contains(v))
            list.append(v);
    }
}

void ProFileEvaluatorCore::removeValues(const ProValue &name, const ProValueList &values)
{
    ProValueList &list = writableList(name);
    static const ProValue operation("-=");
    // Removing cannot make a list longer, so its present size decides whether an index is used.
    if (ProValueIndex *index = valueIndex(name, list, list.size(), operation)) {
        // The values removed were counted when they were added; those kept and
        // moved were not.
        const int moved = index->removeEach(list, values, indexMustStop());
        // A negative count means that the removal was stopped halfway; the index may no longer fit
        // the list and is dropped.
        if (moved < 0)
            m_valueIndexes.remove(name);
        else
            chargeComparisons(QMakeBuiltinHelpers::HashedValueWork * moved, &operation);
        return;
    }
    if (!evaluationAbandoned)
        removeEachValue(list, values);
}

// ---------------------------------------------------------------------------
// Files, includes and features

void ProFileEvaluatorCore::releaseWrittenFiles()
{
    // Gives up both the contents held for a file the evaluation wrote and its cached parse. The
    // list is shared with the evaluators made in loadFileIntoMap(), so their files are covered
    // too.
    for (const QString &fileName : qAsConst(*writtenFiles)) {
        vfs->dropWrittenContents(fileName);
        parser->forgetCachedFile(fileName);
    }
    writtenFiles->clear();
}

StepResult ProFileEvaluatorCore::runFile(ProFile *pro, QMakeHandler::EvalFileType type, int flags)
{
    Q_UNUSED(flags)
    const EvaluatorStatics &statics = EvaluatorStatics::instance();
    if (!pro->isOk())
        return refuseFileGivenUp(pro, type);
    if (handler)
        handler->aboutToEval(innermostFile(), pro, type);
    // The stack serves to find circular inclusions and to tell the innermost file, so the file has
    // to be on it for as long as its block runs.
    fileStack.append(pro);
    writableValues(statics.namePWD) = ProValueList(ProValue(pro->directoryName()));
    current.pro = pro;
    current.line = 0;
    const StepResult r = runBlock(pro->tokenPtr());
    fileStack.removeLast();
    // The file is off the stack by now, so this is the folder of the file that included it, or
    // nothing after the outermost one. PWD thus goes back to what the including file expects.
    const QString dir = innermostDirectory();
    writableValues(statics.namePWD) = dir.isEmpty() ? ProValueList() : ProValueList(ProValue(dir));
    if (handler)
        handler->doneWithEval(innermostFile());
    // Whether the last condition of the file was true is not the file's result; only an error is
    // passed on.
    return r == StepError ? StepError : StepTrue;
}

StepResult ProFileEvaluatorCore::refuseFileGivenUp(ProFile *pro, QMakeHandler::EvalFileType type)
{
    // The project file was parsed for this evaluation, which said why.
    if (type == QMakeHandler::EvalProjectFile)
        return StepFalse;
    // Said at the line the parser gave up on, each time the file is met: a file from
    // the cache was not parsed again. What includes the file does not go on without it.
    if (handler && !evaluationAbandoned)
        handler->message(QMakeHandler::EvalError,
                         QStringLiteral("The parser gave up on %1: nothing of it is evaluated (%2)")
                             .arg(pro->fileName(), pro->failure()),
                         pro->fileName(), pro->failureLine());
    filesRead->fail(pro->fileName());
    evaluationAbandoned = true;
    return StepError;
}

StepResult ProFileEvaluatorCore::loadFile(const QString &fileName, QMakeHandler::EvalFileType type, int flags)
{
    if (mustStop())
        return StepError;
    int parseFlags = QMakeParser::ParseCached;
    if (!(flags & LoadSilently))
        parseFlags |= QMakeParser::ParseWarnMissing;
    // The file's text counts against the characters of the evaluation as it is read.
    const qint64 room = MaxExpandedCharacters - expandedCharacters;
    // The parser takes what it reads off this budget, and below zero means that the text did not
    // fit. With room for 1000 characters and 400 left over, 600 are charged; after an overrun room
    // + 1 is charged, which is sure to be refused.
    qint64 readBudget = room;
    QString unread;
    ProFileCache::Stamp stamp;
    ProFile *pro = parser->parseFile(fileName, parseFlags, &readBudget, &unread, &stamp);
    // The read is noted before its outcome is looked at, so a file that could not be read is on
    // record as well.
    filesRead->asked.noteRead(fileName, stamp);
    // A parse stopped by the deadline reported where it stopped.
    if (mustStop()) {
        if (pro)
            pro->deref();
        return StepError;
    }
    if (!chargeCharacters(readBudget < 0 ? room + 1 : room - readBudget)) {
        if (pro)
            pro->deref();
        return StepFalse;
    }
    if (!pro) {
        // Said at the line that reads the file, each time it is met; the evaluation
        // goes on, but it did not read what it was told to.
        if (!unread.isEmpty()) {
            evalError(unread);
            // A file that is there but cannot be read is never optional.
            if (!(flags & LoadOptional) || ProPathUtils::fileKind(fileName) != 0)
                filesRead->fail(fileName);
        }
        return StepFalse;
    }
    // The location of the including line is kept for the way back and for mustStop(), which falls
    // back to it until the new file has a line.
    locationStack.append(current);
    const StepResult r = runFile(pro, type, flags);
    current = locationStack.takeLast();
    pro->deref();
    // A file that failed is not recorded as included, nor is one whose caller asked for no record.
    if (r == StepTrue && !(flags & LoadUnrecorded))
        noteIncluded(ProValue(fileName));
    return r;
}

void ProFileEvaluatorCore::noteIncluded(const ProValue &fileName)
{
    // The names go into the outermost scope, so a file included inside a function is still listed
    // after the function returns.
    ProValueList &included = scopes.front()[EvaluatorStatics::instance().nameIncludedFiles];
    // includedSet mirrors the variable to make the lookup fast. A different address or size shows
    // that the variable was changed elsewhere, and the set is built anew. The copy in
    // includedListed keeps the storage in use, so its address cannot turn up again for another
    // list.
    if (included.constData() != includedListed.constData() || included.size() != includedListed.size())
        includedSet = QSet<ProValue>(included.cbegin(), included.cend());
    if (!includedSet.contains(fileName)) {
        // Let go first, so that the list grows in place instead of being copied.
        includedListed = ProValueList();
        included.append(fileName);
        includedSet.insert(fileName);
    }
    includedListed = included;
}

StepResult ProFileEvaluatorCore::loadFileGuarded(const QString &fileName, QMakeHandler::EvalFileType type, int flags)
{
    if (fileName.isEmpty())
        return StepFalse;
    // The callers' stacks are searched too, so a circle that runs through a file read by
    // loadFileIntoMap() is found. Names are compared as they are, without resolving them.
    for (const ProFileEvaluatorCore *ev = this; ev; ev = ev->caller) {
        for (const ProFile *pro : ev->fileStack) {
            if (pro->fileName() == fileName) {
                evalError(QStringLiteral("Circular inclusion of %1.").arg(fileName));
                return StepFalse;
            }
        }
    }
    return loadFile(fileName, type, flags);
}

bool ProFileEvaluatorCore::loadFileIntoMap(const QString &fileName, ProVariableMap *target, int flags)
{
    // The file runs in an evaluator of its own, so its variables and functions do not mix with
    // those here. Shared objects are passed on as pointers, while counters are copied in and
    // copied back.
    ProFileEvaluatorCore visitor(globals, parser, vfs, handler);
    visitor.caller = this;
    // Until the file runs, what it reports is reported at the line that reads it.
    visitor.current = current;
    visitor.outputDirectory = outputDirectory;
    visitor.featureSearchPaths = featureSearchPaths;
    // The depth goes in so that nested files count against the same limit. It need not come back,
    // since the guards bring it down to this value again.
    visitor.nestingDepth = nestingDepth;
    visitor.deadline = deadline;
    visitor.writtenFiles = writtenFiles;
    visitor.filesRead = filesRead;
    visitor.cancelRequest = cancelRequest;
    // The file spends this evaluation's budgets: a file read in each pass of a loop
    // must not start afresh every time.
    visitor.evaluationSteps = evaluationSteps;
    visitor.expandedValues = expandedValues;
    visitor.expandedCharacters = expandedCharacters;
    visitor.comparisonWork = comparisonWork;
    const StepResult r = visitor.loadFileGuarded(fileName, QMakeHandler::EvalAuxiliaryFile, flags);
    // The counters are taken back before the result is looked at, so a file that fails has still
    // used up budget here.
    evaluationSteps = visitor.evaluationSteps;
    expandedValues = visitor.expandedValues;
    expandedCharacters = visitor.expandedCharacters;
    comparisonWork = visitor.comparisonWork;
    if (visitor.evaluationAbandoned)
        evaluationAbandoned = true;
    // On failure target is not touched.
    if (r != StepTrue)
        return false;
    *target = visitor.scopes.back();
    for (const ProValue &file : target->value(EvaluatorStatics::instance().nameIncludedFiles))
        noteIncluded(file);
    return true;
}

StepResult ProFileEvaluatorCore::loadFeature(const QString &name, bool silent, bool optional)
{
    QString fileName = name;
    if (!fileName.endsWith(QLatin1String(".prf")))
        fileName += QLatin1String(".prf");

    if (!featureSearchPaths)
        buildFeaturePaths();

    // A feature that loads a feature of its own name means the next one in the search order: with
    // folders A and B, A/x.prf loading x gets B/x.prf. For any other caller the path is cleared,
    // so that they share one cache entry.
    QString callingPath = currentFilePath();
    if (ProPathUtils::namePart(callingPath) != fileName)
        callingPath.clear();

    const QPair<QString, QString> cacheKey(fileName, callingPath);
    auto cached = featureSearchPaths->cache.constFind(cacheKey);
    QString path;
    if (cached != featureSearchPaths->cache.constEnd()) {
        path = *cached;
    } else {
        const QStringList &dirs = featureSearchPaths->directories;
        int start = 0;
        if (!callingPath.isEmpty()) {
            const QString callingDir = ProPathUtils::directoryPart(callingPath);
            for (int i = 0; i < dirs.size(); ++i) {
                // Both sides end in a slash here, which buildFeaturePaths() sees to for the
                // folders.
                if (dirs.at(i) == callingDir) {
                    start = i + 1;
                    break;
                }
            }
        }
        for (int i = start; i < dirs.size(); ++i) {
            // A file put later in a folder searched before the one found would be
            // found instead: each is asked about.
            const QString candidate = dirs.at(i) + fileName;
            const int kind = ProPathUtils::fileKind(candidate);
            filesRead->asked.noteKind(candidate, kind);
            if (kind != 0) {
                path = candidate;
                break;
            }
        }
        // The resources built into the program come last, so a file in any of the folders searched
        // takes precedence.
        if (path.isEmpty()) {
            const QString resource = QLatin1String(":/qmake/features/") + fileName;
            if (QFileInfo::exists(resource))
                path = resource;
        }
        // A feature that was not found is stored with an empty path, which saves the search next
        // time too.
        featureSearchPaths->cache.insert(cacheKey, path);
    }

    if (path.isEmpty()) {
        // What loads it does not go on without it, unless it says it may.
        if (!silent) {
            evalError(QStringLiteral("Cannot find feature %1").arg(name));
            if (!optional)
                filesRead->fail(fileName);
        }
        return StepFalse;
    }

    ProValueList &included = writableValues(EvaluatorStatics::instance().nameIncludedFeatures);
    const ProValue value(path);
    // A feature runs once: asking for it again succeeds without loading it, with a warning unless
    // silent.
    if (included.contains(value)) {
        if (!silent)
            reportMessage(QMakeHandler::EvalWarnLanguage, QStringLiteral("Feature %1 already included").arg(name));
        return StepTrue;
    }
    // Recorded before it is loaded, so a feature that leads back to itself ends at the test above.
    // loadFile() does not check for circles itself.
    included.append(value);
    return loadFile(path, QMakeHandler::EvalFeatureFile, LoadProOnly);
}

void ProFileEvaluatorCore::buildFeaturePaths()
{
    QStringList dirs;
    // The order is the precedence, because loadFeature() takes the first folder that has the file:
    // the environment, then the extra paths, the property, the spec's own folder, and last the
    // base folders.
    dirs += globals->environmentPathList(QStringLiteral("QMAKEFEATURES"));
    dirs += extraFeaturePaths;
    dirs += globals->splitSearchPath(globals->properties.value(ProValue::key("QMAKEFEATURES")).toText());

    QStringList bases;
    if (!buildRoot.isEmpty())
        bases << buildRoot + QLatin1String("/mkspecs") << buildRoot;
    if (!sourceRoot.isEmpty())
        bases << sourceRoot + QLatin1String("/mkspecs") << sourceRoot;
    for (const QString &path : globals->environmentPathList(QStringLiteral("QMAKEPATH")))
        bases << path + QLatin1String("/mkspecs");
    for (const QString &path : qAsConst(extraSearchPaths))
        bases << path + QLatin1String("/mkspecs");

    if (!specDirectory.isEmpty()) {
        dirs << specDirectory + QLatin1String("/features/");
        // Ancestors up to the root; the first one named "mkspecs" ends the walk.
        QString path = QDir::cleanPath(specDirectory);
        // For the spec "/opt/q/mkspecs/a/b" the walk visits "/opt/q/mkspecs/a" and then
        // "/opt/q/mkspecs", which becomes a base if it has a features folder. Below the root, path
        // turns into "/" and the next pass ends.
        for (;;) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            if (slash < 0 || path == QLatin1String("/"))
                break;
            path = slash == 0 ? QStringLiteral("/") : path.left(slash);
            if (path.endsWith(QLatin1String("/mkspecs"))) {
                if (ProPathUtils::pathExists(path + QLatin1String("/features/")))
                    bases << path;
                break;
            }
        }
    }

    bases << globals->properties.value(ProValue::key("QT_HOST_DATA/get")).toText() + QLatin1String("/mkspecs");
    bases << globals->properties.value(ProValue::key("QT_HOST_DATA/src")).toText() + QLatin1String("/mkspecs");

    const ProValueList platforms = lookupValues(EvaluatorStatics::instance().nameQMAKE_PLATFORM);
    // Platform folders come before the general one, so they can replace a feature: for the
    // platforms unix and linux, base B gives B/features/unix/, B/features/linux/ and B/features/.
    for (const QString &base : qAsConst(bases)) {
        for (const ProValue &platform : platforms)
            dirs << base + QLatin1String("/features/") + platform.toText() + QLatin1Char('/');
        dirs << base + QLatin1String("/features/");
    }

    // loadFeature() joins folder and file name without a separator, so each folder has to end in a
    // slash. Doing it before the duplicates go also makes "/x" and "/x/" count as one.
    for (QString &dir : dirs) {
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
    }
    dirs.removeDuplicates();
    // A folder made later holds features the next reading finds: each is asked about.
    QStringList existing;
    for (const QString &dir : qAsConst(dirs)) {
        const int kind = ProPathUtils::fileKind(dir);
        filesRead->asked.noteKind(dir, kind);
        if (kind == 2)
            existing << dir;
    }

    // A new object with an empty cache is made instead of changing the old one, which evaluators
    // sharing it may still be using.
    FeatureSearchPaths *paths = new FeatureSearchPaths;
    paths->directories = existing;
    featureSearchPaths = QExplicitlySharedDataPointer<FeatureSearchPaths>(paths);
}

// Collects the folders that hold specs, in order of precedence: environment, extra paths, build
// root, source root, then the installed ones. Duplicates keep their first place, and folders are
// not checked for existence. readProperty() joins this list for QMAKE_MKSPECS.
void ProFileEvaluatorCore::buildSpecPaths()
{
    QStringList dirs;
    for (const QString &path : globals->environmentPathList(QStringLiteral("QMAKEPATH")))
        dirs << path + QLatin1String("/mkspecs");
    for (const QString &path : qAsConst(extraSearchPaths))
        dirs << path + QLatin1String("/mkspecs");
    if (!buildRoot.isEmpty())
        dirs << buildRoot + QLatin1String("/mkspecs");
    if (!sourceRoot.isEmpty())
        dirs << sourceRoot + QLatin1String("/mkspecs");
    dirs << globals->properties.value(ProValue::key("QT_HOST_DATA/get")).toText() + QLatin1String("/mkspecs");
    dirs << globals->properties.value(ProValue::key("QT_HOST_DATA/src")).toText() + QLatin1String("/mkspecs");
    dirs.removeDuplicates();
    specSearchDirectories = dirs;
}
