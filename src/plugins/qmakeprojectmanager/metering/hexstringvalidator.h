#pragma once

#include <QValidator>

// Formats hexadecimal byte text while it is typed: hex digits in upper case, in pairs
// separated by single blanks ("A1 B2 C"), the cursor after the same number of digits
// as before. A text with any other character keeps every key as typed, for the
// dialog to refuse naming the rule.
class HexStringValidator : public QValidator
{
    Q_OBJECT
public:
    explicit HexStringValidator(QObject *parent = nullptr);
    ~HexStringValidator() override;

    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;
};
