#pragma once

#include <QValidator>

// Formats hexadecimal byte text while it is typed: only hex digits are kept, in upper
// case, in pairs separated by single blanks ("A1 B2 C"). Nothing is ever refused; the
// cursor stays after the same number of digits as before.
class HexStringValidator : public QValidator
{
    Q_OBJECT
public:
    explicit HexStringValidator(QObject *parent = nullptr);
    ~HexStringValidator() override;

    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;
};
