#pragma once

#include "qmakeparserhandler.h"

class ProFile;

// Callbacks from the evaluator to its owner: messages, the messages of
// message()/warning()/error(), and the begin and end of every evaluated file.
class QMakeHandler : public QMakeParserHandler
{
public:
    enum {
        SourceEvaluator = 0x10,

        EvalWarnLanguage = SourceEvaluator | WarningMessage | WarnLanguage,        // 0x10
        EvalWarnDeprecated = SourceEvaluator | WarningMessage | WarnDeprecated,    // 0x11
        EvalError = ErrorMessage | SourceEvaluator                                // 0x110
    };

    enum EvalFileType {
        EvalProjectFile = 0,
        EvalIncludeFile = 1,
        EvalConfigFile = 2,
        EvalFeatureFile = 3,
        EvalAuxiliaryFile = 4
    };

    virtual void fileMessage(const QString &text) = 0;
    virtual void aboutToEval(ProFile *parent, ProFile *proFile, EvalFileType type) = 0;
    virtual void doneWithEval(ProFile *parent) = 0;
};
