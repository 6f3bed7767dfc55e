#pragma once

#include <QObject>
#include <QString>

// The numbered error boxes of the diagram tools.
class OutputMessage : public QObject
{
    Q_OBJECT
public:
    static OutputMessage *instance();

    // Shows the warning box for the code (title + ". Error Code: " + code as text,
    // the code's message + detail as informative text) and returns when it is closed.
    static void errorMessage(int code, const QString &detail = QString());
    // The same box, telling what happened in place of the code's general message.
    static void errorMessageSaying(int code, const QString &what);

    // The texts of one code; empty for codes outside 1..19.
    static QString errorTitle(int code);
    static QString errorText(int code);

private:
    OutputMessage();
    static OutputMessage *m_instance;
};
