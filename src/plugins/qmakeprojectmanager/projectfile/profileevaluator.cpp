/*
 * Wraps one ProFileEvaluatorCore and hands out its value lists as plain strings. Presets and the
 * output directory are stored in the core, evaluateProFile() runs the file under the core's
 * deadline, and the query methods then read the scopes that run left behind. The two queries that
 * look at the disk use the caller's deadline or one of their own and return what they have when it
 * passes.
 */
#include "profileevaluator.h"

#include "profile.h"
#include "profileevaluatorcore.h"
#include "profileglobals.h"
#include "qmakeparser.h"
#include "propathutils.h"
#include "prodeadline.h"
#include "pronamefilter.h"

#include <QDir>
#include <QFileInfo>

ProFileEvaluator::ProFileEvaluator(ProFileGlobals *globals, QMakeParser *parser, QMakeVfs *vfs, QMakeHandler *handler)
    : m_core(new ProFileEvaluatorCore(globals, parser, vfs, handler))
{
    // The parse of the project file counts in the time of the evaluation that follows.
    if (parser)
        parser->setDeadline(m_core->deadline);
}

ProFileEvaluator::~ProFileEvaluator()
{
    delete m_core;
}

bool ProFileEvaluator::evaluateProFile(ProFile *pro, int loadFlags)
{
    // begin() leaves a deadline that already runs alone, so time counted since the parse stays
    // counted. end() has to follow, or the next evaluation would go on with what is left of this
    // one's time.
    m_core->deadline->begin();
    // runFile() gives StepTrue even when the file's last condition was false. StepFalse stands for
    // a project file the parser gave up on, StepError for a run that was abandoned.
    const bool ok = m_core->runFile(pro, QMakeHandler::EvalProjectFile, loadFlags) == StepTrue;
    m_core->deadline->end();
    m_core->releaseWrittenFiles();
    return ok;
}

QStringList ProFileEvaluator::variableValues(const QString &name) const
{
    const ProValueList values = m_core->lookupValues(ProValue::key(name));
    QStringList out;
    out.reserve(values.size());
    for (const ProValue &v : values)
        out << m_core->globals->substituteEnvironment(v.toText());
    return out;
}

QString ProFileEvaluator::firstValue(const QString &name) const
{
    const QStringList values = variableValues(name);
    return values.isEmpty() ? QString() : values.first();
}

QStringList ProFileEvaluator::valuesOfFile(const QString &name, const ProFile *pro) const
{
    QStringList out;
    const ProValueList values = m_core->scopes.front().value(ProValue::key(name));
    // The outermost scope is read directly here, so the removal marker, which lookupValues() would
    // turn into an empty list, needs a test of its own.
    if (m_core->isRemovalMarker(values))
        return out;
    for (const ProValue &v : values) {
        // Sources are compared by address: a value counts when it came from this very block, not
        // from another parse of the same file.
        if (v.source() == pro)
            out << m_core->globals->substituteEnvironment(v.toText());
    }
    return out;
}

bool ProFileEvaluator::hasVariable(const QString &name) const
{
    // After a run one scope is left, because a function call takes its own scope away again when
    // it returns.
    return m_core->scopes.back().contains(ProValue::key(name));
}

QString ProFileEvaluator::specDirectory() const
{
    return m_core->specDirectory;
}

void ProFileEvaluator::setPresetVariables(const QHash<QString, QStringList> &variables)
{
    // A new set of presets replaces the earlier one instead of adding to it.
    m_core->extraVariables.clear();
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        m_core->extraVariables.insert(ProValue::key(it.key()), ProValueList(it.value()));
}

void ProFileEvaluator::setPresetConfigs(const QStringList &configs)
{
    m_core->extraConfigs = ProValueList(configs);
}

void ProFileEvaluator::setOutputDirectory(const QString &directory)
{
    m_core->outputDirectory = directory;
}

