#pragma once

#include <QValidator>

// Dotted IPv4 text as every IPv4 field takes it (Ipv4Address::fieldValue): empty or a
// whole address is acceptable. Every key is kept: any other text stays in the field as
// typed, for the field's store to refuse it naming the rule, rather than keys being
// dropped into an address the user did not type.
class IP4Validator : public QValidator
{
    Q_OBJECT
public:
    explicit IP4Validator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    // What the field takes, as its refusal says it.
    static QString reason();
};
