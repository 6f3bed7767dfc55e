#pragma once

#include <QValidator>

// Accepts decimal numbers that fit in 32 bits unsigned, within [bottom, top]; an empty
// text is acceptable. Never answers Intermediate, so a keystroke that would make
// the text invalid is refused.
class QUIntValidator : public QValidator
{
    Q_OBJECT
public:
    QUIntValidator(quint64 bottom, quint64 top, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    virtual void setRange(quint64 bottom, quint64 top);

private:
    quint64 m_bottom;
    quint64 m_top;
};
