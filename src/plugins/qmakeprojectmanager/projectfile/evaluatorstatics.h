#pragma once

#include "provalue.h"
#include "provaluelist.h"

#include <QHash>
#include <QString>
#include <QVector>

// Process-wide constant tables of the evaluator. Built once, on first use, by a
// thread-safe static initialisation, and only read afterwards.
class EvaluatorStatics
{
public:
    static const EvaluatorStatics &instance();

    QString fieldSeparator;
    QString trueWord;
    QString falseWord;
    ProValue nameCONFIG;
    ProValue nameARGS;
    ProValue nameARGC;
    ProValue nameTEMPLATE;
    ProValue nameQMAKE_PLATFORM;
    ProValue nameQMAKESPEC;
    ProValue namePWD;
    ProValue nameIncludedFiles;
    ProValue nameIncludedFeatures;
    // The keys "1" to "9" of a user function's first arguments.
    QVector<ProValue> argumentNames;
    QString strDot;
    QString strDotDot;
    QString strEver;
    QString strForever;
    QString strHostBuild;
    QHash<ProValue, int> replaceFunctionIds;
    QHash<ProValue, int> testFunctionIds;
    QHash<ProValue, ProValue> deprecatedNames;
    // A variable whose list shares this list's storage counts as removed.
    ProValueList removalMarker;

private:
    EvaluatorStatics();
};
