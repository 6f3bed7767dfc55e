// Built-in test and replace functions of the project-file language: the name
// tables and the dispatchers. A name that is not in a table is not a built-in,
// so calling it reports the evaluator's unknown-function message.
#include "profileevaluatorcore.h"

#include "evaluatorstatics.h"
#include "profile.h"
#include "profileglobals.h"
#include "propathutils.h"

namespace {

enum TestFunctionId {
    TestRequires = 1, TestGreaterThan, TestLessThan, TestEquals, TestExists, TestExport, TestClear,
    TestUnset, TestEval, TestConfig, TestSystem, TestDefined, TestContains, TestInfile, TestCount,
    TestIsEmpty, TestParseJson, TestInclude, TestLoad, TestDebug, TestLog, TestMessage, TestWarning,
    TestError, TestIf, TestMkpath, TestWriteFile, TestTouch, TestCache
};

struct BuiltinName {
    const char *name;
    int id;
};

// Replace functions built in so far (name, id); ids 1..40.
const BuiltinName replaceFunctionTable[] = {
    {nullptr, 0}
};

// Test functions built in so far (name, id).
const BuiltinName testFunctionTable[] = {
    {"equals", TestEquals},
    {"isEqual", TestEquals},
    {"export", TestExport},
    {"unset", TestUnset},
    {"defined", TestDefined},
    {"isEmpty", TestIsEmpty},
    {"include", TestInclude},
    {"load", TestLoad},
    {"log", TestLog},
    {"message", TestMessage},
    {"warning", TestWarning},
    {"error", TestError},
    {nullptr, 0}
};

} // namespace

void ProFileEvaluatorCore::fillBuiltinTables(QHash<ProValue, int> *replaceIds, QHash<ProValue, int> *testIds)
{
    for (const BuiltinName *b = replaceFunctionTable; b->name; ++b)
        replaceIds->insert(ProValue::key(b->name), b->id);
    for (const BuiltinName *b = testFunctionTable; b->name; ++b)
        testIds->insert(ProValue::key(b->name), b->id);
}

