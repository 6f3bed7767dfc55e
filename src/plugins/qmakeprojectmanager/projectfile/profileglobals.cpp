/*
 * Collects the settings a qmake evaluation starts from and answers path and environment lookups
 * against them. takeCommandLine runs the arguments through parseArguments, which fills public
 * fields and a temporary CommandLineState, then builds preCommands and postCommands from that
 * state and takes missing specs from the environment. setSourceBuildDirs reduces two directories
 * to the roots that buildTreePath maps between, so it must run first for any mapping to happen.
 * The environment helpers read variables anew on each call.
 */
#include "profileglobals.h"

#include "profileevaluatorcore.h"

#include <QDir>
#include <QFileInfo>

ProFileGlobals::ProFileGlobals() = default;

ProFileGlobals::~ProFileGlobals()
{
    // The table owns its evaluators. Deleting them needs the complete ProFileEvaluatorCore type,
    // which the header only forward-declares.
    qDeleteAll(baseEnvironments);
}

QString ProFileGlobals::cleanSpec(const CommandLineState &state, const QString &spec) const
{
    // Cleaning precedes the slash test, so "./linux-g++" becomes "linux-g++" and stays a plain
    // name instead of being resolved.
    QString ret = QDir::cleanPath(spec);
    if (ret.contains(QLatin1Char('/'))) {
        const QString absolute = QDir::cleanPath(QDir(state.workingDirectory).absoluteFilePath(ret));
        if (QFileInfo::exists(absolute))
            ret = absolute;
    }
    return ret;
}

// An option that takes a value sets argState, and the next argument is consumed as that value even
// if it begins with a dash. On an unknown argument position stays on it, so the caller must
// advance before calling again; after and the lists survive in state. Specs and the cache path are
// also written back into arguments.
ProFileGlobals::ArgumentResult ProFileGlobals::parseArguments(CommandLineState &state, QStringList &arguments, int *position)
{
    enum { ArgNone, ArgConfig, ArgSpec, ArgXSpec, ArgTmpl, ArgTmplPfx, ArgCache } argState = ArgNone;
    for (; *position < arguments.size(); ++*position) {
        const QString arg = arguments.at(*position);
        switch (argState) {
        case ArgConfig:
            (state.after ? state.postConfigs : state.preConfigs).append(arg);
            break;
        case ArgSpec:
            hostSpec = cleanSpec(state, arg);
            arguments[*position] = hostSpec;
            break;
        case ArgXSpec:
            targetSpec = cleanSpec(state, arg);
            arguments[*position] = targetSpec;
            break;
        case ArgTmpl:
            userTemplate = arg;
            break;
        case ArgTmplPfx:
            userTemplatePrefix = arg;
            break;
        case ArgCache:
            cacheFile = QDir::cleanPath(QDir(state.workingDirectory).absoluteFilePath(arg));
            arguments[*position] = cacheFile;
            break;
        default:
            if (arg.startsWith(QLatin1Char('-'))) {
                if (arg == QLatin1String("-after")) {
                    state.after = true;
                } else if (arg == QLatin1String("-config")) {
                    argState = ArgConfig;
                    // Skips the reset to ArgNone below the switch, so the next argument is read as
                    // the value.
                    continue;
                } else if (arg == QLatin1String("-nocache")) {
                    useCacheFile = false;
                } else if (arg == QLatin1String("-cache")) {
                    argState = ArgCache;
                    continue;
                } else if (arg == QLatin1String("-platform") || arg == QLatin1String("-spec")) {
                    argState = ArgSpec;
                    continue;
                } else if (arg == QLatin1String("-xplatform") || arg == QLatin1String("-xspec")) {
                    argState = ArgXSpec;
                    continue;
                } else if (arg == QLatin1String("-template") || arg == QLatin1String("-t")) {
                    argState = ArgTmpl;
                    continue;
                } else if (arg == QLatin1String("-template_prefix") || arg == QLatin1String("-tp")) {
                    argState = ArgTmplPfx;
                    continue;
                } else if (arg == QLatin1String("-win32")) {
                    dirSeparator = QStringLiteral("\\");
                } else if (arg == QLatin1String("-unix")) {
                    dirSeparator = QStringLiteral("/");
                } else {
                    return ArgumentUnknown;
                }
            } else if (arg.contains(QLatin1Char('='))) {
                (state.after ? state.postAssignments : state.preAssignments).append(arg);
            } else {
                return ArgumentUnknown;
            }
            continue;
        }
        argState = ArgNone;
    }
    // A final option still waiting for its value, such as a trailing "-spec", gives
    // ArgumentMalformed.
    return argState == ArgNone ? ArgumentsOk : ArgumentMalformed;
}

