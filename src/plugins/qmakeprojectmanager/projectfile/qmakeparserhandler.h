#pragma once

#include <QString>

// Receives the parser's messages. Type bits 8-11: category (0 warning, 1 error),
// bits 4-7: source (0 parser, 1 evaluator), bits 0-3: code.
class QMakeParserHandler
{
public:
    enum {
        CategoryMask = 0xf00,
        WarningMessage = 0x000,
        ErrorMessage = 0x100,

        SourceMask = 0xf0,
        SourceParser = 0,

        CodeMask = 0xf,
        WarnLanguage = 0,
        WarnDeprecated = 1,

        ParserWarnLanguage = SourceParser | WarningMessage | WarnLanguage,
        ParserWarnDeprecated = SourceParser | WarningMessage | WarnDeprecated,

        ParserIoError = ErrorMessage | SourceParser,
        ParserError = ErrorMessage | SourceParser | 1,
        // An error of the evaluation (source 1) found while its file was read or
        // parsed: its time ran out, or the file is larger than it may read.
        EvaluationError = ErrorMessage | 0x10
    };
    // Names used across the reader.
    enum MessageType {
        MsgLanguageWarning = ParserWarnLanguage,
        MsgDeprecationWarning = ParserWarnDeprecated,
        MsgIoError = ParserIoError,
        MsgSyntaxError = ParserError
    };

    virtual ~QMakeParserHandler() = default;
    virtual void message(int type, const QString &text, const QString &fileName = QString(), int lineNo = 0) = 0;
};
