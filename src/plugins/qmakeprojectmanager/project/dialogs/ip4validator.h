#pragma once

#include <QValidator>

// Dotted IPv4 text as every IPv4 field takes it (Ipv4Address::fieldValue): empty or a
// whole address is acceptable, fewer parts or an empty part are still being typed (and
// refused when the field is stored), anything else is refused as typed.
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
