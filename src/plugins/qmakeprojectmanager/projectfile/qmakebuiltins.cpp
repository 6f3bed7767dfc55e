// The built-in replace and test functions of ProFileEvaluatorCore.

#include "evaluatorstatics.h"
#include "profile.h"
#include "profileevaluatorcore.h"
#include "profileglobals.h"
#include "propathutils.h"
#include "qmakebuiltinhelpers.h"
#include "qmakeparser.h"
#include "qmakevfs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

namespace H = QMakeBuiltinHelpers;

namespace {

// The ids start at 1, so the 0 that QHash::value() gives for an unknown name can never be mistaken
// for a function. The path is the same for both kinds of function: a table ties each name to an
// id, fillBuiltinTables() copies the tables into the evaluator's hashes, and callBuiltinReplace()
// or callBuiltinTest() switches on the id with arguments that are already expanded. A new function
// needs an id, a table entry and a case; without the case a call ends in the "not implemented"
// error.
enum ReplaceFunction {
    RMember = 1, RFirst, RLast, RSize, RCat, RFromFile, REval, RList, RSprintf, RFormatNumber,
    RJoin, RSplit, RBasename, RDirname, RSection, RFind, RSystem, RUnique, RReverse, RQuote,
    REscapeExpand, RUpper, RLower, RTitle, RFiles, RPrompt, RReEscape, RValEscape, RReplace,
    RSortDepends, RResolveDepends, REnumerateVars, RShadowed, RAbsolutePath, RRelativePath,
    RCleanPath, RSystemPath, RShellPath, RSystemQuote, RShellQuote
};

// These ids overlap with the ones of ReplaceFunction: 1 is TRequires here and RMember there. An id
// is therefore meaningful only together with the switch it belongs to, and the two hashes must not
// be mixed.
enum TestFunction {
    TRequires = 1, TGreaterThan, TLessThan, TEquals, TExists, TExport, TClear, TUnset, TEval,
    TConfig, TSystem, TDefined, TContains, TInfile, TCount, TIsEmpty, TParseJson, TInclude,
    TLoad, TDebug, TLog, TMessage, TWarning, TError, TIf, TMkpath, TWriteFile, TTouch, TCache
};

// Plain data, so both tables can be constant arrays; the ProValue keys are made from the names
// when the hashes are filled.
struct NameId {
    const char *name;
    int id;
};

// The order of the entries has no effect, as each one goes into a hash by name. A name entered
// twice would keep the id of its later entry.
const NameId replaceTable[] = {
    {"member", RMember}, {"first", RFirst}, {"last", RLast}, {"size", RSize}, {"cat", RCat},
    {"fromfile", RFromFile}, {"eval", REval}, {"list", RList}, {"sprintf", RSprintf},
    {"format_number", RFormatNumber}, {"join", RJoin}, {"split", RSplit}, {"basename", RBasename},
    {"dirname", RDirname}, {"section", RSection}, {"find", RFind}, {"system", RSystem},
    {"unique", RUnique}, {"reverse", RReverse}, {"quote", RQuote}, {"escape_expand", REscapeExpand},
    {"upper", RUpper}, {"lower", RLower}, {"title", RTitle}, {"re_escape", RReEscape},
    {"val_escape", RValEscape}, {"files", RFiles}, {"prompt", RPrompt}, {"replace", RReplace},
    {"sort_depends", RSortDepends}, {"resolve_depends", RResolveDepends},
    {"enumerate_vars", REnumerateVars}, {"shadowed", RShadowed}, {"absolute_path", RAbsolutePath},
    {"relative_path", RRelativePath}, {"clean_path", RCleanPath}, {"system_path", RSystemPath},
    {"shell_path", RShellPath}, {"system_quote", RSystemQuote}, {"shell_quote", RShellQuote},
};

// Two names may share an id: equals and isEqual both give TEquals, CONFIG and isActiveConfig both
// give TConfig. This is why error texts for shared cases carry %1, which is filled with the name
// the project really used.
const NameId testTable[] = {
    {"requires", TRequires}, {"greaterThan", TGreaterThan}, {"lessThan", TLessThan},
    {"equals", TEquals}, {"isEqual", TEquals}, {"exists", TExists}, {"export", TExport},
    {"clear", TClear}, {"unset", TUnset}, {"eval", TEval}, {"CONFIG", TConfig}, {"if", TIf},
    {"isActiveConfig", TConfig}, {"system", TSystem}, {"defined", TDefined},
    {"contains", TContains}, {"infile", TInfile}, {"count", TCount}, {"isEmpty", TIsEmpty},
    {"parseJson", TParseJson}, {"include", TInclude}, {"load", TLoad}, {"debug", TDebug},
    {"log", TLog}, {"message", TMessage}, {"warning", TWarning}, {"error", TError},
    {"mkpath", TMkpath}, {"write_file", TWriteFile}, {"touch", TTouch}, {"cache", TCache},
};

// A value computed from one input: the input itself when the text did not
// change, otherwise a new value with the input's source file.
ProValue derived(const ProValue &input, const QString &text)
{
    // Handing back the input itself keeps everything the value carries, and it saves a second copy
    // of the text when a function had nothing to change.
    if (input == text)
        return input;
    ProValue out(text);
    out.setSource(input);
    return out;
}

// The list is taken by value, so clearing the sources here leaves the caller's list as it was.
ProValueList withoutSource(ProValueList values)
{
    for (ProValue &v : values)
        v.setSource(nullptr);
    return values;
}

// The defaults are those of a call without a second argument: the words of all lines in one list.
struct TextOptions {
    bool singleLine = true;
    bool blob = false;
    bool lines = false;
};

// The second argument sets at most one option. "false" is accepted in any case, while "blob" and
// "lines" must be in lower case; any other text, "true" included, leaves the defaults in place.
TextOptions textOptions(const ProValueList &args)
{
    TextOptions o;
    if (args.size() > 1) {
        const ProValue &opt = args.at(1);
        if (opt.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            o.singleLine = false;
        else if (opt == QLatin1String("blob"))
            o.blob = true;
        else if (opt == QLatin1String("lines"))
            o.lines = true;
    }
    return o;
}

} // namespace

// Makes the test that the contains() and infile() cases apply to a whole value: 1 for a match, 0
// for none, -1 when the pattern gave up. Text that needs no regular expression gives an empty
// WholeMatch, and so does a pattern that could not be had. The callers therefore look at
// evaluationAbandoned before they use the result.
QMakeBuiltinHelpers::WholeMatch ProFileEvaluatorCore::wholeMatch(const QString &q, const ProValue &function)
{
    if (!H::needsRegExp(q))
        return H::WholeMatch();
    ProPattern *pattern = patternOf(q, Qt::CaseSensitive, function);
    if (!pattern)
        return H::WholeMatch();
    // The lambda is mutable because it owns the matching budget, which is set up once here and not
    // anew for each value. It also holds this and uses m_scratch as a buffer, so it must not
    // outlive the evaluator.
    return [this, pattern, function, budget = patternBudget(function)](const ProValue &value) mutable {
        switch (pattern->exactMatch(value.rawText(m_scratch), budget)) {
        case ProPattern::Matched:
            return 1;
        case ProPattern::NotMatched:
            return 0;
        default:
            patternRefused(*pattern, function);
            return -1;
        }
    };
}

// Fills the two lookup hashes from the static tables. The stored numbers are exactly the case
// labels of the two switches below, so tables and switches have to change together.
void ProFileEvaluatorCore::fillBuiltinTables(QHash<ProValue, int> *replaceIds, QHash<ProValue, int> *testIds)
{
    replaceIds->reserve(int(sizeof(replaceTable) / sizeof(replaceTable[0])));
    for (const NameId &entry : replaceTable)
        replaceIds->insert(ProValue::key(entry.name), entry.id);
    testIds->reserve(int(sizeof(testTable) / sizeof(testTable[0])));
    for (const NameId &entry : testTable)
        testIds->insert(ProValue::key(entry.name), entry.id);
}

bool ProFileEvaluatorCore::isTrueValue(const ProValue &value)
{
    return H::isTrueValue(value.toText());
}

// Relative names count from the directory of the innermost file, so a name inside an included file
// is looked up beside that file and not beside the project that includes it.
QString ProFileEvaluatorCore::resolveInCurrentDirectory(const QString &fileName) const
{
    return ProPathUtils::resolvePath(innermostDirectory(), fileName);
}

// Answers whether a path exists and notes the answer in filesRead->asked, so the record holds the
// questions asked of the disk as well as the files read. Absence is noted too: a kind of 0 is an
// answer like any other.
bool ProFileEvaluatorCore::pathExistsAsked(const QString &path, const ProValue &function)
{
    const int kind = ProPathUtils::fileKind(path);
    // The literal name goes first, so a file whose real name contains wildcard characters is found
    // without listing a directory. Only a name that does not exist and has a wildcard goes on to
    // the matching below.
    if (kind != 0 || !H::hasWildcardName(path)) {
        filesRead->asked.noteKind(path, kind);
        return kind != 0;
    }
    const bool matched = H::pathOrWildcardExists(
        path, [this, &function] { return chargeEvaluationSteps(StepsPerFileEntry, &function); });
    // When the step budget ran out during the matching, the answer comes from a listing that was
    // cut short, so it must not be recorded as a fact about the disk.
    if (!evaluationAbandoned)
        filesRead->asked.noteMatch(path, matched);
    return matched;
}

// The file of the statement being run (inside a user function: the file that
// defines the function).
static QString currentLocationFile(const ProFileEvaluatorCore *core)
{
    // Without a current file the name is empty, which parseText() and runConditionText() then get
    // as the location.
    return core->current.pro ? core->current.pro->fileName() : QString();
}

// Keeps the text in the virtual file system only, and makes the parser read the
// new text at the next include of that file.
static bool writeVirtualFile(ProFileEvaluatorCore *core, const QString &fileName, QIODevice::OpenMode mode,
                             const QString &contents)
{
    QString errorText;
    core->vfs->writeContents(fileName, mode, contents, &errorText);
    core->writtenFiles->insert(fileName);
    core->parser->forgetCachedFile(fileName);
    return true;
}

// Runs one replace function and returns its values. A wrong argument count or a refused argument
// is reported through evalError() and gives an empty list. When a budget or the deadline ends the
// work inside a loop, the loops return a fresh empty list and not ret, so that a half-made result
// is not taken for a whole one.
ProValueList ProFileEvaluatorCore::callBuiltinReplace(int id, const ProValue &name, const ProValueList &args)
{
    ProValueList ret;
    const int argc = args.size();
    // The name is put in with replace() and not with QString::arg(), because many of the texts
    // have no %1 and arg() would warn about a missing place marker.
    auto countError = [&](const char *text) {
        evalError(QString::fromLatin1(text).replace(QLatin1String("%1"), name.toText()));
        return ProValueList();
    };
    // Old variable names are mapped to their present ones before the lookup, so a project that
    // uses either spelling reads the same values.
    auto valuesOf = [&](const ProValue &var) { return lookupValues(mapDeprecatedName(var)); };
    // Every value a function makes or copies into its result asks the deadline as
    // it is added: false once the evaluation must stop.
    auto add = [&](const ProValue &value) {
        // The question comes before the append, so a value that is refused never gets into ret.
        if (mustStopAtValue(value))
            return false;
        ret.append(value);
        return true;
    };

    switch (id) {
    case RMember: {
        if (argc < 1 || argc > 3)
            return countError("member(var, start, end) requires one to three arguments.");
        const ProValueList values = valuesOf(args.at(0));
        QStringList rangeArgs;
        for (int i = 1; i < argc; ++i)
            rangeArgs.append(args.at(i).toText());
        QVector<int> indexes;
        QString errorText;
        // memberIndexes() gets the range as text together with the number of values, and the loop
        // below uses its indexes unchecked. It must therefore give only positions from 0 to
        // values.size() - 1, in the order the result should have.
        if (!H::memberIndexes(rangeArgs, values.size(), &indexes, &errorText)) {
            evalError(errorText);
            return ret;
        }
        for (int i : indexes) {
            if (!add(values.at(i)))
                return ProValueList();
        }
        return ret;
    }
    case RFirst:
    case RLast: {
        if (argc != 1)
            return countError("%1(var) requires one argument.");
        const ProValueList values = valuesOf(args.at(0));
        // An empty variable gives an empty list here, not a list with one empty value; first() and
        // last() may not be called on an empty list.
        if (!values.isEmpty())
            ret.append(id == RFirst ? values.first() : values.last());
        return ret;
    }
    case RSize:
        if (argc != 1)
            return countError("size(var) requires one argument.");
        ret.append(ProValue(QString::number(valuesOf(args.at(0)).size())));
        return ret;
    case RCat: {
        if (argc < 1 || argc > 2)
            return countError("cat(file, singleline=true) requires one or two arguments.");
        const TextOptions o = textOptions(args);
        // The bytes count against the characters of the evaluation as they are read.
        const QString path = resolveInCurrentDirectory(globals->substituteEnvironment(args.at(0).toText()));
        if (mustStop())
            return ret;
        // The stamp is taken before the bytes are read, so a change that happens during the read
        // is not hidden behind a later stamp. A file already noted keeps its first stamp.
        if (!filesRead->asked.hasRead(path))
            filesRead->asked.noteRead(path, ProFileCache::stampOf(path));
        // The reader is told how many characters are left in the budget, so that it can give up on
        // a large file instead of loading it first and being refused afterwards.
        const qint64 room = MaxExpandedCharacters - expandedCharacters;
        QByteArray bytes;
        QString errorText;
        const auto stop = [this](qint64 work) { return mustStop(work); };
        const QMakeVfs::ReadStatus status = QMakeVfs::readDiskFile(path, room, &bytes, &errorText, stop);
        // The order of the three conditions matters. A stopped read charges nothing. A file that
        // is too large charges one more than the room: with 10 characters left it charges 11, so
        // the charge itself fails and ends the evaluation in the usual way. Any other failed read
        // charges the bytes it got and then returns an empty list.
        if (status == QMakeVfs::ReadStopped
            || !chargeCharacters(status == QMakeVfs::ReadTooLarge ? room + 1 : bytes.size())
            || status != QMakeVfs::ReadDone)
            return ret;
        QString text;
        // Decoding a long text takes time too, so it gets the same stop question as the read.
        if (!QMakeVfs::decode(bytes, QMakeVfs::AsTextStream, &text, stop))
            return ret;
        bytes = QByteArray();
        // Every line and word is a value made: charged (and the deadline asked) as
        // it is made, so a file of many words ends on the budgets, not out of memory.
        const auto valueMade = [this] { return !evaluationAbandoned && chargeValues(1); };
        // The three forms differ in what becomes a value: the whole text for blob, one value a
        // line for lines, and otherwise the words of the lines. blob makes a single value, so it
        // has no charge of its own.
        if (o.blob) {
            ret.append(ProValue(text));
        } else if (o.lines) {
            // Each line is a slice of the text read.
            H::forEachLine(
                text,
                [&](int from, int length) {
                    if (!valueMade())
                        return false;
                    ret.append(ProValue(text, from, length));
                    return true;
                },
                stop);
        } else {
            // splitWords() charges each word through valueMade. In single-line mode the callback
            // for a line therefore just asks whether to go on; in the other mode it charges one
            // further value for each line.
            ret = H::linesToValues(
                text, o.singleLine, [&](const QString &t) { return withoutSource(splitWords(t, nullptr, valueMade)); },
                [&] { return o.singleLine ? !evaluationAbandoned && !mustStop() : valueMade(); }, stop);
        }
        // The loops above end early without a sign of their own, so this is where a cut-off list
        // is thrown away.
        if (evaluationAbandoned)
            return ProValueList();
        // The words belong to the file that reads them, as the names $$files() gives do:
        // its assignments list them (KVO_FILES += $$cat(list.txt)).
        ProFile *source = innermostFile();
        // withoutSource() left the words without a file, and the values of the other two forms
        // come straight from the text; all of them get the reading file here.
        for (ProValue &value : ret)
            value.setSource(source);
        // The expansion that takes the result counts its values again.
        expandedValues -= ret.size();
        return ret;
    }
    case RFromFile: {
        if (argc != 2)
            return countError("fromfile(file, variable) requires two arguments.");
        // The file's variables go into a map of their own, from which one is picked. A file that
        // cannot be loaded, or a variable it does not set, gives an empty list.
        ProVariableMap vars;
        const QString path = resolveInCurrentDirectory(globals->substituteEnvironment(args.at(0).toText()));
        if (loadFileIntoMap(path, &vars, LoadProOnly))
            ret = vars.value(mapDeprecatedName(args.at(1)));
        return ret;
    }
    case REval:
        if (argc != 1)
            return countError("eval(variable) requires one argument.");
        return valuesOf(args.at(0));
    case RList: {
        // The counter makes each call's name unique, so nested and repeated calls do not overwrite
        // each other. With the counter at 3, list(a b, c) stores a, b and c under
        // .QMAKE_INTERNAL_TMP_variableName_3 and returns that name, which can then go to any
        // function that expects a variable name.
        const ProValue varName = ProValue::key(
            QStringLiteral(".QMAKE_INTERNAL_TMP_variableName_%1").arg(temporaryCounter++));
        for (const ProValue &arg : args) {
            const ProValueList words = splitWords(arg.toText(), nullptr, [this] { return !mustStop(); });
            // The loop copies each word because setSource() changes it; the source is the argument
            // that the word was cut from.
            for (ProValue word : words) {
                if (!add(word.setSource(arg)))
                    return ProValueList();
            }
        }
        // The list goes into the innermost scope, so it goes away with that scope. The leading dot
        // of the name also keeps it out of the variables that include(file, into) copies.
        scopes.back()[varName] = ret;
        return ProValueList(ProValue(varName.toText()));
    }
    case RSprintf: {
        if (argc < 1)
            return countError("sprintf(format, ...) requires at least one argument.");
        QStringList rest;
        for (int i = 1; i < argc; ++i)
            rest.append(args.at(i).toText());
        qint64 length = 0;
        const QString text = H::sprintfText(args.at(0).toText(), rest, MaxValueLength, &length);
        // The length that sprintfText() reports is charged before the text becomes a value; if the
        // charge is refused, the text is dropped and the result is empty.
        if (!chargeNewText(length))
            return ret;
        ret.append(derived(args.at(0), text));
        return ret;
    }
    case RFormatNumber: {
        if (argc < 1 || argc > 2)
            return countError("format_number(number[, options...]) requires one or two arguments.");
        QStringList options;
        // All options come in one argument, separated by spaces, and are split into words here.
        if (argc > 1)
            options = splitWords(args.at(1).toText()).toTextList();
        QString text;
        QString errorText;
        if (!H::formatNumber(args.at(0).toText(), options, &text, &errorText)) {
            evalError(errorText);
            return ret;
        }
        ret.append(ProValue(text));
        return ret;
    }
    case RJoin: {
        if (argc < 1 || argc > 4)
            return countError("join(var, glue, before, after) requires one to four arguments.");
        const ProValueList values = valuesOf(args.at(0));
        // An empty variable gives nothing at all, even when before and after are set, so join() on
        // an unset variable does not leave a lone prefix behind.
        if (values.isEmpty())
            return ret;
        const QString glue = argc > 1 ? args.at(1).toText() : QString();
        const QString before = argc > 2 ? args.at(2).toText() : QString();
        const QString after = argc > 3 ? args.at(3).toText() : QString();
        // The joined value can carry just one source although its parts may come from several
        // files. The first part that has a source decides, and the innermost file stands in when
        // none has.
        ProFile *source = nullptr;
        for (const ProValue &v : values) {
            if (v.source()) {
                source = v.source();
                break;
            }
        }
        // The size is worked out and charged before the text is built, so a refused text is never
        // allocated. For the values a and b with glue "-", before "<" and after ">", that is 1 + 3
        // + 1 = 5 characters for "<a-b>".
        if (!chargeNewText(before.size() + values.joinedLength(glue.size()) + after.size()))
            return ret;
        ProValue joined(before + values.join(glue) + after);
        joined.setSource(source ? source : innermostFile());
        ret.append(joined);
        return ret;
    }
    case RSplit: {
        if (argc < 1 || argc > 2)
            return countError("split(var, sep) requires one or two arguments.");
        const QString sep = argc > 1 ? args.at(1).toText() : QStringLiteral(" ");
        // Each part is a value made: charged (and the deadline asked) as it is made.
        for (const ProValue &v : scannedValues(valuesOf(args.at(0)), name)) {
            const QString text = v.toText();
            // splitText() reports each part as a position and a length. For "a,b" with the
            // separator "," the parts are text.mid(0, 1) and text.mid(2, 1). The call returns
            // false when the callback ended it early.
            const bool whole = H::splitText(text, sep, [&](int from, int length) {
                if (!chargeValues(1))
                    return false;
                // A part as long as the text is the text itself, so no copy is cut out, and
                // derived() then hands back v unchanged.
                ret.append(derived(v, length == text.size() ? text : text.mid(from, length)));
                return true;
            });
            if (!whole)
                return ProValueList();
        }
        // The expansion that takes the result counts its values again.
        expandedValues -= ret.size();
        return ret;
    }
    case RBasename:
    case RDirname: {
        if (argc != 1)
            return countError("%1(var) requires one argument.");
        for (const ProValue &v : scannedValues(valuesOf(args.at(0)), name)) {
            // Thanks to derived(), a name that the function leaves as it is stays the same value;
            // a changed one keeps the file it came from.
            if (!add(derived(v, id == RBasename ? H::baseName(v.toText()) : H::dirName(v.toText()))))
                return ProValueList();
        }
        return ret;
    }
    case RSection: {
        if (argc < 3 || argc > 4)
            return countError("%1(var) section(var, sep, begin, end) requires three or four arguments.");
        const QString sep = args.at(1).toText();
        const int begin = H::readIntOrZero(args.at(2).toText());
        const int end = argc > 3 ? H::readIntOrZero(args.at(3).toText()) : -1;
        for (const ProValue &v : scannedValues(valuesOf(args.at(0)), name)) {
            if (!add(derived(v, H::sectionOf(v.toText(), sep, begin, end))))
                return ProValueList();
        }
        return ret;
    }
    case RFind: {
        if (argc != 2)
            return countError("find(var, str) requires two arguments.");
        ProPattern *pattern = patternOf(args.at(1).toText(), Qt::CaseSensitive, name);
        if (!pattern)
            return ret;
        // One budget is made for the whole call and handed to each search, so a long list does not
        // get a fresh allowance for every value.
        ProPattern::Budget budget = patternBudget(name);
        for (const ProValue &v : valuesOf(args.at(0))) {
            int start = 0;
            int length = 0;
            switch (pattern->search(v.toText(), 0, budget, &start, &length)) {
            // A match anywhere in the value is enough here, unlike contains(), which tests the
            // whole value. Where it was found is not used: the value is kept entire.
            case ProPattern::Matched:
                if (!add(v))
                    return ProValueList();
                break;
            case ProPattern::NotMatched:
                // A value that does not match never reaches add(), so the deadline has to be asked
                // here; otherwise a long list without matches would run on unasked.
                if (mustStop())
                    return ProValueList();
                break;
            // The pattern gave up, so it is unknown whether this value matches. The call reports
            // that and returns nothing, not the matches found so far.
            default:
                patternRefused(*pattern, name);
                return ProValueList();
            }
        }
        return ret;
    }
    case RSystem:
        // Project files come from outside: no command of theirs is ever run.
        if (argc < 1 || argc > 2)
            return countError("system(execute) requires one or two arguments.");
        evalError(QStringLiteral("system() is disabled"));
        return ret;
    case RUnique:
        if (argc != 1)
            return countError("unique(var) requires one argument.");
    {
        // Each value is looked up, each distinct one put into the set.
        const ProValueList values = valuesOf(args.at(0));
        // The lookups are charged before the set is built. The cost of the values kept is charged
        // after the loop, because their number is known only then.
        if (!chargeComparisons(H::hashedValuesWork(values), &name))
            return ProValueList();
        QSet<ProValue> seen;
        for (const ProValue &v : values) {
            if (mustStopAtValue(v))
                return ProValueList();
            // Comparing the size before and after insert() tells whether the value was new without
            // a separate contains(). For a, b, a the size goes 1, 2, 2, so the second a is left
            // out and the first occurrences stay in their order.
            const int before = seen.size();
            seen.insert(v);
            if (seen.size() != before)
                ret.append(v);
        }
        if (!chargeComparisons(H::IndexedValueWork * ret.size(), &name))
            return ProValueList();
        // With no duplicates the original list is returned, which shares its data with the
        // variable instead of keeping a second list.
        return ret.size() == values.size() ? values : ret;
    }
    case RReverse: {
        if (argc != 1)
            return countError("reverse(var) requires one argument.");
        const ProValueList values = lookupValues(args.at(0));
        // For an empty list i starts at -1 and the loop does not run; i has to be signed for this
        // and for the final step below 0.
        for (int i = values.size() - 1; i >= 0; --i) {
            if (!add(values.at(i)))
                return ProValueList();
        }
        return ret;
    }
    case RQuote:
        // Each argument stays one value even if it contains spaces, which is the point of quote().
        return args;
    case REscapeExpand:
    case RUpper:
    case RLower:
    case RTitle:
    case RReEscape:
        // These functions work on the arguments themselves and not on a variable named by them, so
        // there is no lookup and each argument gives exactly one value.
        for (const ProValue &arg : args) {
            const QString text = arg.toText();
            QString out;
            switch (id) {
            case REscapeExpand: out = H::escapeExpand(text); break;
            case RUpper: out = text.toUpper(); break;
            case RLower: out = text.toLower(); break;
            case RTitle: out = H::titleCase(text); break;
            default: out = H::regExpEscape(text); break;
            }
            if (!add(derived(arg, out)))
                return ProValueList();
        }
        return ret;
    case RFiles: {
        if (argc < 1 || argc > 2)
            return countError("files(pattern, recursive=false) requires one or two arguments.");
        const bool recursive = argc == 2 && isTrueValue(args.at(1));
        if (mustStop())
            return ret;
        QString pattern = globals->substituteEnvironment(args.at(0).toText());
        // Backslashes become slashes before the matching, so a pattern written in the Windows way
        // is split into directories like any other. The changed pattern is also the one that is
        // noted below.
        pattern.replace(QLatin1Char('\\'), QLatin1Char('/'));
        ProFile *source = innermostFile();
        QStringList folders;
        // Each directory entry looked at costs steps, whether it matches or not, so a pattern over
        // a large tree ends on the budget. The folders visited are collected for the note below.
        const QStringList files = H::matchingFiles(
            pattern, innermostDirectory(), recursive,
            [this, &name] { return chargeEvaluationSteps(StepsPerFileEntry, &name); }, &folders);
        // A listing that was cut short must not be noted, as it would later be compared with a
        // complete one.
        if (evaluationAbandoned)
            return ret;
        // A file made later that the pattern matches changes the reading.
        filesRead->asked.noteListing(pattern, innermostDirectory(), recursive, files, folders);
        for (const QString &file : files) {
            ProValue v(file);
            if (!add(v.setSource(source)))
                return ProValueList();
        }
        return ret;
    }
    case RValEscape: {
        if (argc != 1)
            return countError("val_escape(var) requires one argument.");
        for (const ProValue &v : scannedValues(lookupValues(args.at(0)), name)) {
            if (!add(ProValue(H::quoteForProjectFile(v.toText()))))
                return ProValueList();
        }
        return ret;
    }
    case RReplace: {
        if (argc != 3)
            return countError("replace(var, before, after) requires three arguments.");
        ProPattern *before = patternOf(args.at(1).toText(), Qt::CaseSensitive, name);
        if (!before)
            return ret;
        const QString after = args.at(2).toText();
        for (const ProValue &v : valuesOf(args.at(0))) {
            QString text;
            // replaceCharged() works under the budgets and may refuse; then, as when add()
            // refuses, the values already done are dropped.
            if (!replaceCharged(v.toText(), before, after, &text, name) || !add(derived(v, text)))
                return ProValueList();
        }
        return ret;
    }
    case RSortDepends:
    case RResolveDepends: {
        if (argc < 1 || argc > 3)
            return countError("%1(var, [prefix, [suffixes]]) requires one to three arguments.");
        const QString prefix = argc > 1 ? args.at(1).toText() : QString();
        const QStringList suffixes = argc > 2 ? splitWords(args.at(2).toText()).toTextList()
                                              : QStringList(QStringLiteral(".depends"));
        // In qmake a dependency list is the variable named by prefix, item and suffix: with the
        // defaults, the item core is looked up as core.depends. The first callback makes that
        // lookup, and the second asks the deadline in proportion to the values handled. The id
        // decides whether dependencies that are not in the given list are added to the result.
        ret = H::sortDependencies(lookupValues(args.at(0)), prefix, suffixes, id == RResolveDepends,
                                  [this](const QString &var) { return lookupValues(ProValue::key(var)); },
                                  [this](qint64 values) { return mustStop(ProDeadline::questionsFor(values * 8)); });
        return evaluationAbandoned ? ProValueList() : ret;
    }
    case REnumerateVars: {
        QSet<ProValue> seen;
        // A name that is set in several scopes is listed once. Only the keys are looked at, so a
        // name also counts when its value is empty or is the marker that unset() leaves.
        for (const ProVariableMap &scope : scopes) {
            for (auto it = scope.constBegin(); it != scope.constEnd(); ++it) {
                if (seen.contains(it.key()))
                    continue;
                seen.insert(it.key());
                if (!add(it.key()))
                    return ProValueList();
            }
        }
        return ret;
    }
    case RShadowed: {
        if (argc != 1)
            return countError("shadowed(path) requires one argument.");
        const QString path = globals->buildTreePath(resolveInCurrentDirectory(args.at(0).toText()));
        // An empty path from buildTreePath() means there is nothing to return, and the result is
        // then an empty list, not an empty value.
        if (!path.isEmpty())
            ret.append(derived(args.at(0), path));
        return ret;
    }
    case RAbsolutePath:
    case RRelativePath: {
        if (argc < 1 || argc > 2)
            return countError(id == RAbsolutePath ? "absolute_path(path[, base]) requires one or two arguments."
                                                  : "relative_path(path[, base]) requires one or two arguments.");
        // Without a base the directory of the innermost file is used, the same one that file names
        // are resolved against elsewhere.
        const QString base = argc > 1 ? args.at(1).toText() : innermostDirectory();
        const QString path = args.at(0).toText();
        ret.append(derived(args.at(0), id == RAbsolutePath ? H::absolutePath(path, base)
                                                           : H::relativePath(path, base)));
        return ret;
    }
    case RCleanPath:
        if (argc != 1)
            return countError("clean_path(path) requires one argument.");
        ret.append(derived(args.at(0), H::cleanPath(args.at(0).toText())));
        return ret;
    case RSystemPath:
        if (argc != 1)
            return countError("system_path(path) requires one argument.");
        // The separators are turned into backslashes on every host, so the same project gives the
        // same result wherever it is evaluated.
        ret.append(derived(args.at(0), args.at(0).toText().replace(QLatin1Char('/'), QLatin1Char('\\'))));
        return ret;
    case RShellPath:
        if (argc != 1)
            return countError("shell_path(path) requires one argument.");
        // This goes the opposite way to system_path(), with slashes on every host.
        ret.append(derived(args.at(0), args.at(0).toText().replace(QLatin1Char('\\'), QLatin1Char('/'))));
        return ret;
    case RSystemQuote:
        if (argc != 1)
            return countError("system_quote(arg) requires one argument.");
        // system_quote() follows the rules of the Windows shell and shell_quote() those of a Unix
        // shell, again without regard to the host. An argument that needs no quotes comes back as
        // the same value.
        ret.append(derived(args.at(0), ProPathUtils::quoteForWindowsShell(args.at(0).toText())));
        return ret;
    case RShellQuote:
        if (argc != 1)
            return countError("shell_quote(arg) requires one argument.");
        ret.append(derived(args.at(0), ProPathUtils::quoteForUnixShell(args.at(0).toText())));
        return ret;
    default:
        evalError(QStringLiteral("Function '%1' is not implemented.").arg(name.toText()));
        return ret;
    }
}

// Runs one test function. StepTrue and StepFalse are the answers a condition can use, and
// StepError ends the work at hand. A wrong argument count is reported and counts as false, not as
// StepError.
StepResult ProFileEvaluatorCore::callBuiltinTest(int id, const ProValue &name, const ProValueList &args)
{
    const int argc = args.size();
    auto countError = [&](const char *text) {
        evalError(QString::fromLatin1(text).replace(QLatin1String("%1"), name.toText()));
        return StepFalse;
    };
    auto valuesOf = [&](const ProValue &var) { return lookupValues(mapDeprecatedName(var)); };
    auto result = [](bool b) { return b ? StepTrue : StepFalse; };

    switch (id) {
    case TRequires:
        return StepFalse;
    case TGreaterThan:
    case TLessThan: {
        if (argc != 2)
            return countError("%1(variable, value) requires two arguments.");
        QString left;
        if (!joinCharged(valuesOf(args.at(0)), QStringLiteral(" "), &left))
            return StepFalse;
        // cmp has the sign of the variable's value against the argument, so for equal sides both
        // greaterThan() and lessThan() are false.
        const int cmp = H::compareNumbersOrText(left, args.at(1).toText());
        return result(id == TGreaterThan ? cmp > 0 : cmp < 0);
    }
    case TEquals: {
        if (argc != 2)
            return countError("%1(variable, value) requires two arguments.");
        QString joined;
        // The values are compared as one text joined by spaces, so a variable holding a and b
        // equals "a b". If the join is refused, the comparison is skipped and the answer is false.
        return result(joinCharged(valuesOf(args.at(0)), QStringLiteral(" "), &joined) && args.at(1) == joined);
    }
    case TExists:
        if (argc != 1)
            return countError("exists(file) requires one argument.");
        if (mustStop())
            return StepError;
        return result(pathExistsAsked(resolveInCurrentDirectory(globals->substituteEnvironment(args.at(0).toText())),
                                      name));
    case TExport: {
        if (argc != 1)
            return countError("export(variable) requires one argument.");
        const ProValue var = mapDeprecatedName(args.at(0));
        // Looks for the variable from the innermost scope outwards and stops before scope 0, the
        // global one. If it is found in scope 2, it is erased there, removed from scope 1 and set
        // in scope 0, so that no scope in between hides the exported value. A variable found in
        // none of them is left alone, and the test still holds.
        for (int i = int(scopes.size()) - 1; i > 0; --i) {
            auto it = scopes[size_t(i)].find(var);
            if (it == scopes[size_t(i)].end())
                continue;
            // The value has to be copied before erase() makes the iterator invalid. A variable
            // that was unset in the function is exported as an empty list, so the marker itself
            // does not reach the global scope.
            const ProValueList copy = isRemovalMarker(*it) ? ProValueList() : *it;
            scopes[size_t(i)].erase(it);
            for (int j = i - 1; j > 0; --j)
                scopes[size_t(j)].remove(var);
            scopes.front()[var] = copy;
            break;
        }
        return StepTrue;
    }
    case TClear: {
        if (argc != 1)
            return countError("%1(variable) requires one argument.");
        const ProValue var = mapDeprecatedName(args.at(0));
        ProVariableMap::iterator entry;
        ProVariableMap *scope = findDefiningScope(var, &entry);
        if (!scope)
            return StepFalse;
        // A variable of an outer scope is not touched. An empty list in the innermost scope hides
        // it instead, so clearing inside a function has no effect outside unless the variable is
        // exported.
        if (scope == &scopes.back())
            entry->clear();
        else
            scopes.back()[var] = ProValueList();
        return StepTrue;
    }
    case TUnset: {
        if (argc != 1)
            return countError("%1(variable) requires one argument.");
        const ProValue var = mapDeprecatedName(args.at(0));
        ProVariableMap::iterator entry;
        ProVariableMap *scope = findDefiningScope(var, &entry);
        if (!scope)
            return StepFalse;
        const ProValueList &marker = EvaluatorStatics::instance().removalMarker;
        // With a single scope nothing can lie beneath the variable, so it is really erased.
        // Otherwise the marker takes its place in the innermost scope: plain erasing would let a
        // definition of the same name in an outer scope show through again.
        if (scopes.size() == 1)
            scope->erase(entry);
        else if (scope == &scopes.back())
            *entry = marker;
        else
            scopes.back()[var] = marker;
        return StepTrue;
    }
    case TEval: {
        QString text;
        if (!joinCharged(args, QStringLiteral(" "), &text))
            return StepFalse;
        // The text is parsed under the file and line of the eval() call, so messages about it
        // point to a place the user can find.
        ProFile *pro = parser->parseText(text, currentLocationFile(this), current.line, QMakeParser::FullMode);
        if (!pro)
            return StepFalse;
        // The state is read before deref(), since pro may be gone after it. It is also the answer
        // of the test: whether the text could be parsed, not what running it returned.
        bool ok = pro->isOk();
        if (ok) {
            // Running the block moves current along, so the present location is put on the stack
            // and taken back afterwards. The two steps must stay paired, or later messages and
            // relative names would refer to the wrong place.
            locationStack.append(current);
            runBlockOf(pro, 0);
            current = locationStack.takeLast();
        }
        pro->deref();
        return result(ok);
    }
    case TConfig:
        if (argc < 1 || argc > 2)
            return countError("CONFIG(config) requires one or two arguments.");
        // With one argument the test asks whether the configuration is active. With two, as in
        // CONFIG(debug, debug|release), it asks which of the alternatives comes last in CONFIG:
        // for "release debug" that is debug, so the test holds.
        if (argc == 1)
            return result(configMatches(args.at(0), false));
        {
            const ProValueList config = lookupValues(EvaluatorStatics::instance().nameCONFIG);
            // The number of alternatives is the number of bars plus one. For five values in CONFIG
            // and "debug|release" the charge is 5 * 2 = 10 comparisons. The product is formed in
            // 64 bits, so two large counts do not overflow an int.
            const QString alternatives = args.at(1).toText();
            // Each value may be compared with each alternative.
            if (!chargeComparisons(qint64(config.size()) * (alternatives.count(QLatin1Char('|')) + 1), &name))
                return StepFalse;
            return result(H::lastAlternativeIs(config, args.at(0).toText(), alternatives));
        }
    case TSystem:
        if (argc != 1)
            return countError("system(exec) requires one argument.");
        return StepTrue;
    case TDefined: {
        if (argc < 1 || argc > 2)
            return countError("defined(function, [\"test\"|\"replace\"]) requires one or two arguments.");
        const ProValue &fn = args.at(0);
        if (argc == 1)
            return result(testFunctions.contains(fn) || replaceFunctions.contains(fn));
        const ProValue &type = args.at(1);
        if (type == QLatin1String("test"))
            return result(testFunctions.contains(fn));
        if (type == QLatin1String("replace"))
            return result(replaceFunctions.contains(fn));
        if (type == QLatin1String("var")) {
            ProVariableMap::iterator entry;
            // What counts is whether a scope defines the name, so a variable that holds an empty
            // list is defined as well.
            return result(findDefiningScope(fn, &entry) != nullptr);
        }
        evalError(QStringLiteral("defined(function, type): unexpected type [%1].").arg(type.toText()));
        return StepFalse;
    }
    case TContains: {
        if (argc < 2 || argc > 3)
            return countError("contains(var, val) requires two or three arguments.");
        const ProValueList values = valuesOf(args.at(0));
        const QString q = args.at(1).toText();
        // The comparisons are paid for before the first one is made, from the number and kind of
        // values and from the text looked for.
        if (!chargeComparisons(H::valueListContainsWork(values, q), &name))
            return StepFalse;
        const H::WholeMatch pattern = wholeMatch(q, name);
        // An empty pattern from wholeMatch() normally means that plain comparison is enough. After
        // an abandoned evaluation it may stand for a pattern that failed, so the test must end
        // here.
        if (evaluationAbandoned)
            return StepFalse;
        if (argc == 2)
            return result(H::valueListContains(values, q, pattern));
        return result(H::valueListContains(values, q, args.at(2).toText(), pattern));
    }
    case TInfile: {
        if (argc < 2 || argc > 3)
            return countError("infile(file, var, [values]) requires two or three arguments.");
        // The file is read into a map of its own, so its assignments do not change the variables
        // of the project that asks.
        ProVariableMap vars;
        const QString path = resolveInCurrentDirectory(globals->substituteEnvironment(args.at(0).toText()));
        if (!loadFileIntoMap(path, &vars, LoadProOnly))
            return StepFalse;
        const ProValue var = mapDeprecatedName(args.at(1));
        // Two arguments ask only whether the file sets the variable, and an empty value is enough
        // for that. With three, one of its values has to match.
        if (argc == 2)
            return result(vars.contains(var));
        const ProValueList values = vars.value(var);
        const QString q = args.at(2).toText();
        if (!chargeComparisons(H::valueListContainsWork(values, q), &name))
            return StepFalse;
        const H::WholeMatch pattern = wholeMatch(q, name);
        if (evaluationAbandoned)
            return StepFalse;
        return result(H::valueListContains(values, q, pattern));
    }
    case TCount: {
        if (argc < 2 || argc > 3)
            return countError("count(var, count, op=\"equals\") requires two or three arguments.");
        const int n = valuesOf(args.at(0)).size();
        const int m = H::readIntOrZero(args.at(1).toText());
        if (argc == 2)
            return result(n == m);
        bool matches = false;
        // The return value tells whether the operator is known; the outcome of the comparison is
        // in matches. The two must not be confused, as an unknown operator is an error and not
        // simply false.
        if (!H::countMatches(n, m, args.at(2).toText(), &matches)) {
            evalError(QStringLiteral("Unexpected modifier to count(%2).").arg(args.at(2).toText()));
            return StepFalse;
        }
        return result(matches);
    }
    case TIsEmpty:
        if (argc != 1)
            return countError("isEmpty(var) requires one argument.");
        return result(valuesOf(args.at(0)).isEmpty());
    case TParseJson: {
        if (argc != 2)
            return countError("parseJson(variable, into) requires two arguments.");
        QString text;
        if (!joinCharged(lookupValues(args.at(0)), QStringLiteral(" "), &text))
            return StepFalse;
        const QByteArray json = text.toUtf8();
        // The UTF-8 copy is all that is needed from here on; clearing the text avoids holding a
        // large document twice.
        text.clear();
        // The dot is part of the prefix: parseJson(json, data) with {"a": 1} sets data.a.
        const QString prefix = args.at(1).toText() + QLatin1Char('.');
        JsonWalk walk;
        // Every key and value made is a value of the evaluation; what it holds
        // is freed with the evaluation.
        walk.charge = [this](qint64 characters, qint64 blocks) {
            deadline->keepBackFreeing(0, blocks);
            return chargeValues(1) && chargeCharacters(characters);
        };
        // Long arrays are parsed piece by piece, asking between the pieces; the
        // text left around them first, as it may end the parse at once.
        H::JsonCut cut;
        // Three outcomes are possible: the scan was stopped, some arrays were cut out and rest
        // holds what is left around them, or nothing was cut and json is parsed as a whole.
        const H::JsonCutResult scan =
            H::cutJsonArrays(json, 1 << 16, &cut, [this](qint64 work) { return mustStop(work); });
        if (scan == H::JsonCutResult::Stopped)
            return StepFalse;
        const bool isCut = scan == H::JsonCutResult::Cut;
        QJsonDocument doc;
        // An empty rest after a cut means that the document itself is one long array. There is
        // nothing left to parse here, and the arrays.last() call below handles it.
        if (!isCut || !cut.rest.isEmpty()) {
            const QByteArray &document = isCut ? cut.rest : json;
            // fromJson() cannot be interrupted, so the deadline is asked beforehand, with a number
            // of questions that fits the size of the text.
            if (mustStop(ProDeadline::questionsFor(document.size())))
                return StepFalse;
            doc = QJsonDocument::fromJson(document);
            // A text that cannot be parsed gives a null document, which is neither an array nor an
            // object. The test fails at this point before any variable has been set.
            if (!doc.isArray() && !doc.isObject())
                return StepFalse;
            // Held until the walk ends: a block or so for each array and object.
            deadline->keepBackFreeing(0, 3 * (document.count('{') + document.count('[')));
        }
        if (isCut) {
            // False means either that the piece is no array or that the evaluation must stop; both
            // users of the piece give up in the same way.
            walk.parsePiece = [this](const QByteArray &text, QJsonArray *array) {
                const QJsonDocument piece = QJsonDocument::fromJson(text);
                if (!piece.isArray())
                    return false;
                *array = piece.array();
                // Parsing makes a few allocations an element, however short.
                return !mustStop(ProDeadline::questionsFor(text.size()) + array->size());
            };
            // A text that is no JSON sets nothing: every piece parses before any
            // variable is set. Each is dropped at once and parsed again as the
            // walk reaches it.
            for (const QVector<QByteArray> &pieces : qAsConst(cut.arrays)) {
                for (const QByteArray &text : pieces) {
                    QJsonArray piece;
                    if (!walk.parsePiece(text, &piece))
                        return StepFalse;
                }
            }
            // In the text left after the cut, a string value marks the place of each array that
            // was taken out. jsonCutArray() gives its number, or a negative one for an ordinary
            // string. The pointer leads into cut, so cut has to live until the walk is over.
            walk.arrayOf = [&cut](const QString &value) -> const QVector<QByteArray> * {
                const int number = H::jsonCutArray(cut, value);
                return number < 0 ? nullptr : &cut.arrays.at(number);
            };
            if (cut.rest.isEmpty())
                return flattenJsonArray(cut.arrays.last(), prefix, &scopes.back(), walk) ? StepTrue : StepFalse;
        }
        if (doc.isArray())
            return flattenJsonArray(doc.array(), prefix, &scopes.back(), walk) ? StepTrue : StepFalse;
        return flattenJsonObject(doc.object(), prefix, &scopes.back(), walk) ? StepTrue : StepFalse;
    }
    case TInclude: {
        if (argc < 1 || argc > 3)
            return countError("include(file, [into, [silent]]) requires one, two or three arguments.");
        // With an empty into, the file runs in the present scope like any include; otherwise its
        // variables are collected apart and copied under a prefix.
        const QString into = argc > 1 ? args.at(1).toText() : QString();
        const bool silent = argc == 3 && isTrueValue(args.at(2));
        // A missing file fails the reading only where nothing tests the result.
        const int flags = (silent ? LoadSilently : LoadProOnly) | (callResultTested ? LoadOptional : 0);
        const QString path = resolveInCurrentDirectory(globals->substituteEnvironment(args.at(0).toText()));
        StepResult r;
        if (into.isEmpty()) {
            r = loadFileGuarded(path, QMakeHandler::EvalIncludeFile, flags);
        } else {
            ProVariableMap vars;
            if (loadFileIntoMap(path, &vars, flags)) {
                const QString dotted = into + QLatin1Char('.');
                ProVariableMap merged;
                // The innermost scope is rebuilt without what an earlier include into the same
                // name left. For into = sub this drops sub and sub.SOURCES but keeps subdir,
                // because the comparison includes the dot.
                const ProVariableMap &top = scopes.back();
                for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
                    const ProValue &key = it.key();
                    if (mustStopAtValue(key))
                        return StepError;
                    if (key != into && !key.startsWith(dotted))
                        merged.insert(key, it.value());
                }
                for (auto it = vars.constBegin(); it != vars.constEnd(); ++it) {
                    if (mustStopAtValue(it.key()))
                        return StepError;
                    // Names with a leading dot are internal, such as the ones list() makes, and
                    // are left out. The others get the prefix: HEADERS becomes sub.HEADERS.
                    if (!it.key().startsWith(QStringLiteral(".")))
                        merged.insert(ProValue::key(dotted + it.key().toText()), it.value());
                }
                // The scope is replaced in one step after both loops. If the deadline ends one of
                // them, the function has already returned and the scope is unchanged.
                scopes.back() = merged;
                r = StepTrue;
            } else {
                r = StepFalse;
            }
        }
        // silent turns a plain failure into success, but a StepError still goes through, so an
        // evaluation that has to stop is not hidden.
        if (r == StepFalse && silent)
            r = StepTrue;
        return r;
    }
    case TLoad: {
        if (argc < 1 || argc > 2)
            return countError("load(feature) requires one or two arguments.");
        const bool ignore = argc == 2 && isTrueValue(args.at(1));
        // The feature name is not resolved against the current directory as the file names are;
        // finding it is left to loadFeature(). callResultTested tells it whether a condition looks
        // at the answer.
        StepResult r = loadFeature(globals->substituteEnvironment(args.at(0).toText()), ignore, callResultTested);
        if (r == StepFalse && ignore)
            r = StepTrue;
        return r;
    }
    case TDebug:
        return StepTrue;
    case TLog:
        if (argc != 1)
            return countError("%1(message) requires one argument.");
        return StepTrue;
    case TMessage:
    case TWarning:
    case TError:
        if (argc != 1)
            return countError("%1(message) requires one argument.");
        if (handler) {
            // Gives, for message(hi), the text "Project MESSAGE: hi". Both parts go to arg() in
            // one call, so a %1 or %2 inside the message is kept and not replaced.
            handler->fileMessage(QStringLiteral("Project %1: %2")
                                     .arg(name.toText().toUpper(),
                                          globals->substituteEnvironment(args.at(0).toText())));
        }
        // error() ends the step with StepError even when there is no handler to show the text.
        return id == TError ? StepError : StepTrue;
    case TIf:
        if (argc != 1)
            return countError("if(condition) requires one argument.");
        // The text is evaluated as a condition under the file and line of the if() call, so errors
        // in it are reported there.
        return result(runConditionText(args.at(0).toText(), currentLocationFile(this), current.line));
    case TMkpath:
        if (argc != 1)
            return countError("mkpath(file) requires one argument.");
        // No directory is made on disk; the test holds so that a project which checks it goes on.
        return StepTrue;
    case TWriteFile: {
        if (argc < 1 || argc > 3)
            return countError("write_file(name, [content var, [append]]) requires one to three arguments.");
        if (mustStop())
            return StepError;
        QString contents;
        // Without "append" the file is replaced, also when no content variable is given, which
        // makes an empty file.
        QIODevice::OpenMode mode = QIODevice::Truncate;
        if (argc >= 2) {
            const ProValueList values = lookupValues(args.at(1));
            // Each value becomes a line with its own line end: a and b give "a\nb\n". An empty
            // variable gives an empty text and not a single empty line, hence the check.
            if (!values.isEmpty()) {
                if (!joinCharged(values, QStringLiteral("\n"), &contents))
                    return StepFalse;
                contents += QLatin1Char('\n');
            }
            if (argc == 3 && args.at(2).compare(QStringLiteral("append"), Qt::CaseInsensitive) == 0)
                mode = QIODevice::Append;
        }
        writeVirtualFile(this, resolveInCurrentDirectory(args.at(0).toText()), mode, contents);
        return StepTrue;
    }
    case TTouch:
        if (argc != 2)
            return countError("touch(file, reffile) requires two arguments.");
        // As with mkpath(), the disk is left alone and the answer is true.
        return StepTrue;
    case TCache: {
        if (argc > 3)
            return countError("cache(var, [set|add|sub] [transient] [super|stash], [srcvar]) requires one to three arguments.");
        enum { TargetCache, TargetSuper, TargetStash } target = TargetCache;
        bool setMode = true;
        // The flags are read in turn and the later one wins, so "super stash" means the stash
        // file. "transient" is accepted and changes nothing; an unknown word is an error.
        if (argc >= 2) {
            for (const ProValue &word : splitWords(args.at(1).toText())) {
                if (word == QLatin1String("super")) {
                    target = TargetSuper;
                } else if (word == QLatin1String("stash")) {
                    target = TargetStash;
                } else if (word == QLatin1String("set")) {
                    setMode = true;
                } else if (word == QLatin1String("add") || word == QLatin1String("sub")) {
                    setMode = false;
                } else if (word != QLatin1String("transient")) {
                    evalError(QStringLiteral("cache(): invalid flag %1.").arg(word.toText()));
                    return StepFalse;
                }
            }
        }
        if (argc < 3 && !setMode) {
            evalError(QStringLiteral("cache(): modes other than 'set' require a source variable."));
            return StepFalse;
        }
        // With a variable name the answer depends on whether the source variable is defined: the
        // third argument, or the variable itself without one. This path returns before any file is
        // touched; what follows serves an empty name.
        if (!args.at(0).isEmpty()) {
            const ProValue source = argc == 3 ? args.at(2) : args.at(0);
            ProVariableMap::iterator entry;
            if (!findDefiningScope(source, &entry)) {
                evalError(QStringLiteral("Variable %1 is not defined.").arg(source.toText()));
                return StepFalse;
            }
            return StepTrue;
        }
        QString file;
        auto announce = [](const char *what, const QString &path) {
            std::fprintf(stdout, "Info: creating %s file %s\n", what, path.toLocal8Bit().constData());
            std::fflush(stdout);
        };
        if (target == TargetSuper || target == TargetCache) {
            const bool super = target == TargetSuper;
            // A reference to the member, so the path chosen here is remembered by the evaluator. A
            // second call finds it set and neither announces the file again nor adds its name to
            // the variable a second time.
            QString &field = super ? superCacheFile : cacheFile;
            if (field.isEmpty()) {
                field = QDir::cleanPath(outputDirectory + (super ? QLatin1String("/.qmake.super")
                                                                 : QLatin1String("/.qmake.cache")));
                announce(super ? "super cache" : "cache", field);
                writableValues(ProValue::key(super ? "_QMAKE_SUPER_CACHE_" : "_QMAKE_CACHE_"))
                    .append(ProValue(field));
            }
            file = field;
        } else {
            // Unlike the other two, the stash path is not stored in its member here. Whether the
            // file is new is decided by asking the virtual file system.
            file = stashFile.isEmpty() ? QDir::cleanPath(outputDirectory + QLatin1String("/.qmake.stash"))
                                       : stashFile;
            if (!vfs->fileExists(file)) {
                announce("stash", file);
                writableValues(ProValue::key("_QMAKE_STASH_")).append(ProValue(file));
            }
        }
        // Appending an empty text makes the file exist without changing what it may already
        // contain; Truncate would wipe an existing cache.
        writeVirtualFile(this, file, QIODevice::Append, QString());
        return StepTrue;
    }
    default:
        // Reached when a name is in the table but its id has no case above.
        evalError(QStringLiteral("Function '%1' is not implemented.").arg(name.toText()));
        return StepFalse;
    }
}