int ProFileEvaluator::projectKind() const
{
    const ProValueList tmpl = m_core->lookupValues(ProValue::key("TEMPLATE"));
    if (tmpl.isEmpty())
        return KindUnknown;
    const ProValue &t = tmpl.first();
    // compare() gives 0 for equal text, hence the negation. Case is ignored, so "App" is KindApp
    // too.
    if (!t.compare(QStringLiteral("app"), Qt::CaseInsensitive))
        return KindApp;
    if (!t.compare(QStringLiteral("lib"), Qt::CaseInsensitive))
        return KindLib;
    if (!t.compare(QStringLiteral("script"), Qt::CaseInsensitive))
        return KindScript;
    if (!t.compare(QStringLiteral("aux"), Qt::CaseInsensitive))
        return KindAux;
    if (!t.compare(QStringLiteral("subdirs"), Qt::CaseInsensitive))
        return KindSubdirs;
    return KindUnknown;
}

QString ProFileEvaluator::sysrootAdjusted(const QString &path, const QString &baseDirectory) const
{
    const QString &sysroot = m_core->globals->systemRoot;
    // The prefix is added only where the prefixed path exists. With a system root of "/sys",
    // "/usr/include" becomes "/sys/usr/include" if that is there and stays as it is otherwise.
    if (sysroot.isEmpty()
        || path.startsWith(sysroot, Qt::CaseInsensitive)
        || path.startsWith(baseDirectory, Qt::CaseInsensitive)
        || path.startsWith(m_core->outputDirectory, Qt::CaseInsensitive)
        || !ProPathUtils::pathExists(sysroot + path))
        return path;
    return sysroot + path;
}

QStringList ProFileEvaluator::existingDirValues(const QString &name, const QString &baseDirectory,
                                                ProDeadline *givenDeadline) const
{
    QStringList out;
    ProDeadline ownDeadline;
    ProDeadline &deadline = givenDeadline ? *givenDeadline : ownDeadline;
    // Starting a deadline that already runs changes nothing, so a caller can let several queries
    // share one allowance of time.
    deadline.begin();
    for (const QString &value : variableValues(name)) {
        if (deadline.passed())
            break;
        QString path;
        if (ProPathUtils::isRelativePath(value))
            path = ProPathUtils::resolvePath(baseDirectory, value);
        else
            path = sysrootAdjusted(value, baseDirectory);
        path = QDir::cleanPath(path);
        if (!path.isEmpty() && ProPathUtils::fileKind(path) == 2)
            out << path;
    }
    return out;
}

QStringList ProFileEvaluator::existingFileValues(const QString &name, const QString &baseDirectory,
                                                 const QStringList &searchDirectories, const ProFile *pro,
                                                 ProDeadline *givenDeadline) const
{
    QStringList out;
    const QStringList values = pro ? valuesOfFile(name, pro) : variableValues(name);
    ProDeadline ownDeadline;
    ProDeadline &deadline = givenDeadline ? *givenDeadline : ownDeadline;
    deadline.begin();
    for (const QString &value : values) {
        if (deadline.passed())
            break;
        QString candidate;
        if (ProPathUtils::isRelativePath(value)) {
            bool found = false;
            for (const QString &dir : searchDirectories) {
                const QString path = dir + QLatin1Char('/') + value;
                if (ProPathUtils::pathExists(path)) {
                    out << QDir::cleanPath(path);
                    found = true;
                    break;
                }
            }
            if (found)
                continue;
            if (baseDirectory.isEmpty())
                continue;
            candidate = baseDirectory + QLatin1Char('/') + value;
        } else {
            const QString adjusted = sysrootAdjusted(value, baseDirectory);
            if (ProPathUtils::pathExists(adjusted)) {
                out << QDir::cleanPath(adjusted);
                continue;
            }
            candidate = adjusted;
        }
        candidate = QDir::cleanPath(candidate);
        const int slash = candidate.lastIndexOf(QLatin1Char('/'));
        const QString dir = candidate.left(slash);
        const QString last = candidate.mid(slash + 1);
        if (ProPathUtils::pathExists(dir)
            && (last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?')))) {
            // As QDir lists the folder with that name filter, each entry asking the deadline.
            QStringList entries;
            // A listing that returns false ends the loop before its entries are copied: results of
            // earlier values stay, a half-read folder adds nothing.
            if (!ProNameFilter::listDirectory(dir, last, [&deadline] { return !deadline.passed(); }, &entries))
                break;
            for (const QString &entry : qAsConst(entries)) {
                if (entry != QLatin1String(".") && entry != QLatin1String(".."))
                    out << dir + QLatin1Char('/') + entry;
            }
        }
    }
    return out;
}
