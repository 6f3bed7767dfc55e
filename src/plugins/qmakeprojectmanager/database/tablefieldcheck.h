#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QStringList;
class QWidget;

// Fields of the table row dialogs and panels whose text their record cannot hold as
// written: each is marked red and gets a line saying what it takes, and the dialog
// stores nothing. Every check reads the text the way the store reads it.
namespace TableFieldCheck {

// A text the record holds in `bytes` bytes, one a character (Latin-1).
bool latin1Text(QLineEdit *field, const QString &caption, int bytes, QStringList *reasons);
bool latin1Text(QPlainTextEdit *field, const QString &caption, int bytes, QStringList *reasons);
// A text the record holds in at most `bytes` bytes of UTF-8.
bool utf8Text(QLineEdit *field, const QString &caption, int bytes, QStringList *reasons);
// Bytes written as two hexadecimal digits each, separated by blanks: at most `bytes`
// of them, none of one digit.
bool hexBytes(QLineEdit *field, const QString &caption, int bytes, QStringList *reasons);
// A whole number of the range (an empty field is 0).
bool number(QLineEdit *field, const QString &caption, qint64 least, qint64 most, QStringList *reasons);
// A whole number of the range that must be given.
bool requiredNumber(QLineEdit *field, const QString &caption, qint64 least, qint64 most, QStringList *reasons);
// A complete dotted IPv4 address (an empty field is 0.0.0.0).
bool ipv4(QLineEdit *field, const QString &caption, QStringList *reasons);
// A complete dotted IPv4 address that must be given.
bool requiredIpv4(QLineEdit *field, const QString &caption, QStringList *reasons);

// The field as its dialog labels it: the label whose buddy it is, or the label beside or
// above it (or above the widget holding it), else the title of its group.
QString caption(QWidget *field);

// Whether the field is one the dialog stores: enabled, and shown once the tabs holding
// it are chosen (a field on a tab not shown counts; one hidden as not in use does not).
bool inUse(const QWidget *dialog, const QWidget *field);

// The one refusal box over the dialog: it lists the reasons and every number box of
// the dialog in use, on whichever tab, whose text is no number of its range; false
// when there was any.
bool accepted(QWidget *dialog, const QStringList &reasons);

} // namespace TableFieldCheck
