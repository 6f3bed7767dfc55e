#pragma once

// Walking the fields of a dialog or panel as a user finds them: what is typed into each,
// how it is typed, and the bytes a record may keep the typed value in.

#include "typing.h"

#include "records/floattext.h"
#include "records/ipv4address.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace FieldWalk {

inline bool isPlainField(const QLineEdit *edit)
{
    const QWidget *parent = edit->parentWidget();
    return !qobject_cast<const QAbstractSpinBox *>(parent) && !qobject_cast<const QComboBox *>(parent);
}

// The editable fields of a dialog or panel, as a user finds them: shown, enabled,
// writable.
inline QList<QWidget *> editableFields(QWidget &dialog)
{
    QList<QWidget *> fields;
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&dialog) || !widget->isEnabled() || widget->objectName().isEmpty())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            if (isPlainField(edit) && !edit->isReadOnly())
                fields << edit;
        } else if (auto *box = qobject_cast<QAbstractSpinBox *>(widget)) {
            if (!box->isReadOnly())
                fields << box;
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
            if (!text->isReadOnly())
                fields << text;
        }
    }
    return fields;
}

// What is typed into a field: its bounds and one past each, a separator, a typo, a
// character beyond Latin-1, long texts (one of digits, which a field of hexadecimal
// bytes keeps), a nine-digit real.
inline QStringList probesOf(QWidget *field)
{
    if (auto *box = qobject_cast<QSpinBox *>(field)) {
        const qint64 least = box->minimum();
        const qint64 most = box->maximum();
        QStringList probes{QString::number(least), QString::number(most), QString::number(least - 1),
                           QString::number(most + 1), QStringLiteral("1x")};
        if (most >= 1000)
            probes << QStringLiteral("1,000");
        else
            probes << QStringLiteral("1,5");
        return probes;
    }
    if (qobject_cast<QDoubleSpinBox *>(field))
        return {QStringLiteral("0.123456789"), QStringLiteral("-3.4028235e+38"), QStringLiteral("3.4028235e+38"),
                QStringLiteral("3.5e+38"), QStringLiteral("1,5"), QStringLiteral("1x"), QStringLiteral("0.001")};
    return {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("255"), QStringLiteral("256"),
            QStringLiteral("65535"), QStringLiteral("65536"), QStringLiteral("4294967295"),
            QStringLiteral("4294967296"), QStringLiteral("1,000"), QStringLiteral("10.0.0"),
            QStringLiteral("10.0.0.7"), QStringLiteral("x y"), QStringLiteral("x\u20ACy"),
            QString(300, QLatin1Char('w')), QString(600, QLatin1Char('9'))};
}

inline void typeInto(QWidget *field, const QString &text)
{
    QWidget *target = field;
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        target = box->findChild<QLineEdit *>();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        target = text->viewport();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    typeText(target, text);
}

inline QString textOf(QWidget *field)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        return box->findChild<QLineEdit *>()->text();
    if (auto *text = qobject_cast<QPlainTextEdit *>(field))
        return text->toPlainText();
    return qobject_cast<QLineEdit *>(field)->text();
}

inline quint32 bitsOf(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The bytes a record may keep a typed value in: its text, its float's bits, the whole
// number in the fewest bytes that hold it, the IPv4 address in either byte order.
inline QList<QByteArray> encodingsOf(const QString &typed, bool real)
{
    QList<QByteArray> encodings;
    const auto littleEndian = [](quint64 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
        return out;
    };
    bool typedReal = false;
    const float value = floatOfText(typed, &typedReal);
    if (real) {
        if (typedReal)
            encodings << littleEndian(bitsOf(value), 4);
        return encodings;
    }
    // A text as UTF-8, and as Latin-1 where it has no other character: a record of
    // either holds it.
    encodings << typed.toUtf8();
    if (std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.unicode() < 256; }))
        encodings << typed.toLatin1();
    static const QRegularExpression hexPairs(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2})*$"));
    if (hexPairs.match(typed).hasMatch())
        encodings << QByteArray::fromHex(typed.toLatin1());
    bool whole = false;
    const qint64 number = typed.toLongLong(&whole);
    if (whole) {
        int bytes = 1;
        while (bytes < 8 && (number < -(qint64(1) << (8 * bytes - 1)) || number >= (qint64(1) << (8 * bytes))))
            ++bytes;
        encodings << littleEndian(quint64(number), bytes);
    }
    quint32 address = 0;
    if (Ipv4Address::parse(typed, &address)) {
        encodings << littleEndian(address, 4);
        encodings << littleEndian(qToBigEndian(address), 4);
    }
    return encodings;
}

} // namespace FieldWalk