bool ProFileEvaluatorCore::isTrueValue(const ProValue &value)
{
    if (value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number != 0;
}

QString ProFileEvaluatorCore::resolveInCurrentDirectory(const QString &fileName) const
{
    return ProPathUtils::resolvePath(innermostDirectory(), fileName);
}

ProValueList ProFileEvaluatorCore::callBuiltinReplace(int id, const ProValue &name, const ProValueList &args)
{
    Q_UNUSED(args)
    Q_UNUSED(id)
    evalError(QStringLiteral("Function '%1' is not implemented.").arg(name.toText()));
    return ProValueList();
}

StepResult ProFileEvaluatorCore::callBuiltinTest(int id, const ProValue &name, const ProValueList &args)
{
    const QString fn = name.toText();
    switch (id) {
    case TestEquals: {
        if (args.size() != 2) {
            evalError(QStringLiteral("%1(variable, value) requires two arguments.").arg(fn));
            return StepFalse;
        }
        const ProValueList values = lookupValues(mapDeprecatedName(ProValue::key(args.at(0).toText())));
        return values.join(QLatin1Char(' ')) == args.at(1).toText() ? StepTrue : StepFalse;
    }
    case TestExport: {
        if (args.size() != 1) {
            evalError(QStringLiteral("export(variable) requires one argument."));
            return StepFalse;
        }
        const ProValue var = mapDeprecatedName(ProValue::key(args.at(0).toText()));
        if (scopes.size() < 2)
            return StepTrue;
        // From the top scope down to (not including) the bottom one.
        for (auto scope = scopes.end() - 1; scope != scopes.begin(); --scope) {
            auto it = scope->find(var);
            if (it == scope->end())
                continue;
            ProVariableMap &bottom = scopes.front();
            if (isRemovalMarker(*it))
                bottom[var] = ProValueList();
            else
                bottom[var] = *it;
            scope->erase(it);
            for (auto between = scope; between != scopes.begin(); --between)
                between->remove(var);
            break;
        }
        return StepTrue;
    }
    case TestUnset: {
        if (args.size() != 1) {
            evalError(QStringLiteral("%1(variable) requires one argument.").arg(fn));
            return StepFalse;
        }
        const ProValue var = mapDeprecatedName(ProValue::key(args.at(0).toText()));
        ProVariableMap::iterator entry;
        ProVariableMap *scope = findDefiningScope(var, &entry);
        if (!scope)
            return StepFalse;
        if (scopes.size() == 1)
            scope->erase(entry);
        else if (scope == &scopes.back())
            *entry = EvaluatorStatics::instance().removalMarker;
        else
            scopes.back()[var] = EvaluatorStatics::instance().removalMarker;
        return StepTrue;
    }
    case TestDefined: {
        if (args.size() < 1 || args.size() > 2) {
            evalError(QStringLiteral("defined(function, [\"test\"|\"replace\"]) requires one or two arguments."));
            return StepFalse;
        }
        const ProValue var = ProValue::key(args.at(0).toText());
        if (args.size() == 2) {
            const ProValue &type = args.at(1);
            if (type == QLatin1String("test"))
                return testFunctions.contains(var) ? StepTrue : StepFalse;
            if (type == QLatin1String("replace"))
                return replaceFunctions.contains(var) ? StepTrue : StepFalse;
            if (type == QLatin1String("var"))
                return findDefiningScope(var, nullptr) ? StepTrue : StepFalse;
            evalError(QStringLiteral("defined(function, type): unexpected type [%1].").arg(type.toText()));
            return StepFalse;
        }
        return testFunctions.contains(var) || replaceFunctions.contains(var) ? StepTrue : StepFalse;
    }
    case TestIsEmpty: {
        if (args.size() != 1) {
            evalError(QStringLiteral("isEmpty(var) requires one argument."));
            return StepFalse;
        }
        return lookupValues(mapDeprecatedName(ProValue::key(args.at(0).toText()))).isEmpty() ? StepTrue : StepFalse;
    }
    case TestInclude: {
        if (args.size() < 1 || args.size() > 3) {
            evalError(QStringLiteral("include(file, [into, [silent]]) requires one, two or three arguments."));
            return StepFalse;
        }
        const QString into = args.size() >= 2 ? args.at(1).toText() : QString();
        const bool silent = args.size() == 3 && isTrueValue(args.at(2));
        const int flags = silent ? LoadSilently : LoadProOnly;
        const QString path = resolveInCurrentDirectory(globals->substituteEnvironment(args.at(0).toText()));
        StepResult r;
        if (into.isEmpty()) {
            r = loadFileGuarded(path, QMakeHandler::EvalIncludeFile, flags);
        } else {
            ProVariableMap received;
            if (loadFileIntoMap(path, &received, flags)) {
                const QString prefix = into + QLatin1Char('.');
                ProVariableMap replaced;
                const ProVariableMap &top = scopes.back();
                for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
                    if (it.key() != into && !it.key().startsWith(prefix))
                        replaced.insert(it.key(), it.value());
                }
                for (auto it = received.constBegin(); it != received.constEnd(); ++it) {
                    if (!it.key().startsWith(QStringLiteral(".")))
                        replaced.insert(ProValue::key(prefix + it.key().toText()), it.value());
                }
                scopes.back() = replaced;
                r = StepTrue;
            } else {
                r = StepFalse;
            }
        }
        if (r == StepFalse && silent)
            r = StepTrue;
        return r;
    }
    case TestLoad: {
        if (args.size() < 1 || args.size() > 2) {
            evalError(QStringLiteral("load(feature) requires one or two arguments."));
            return StepFalse;
        }
        const bool ignore = args.size() == 2 && isTrueValue(args.at(1));
        const StepResult r = loadFeature(globals->substituteEnvironment(args.at(0).toText()), ignore);
        return (r == StepFalse && ignore) ? StepTrue : r;
    }
    case TestLog:
    case TestMessage:
    case TestWarning:
    case TestError: {
        if (args.size() != 1) {
            evalError(QStringLiteral("%1(message) requires one argument.").arg(fn));
            return StepFalse;
        }
        if (id == TestLog)
            return StepTrue;
        if (handler) {
            handler->fileMessage(QStringLiteral("Project %1: %2")
                                     .arg(fn.toUpper(), globals->substituteEnvironment(args.at(0).toText())));
        }
        return id == TestError ? StepError : StepTrue;
    }
    default:
        evalError(QStringLiteral("Function '%1' is not implemented.").arg(fn));
        return StepFalse;
    }
}
