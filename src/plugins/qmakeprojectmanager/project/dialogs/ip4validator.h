#pragma once

#include <QValidator>

// Dotted IPv4 text: empty is acceptable, four decimal parts of 0 to 255 are
// acceptable, fewer parts or an empty part are still being typed, anything else is
// invalid.
class IP4Validator : public QValidator
{
    Q_OBJECT
public:
    explicit IP4Validator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
