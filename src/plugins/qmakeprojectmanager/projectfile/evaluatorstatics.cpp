/*
 * Builds the words, variable keys and lookup tables that evaluators share, and hands them out
 * through one const reference. The first call to instance() runs the private constructor, which
 * fills the plain members in its initialiser list and the containers in its body. Later calls
 * return the same object.
 */
#include "evaluatorstatics.h"

#include "profileevaluatorcore.h"

const EvaluatorStatics &EvaluatorStatics::instance()
{
    // Function-local static: initialised exactly once even when two threads
    // construct their first evaluators at the same time.
    static const EvaluatorStatics statics;
    return statics;
}

EvaluatorStatics::EvaluatorStatics()
    : fieldSeparator(QStringLiteral(" "))
    , trueWord(QStringLiteral("true"))
    , falseWord(QStringLiteral("false"))
    , nameCONFIG(ProValue::key("CONFIG"))
    , nameARGS(ProValue::key("ARGS"))
    , nameARGC(ProValue::key("ARGC"))
    , nameTEMPLATE(ProValue::key("TEMPLATE"))
    , nameQMAKE_PLATFORM(ProValue::key("QMAKE_PLATFORM"))
    , nameQMAKESPEC(ProValue::key("QMAKESPEC"))
    , namePWD(ProValue::key("PWD"))
    , nameIncludedFiles(ProValue::key("QMAKE_INTERNAL_INCLUDED_FILES"))
    , nameIncludedFeatures(ProValue::key("QMAKE_INTERNAL_INCLUDED_FEATURES"))
    , strDot(QStringLiteral("."))
    , strDotDot(QStringLiteral(".."))
    , strEver(QStringLiteral("ever"))
    , strForever(QStringLiteral("forever"))
    , strHostBuild(QStringLiteral("host_build"))
{
    // Each row holds the old variable name first and the name that replaces it second.
    static const char *const deprecated[][2] = {
        {"INTERFACES", "FORMS"},
        {"QMAKE_POST_BUILD", "QMAKE_POST_LINK"},
        {"TARGETDEPS", "POST_TARGETDEPS"},
        {"LIBPATH", "QMAKE_LIBDIR"},
        {"QMAKE_EXT_MOC", "QMAKE_EXT_CPP_MOC"},
        {"QMAKE_MOD_MOC", "QMAKE_H_MOD_MOC"},
        {"QMAKE_LFLAGS_SHAPP", "QMAKE_LFLAGS_APP"},
        {"PRECOMPH", "PRECOMPILED_HEADER"},
        {"PRECOMPCPP", "PRECOMPILED_SOURCE"},
        {"INCPATH", "INCLUDEPATH"},
        {"QMAKE_EXTRA_WIN_COMPILERS", "QMAKE_EXTRA_COMPILERS"},
        {"QMAKE_EXTRA_UNIX_COMPILERS", "QMAKE_EXTRA_COMPILERS"},
        {"QMAKE_EXTRA_WIN_TARGETS", "QMAKE_EXTRA_TARGETS"},
        {"QMAKE_EXTRA_UNIX_TARGETS", "QMAKE_EXTRA_TARGETS"},
        {"QMAKE_EXTRA_UNIX_INCLUDES", "QMAKE_EXTRA_INCLUDES"},
        {"QMAKE_EXTRA_UNIX_VARIABLES", "QMAKE_EXTRA_VARIABLES"},
        {"QMAKE_RPATH", "QMAKE_LFLAGS_RPATH"},
        {"QMAKE_FRAMEWORKDIR", "QMAKE_FRAMEWORKPATH"},
        {"QMAKE_FRAMEWORKDIR_FLAGS", "QMAKE_FRAMEWORKPATH_FLAGS"},
        {"IN_PWD", "PWD"},
    };
    for (const auto &pair : deprecated)
        deprecatedNames.insert(ProValue::key(pair[0]), ProValue::key(pair[1]));

    // The index is one less than the argument number: entry 0 holds the key "1", entry 8 the key
    // "9".
    for (int i = 1; i <= 9; ++i)
        argumentNames.append(ProValue::key(QString::number(i)));

    // The marker is told by its storage, not by this text, so a list that merely holds an equal
    // value does not count as removed.
    removalMarker.append(ProValue("_FAKE_"));

    // This runs while the static in instance() is still being initialised. The tables are
    // therefore filled through the pointers passed here; calling instance() from inside would
    // re-enter that initialisation, which is undefined behaviour.
    ProFileEvaluatorCore::fillBuiltinTables(&replaceFunctionIds, &testFunctionIds);
}