void ProFileGlobals::takeCommandLine(const QString &workingDirectory, const QStringList &arguments)
{
    CommandLineState state;
    state.workingDirectory = workingDirectory;
    QStringList args = arguments;
    int position = 0;
    while (parseArguments(state, args, &position) == ArgumentUnknown)
        ++position;   // unknown arguments are skipped

    // Configs follow the plain assignments: "-config debug A=1 -after -config release" gives the
    // lines "A=1" and "CONFIG += debug" in preCommands and "CONFIG += release" in postCommands.
    if (!state.preConfigs.isEmpty())
        state.preAssignments << (QLatin1String("CONFIG += ") + state.preConfigs.join(QLatin1Char(' ')));
    preCommands = state.preAssignments.join(QLatin1Char('\n'));
    if (!state.postConfigs.isEmpty())
        state.postAssignments << (QLatin1String("CONFIG += ") + state.postConfigs.join(QLatin1Char(' ')));
    postCommands = state.postAssignments.join(QLatin1Char('\n'));
    // The order sets precedence for the target: -xspec, -spec, XQMAKESPEC, QMAKESPEC. Copying
    // hostSpec before reading the environment lets -spec win over XQMAKESPEC.
    if (targetSpec.isEmpty())
        targetSpec = hostSpec;

    if (targetSpec.isEmpty())
        targetSpec = environmentValue(QStringLiteral("XQMAKESPEC"));
    if (hostSpec.isEmpty()) {
        hostSpec = environmentValue(QStringLiteral("QMAKESPEC"));
        if (targetSpec.isEmpty())
            targetSpec = hostSpec;
    }
}

void ProFileGlobals::setSourceBuildDirs(const QString &sourceDir, const QString &buildDir)
{
    if (sourceDir == buildDir || buildDir.isEmpty())
        return;
    QString src = sourceDir;
    QString bld = buildDir;
    if (!src.endsWith(QLatin1Char('/')))
        src += QLatin1Char('/');
    if (!bld.endsWith(QLatin1Char('/')))
        bld += QLatin1Char('/');
    // Walks back over the common tail and cuts at its leftmost slash: "/p/src/app" and
    // "/p/build/app" share "/app/", so the roots become "/p/src" and "/p/build". Cutting only at a
    // slash keeps partly equal names such as "xapp" and "yapp" whole.
    int srcPos = src.size() - 1;
    int bldPos = bld.size() - 1;
    int srcCut = srcPos;
    int bldCut = bldPos;
    while (srcPos > 0 && bldPos > 0 && src.at(srcPos) == bld.at(bldPos)) {
        if (src.at(srcPos) == QLatin1Char('/')) {
            srcCut = srcPos;
            bldCut = bldPos;
        }
        --srcPos;
        --bldPos;
    }
    sourceRoot = src.left(srcCut);
    buildRoot = bld.left(bldCut);
}

QString ProFileGlobals::buildTreePath(const QString &fileName) const
{
    if (sourceRoot.isEmpty())
        return fileName;
    // The slash check keeps "/p/src2/x" from matching the root "/p/src". A name outside the root
    // gives a null string.
    if (fileName.startsWith(sourceRoot)
        && (fileName.size() == sourceRoot.size() || fileName.at(sourceRoot.size()) == QLatin1Char('/')))
        return buildRoot + fileName.mid(sourceRoot.size());
    return QString();
}

QString ProFileGlobals::substituteEnvironment(const QString &text) const
{
    // Same effect as searching "\$\(.*\)" with minimal matching from the start after
    // every replacement; the number of passes is bounded because a value may
    // refer to itself, directly or through other variables.
    QString out = text;
    // Each pass restarts at the beginning, so values may hold references: with A as "$(B)" and B
    // as "b", "$(A)/x" becomes "$(B)/x", then "b/x". An unset variable is replaced by nothing.
    for (int pass = 0; pass < MaxEnvironmentPasses; ++pass) {
        const int start = out.indexOf(QLatin1String("$("));
        if (start < 0)
            break;
        const int close = out.indexOf(QLatin1Char(')'), start + 2);
        if (close < 0)
            break;
        const QString name = out.mid(start + 2, close - start - 2);
        out.replace(start, close - start + 1, environmentValue(name));
    }
    return out;
}

QString ProFileGlobals::environmentValue(const QString &name) const
{
    return QString::fromLocal8Bit(qgetenv(name.toLocal8Bit().constData()));
}

QStringList ProFileGlobals::environmentPathList(const QString &name) const
{
    return splitSearchPath(environmentValue(name));
}

QStringList ProFileGlobals::splitSearchPath(const QString &text) const
{
    QStringList out;
    // Without this exit split would return one empty part, which would resolve to the current
    // directory.
    if (text.isEmpty())
        return out;
    const QDir current = QDir::current();
    const QStringList parts = text.split(pathListSeparator);
    for (const QString &part : parts)
        out << QDir::cleanPath(current.absoluteFilePath(part));
    return out;
}
