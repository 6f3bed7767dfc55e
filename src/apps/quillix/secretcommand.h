#pragma once

#include <QString>

// Commands that carry a login or password. With a parameter they are never kept
// in the command history and are echoed with the parameter hidden; the device
// still receives them whole.
namespace SecretCommand {

// True for "AT+LOGIN=x", "AT+PASSWORD=x", "AT+WIFIPSSW=x" and "AT+GPRSPSSW=x"
// with a non-empty parameter other than "?".
bool carriesSecret(const QString &command);
// True for the command words whose parameter is secret ("AT+LOGIN", "AT+PASSWORD", ...).
bool isSecretWord(const QString &commandName);
// "AT+LOGIN=secret" -> "AT+LOGIN=****"; any other command unchanged.
QString masked(const QString &command);

// Received text comes in pieces: hides the parameter of every secret command in the
// joined stream ("AT+LOGIN=secret" repeated by the device) up to its line end, wherever
// the pieces split it. Text that may be the start of a secret command is held back
// until the next piece tells.
class ReceivedTextMasker
{
public:
    QString masked(const QString &piece);
    // The text held back, as it is: no more of the stream follows.
    QString flush();
    // A new link: no parameter is left open and nothing is held.
    void reset()
    {
        m_hiding = false;
        m_held.clear();
    }

private:
    bool m_hiding = false; // inside a parameter whose line has not ended yet
    QString m_held;        // may be the start of a secret command
};

} // namespace SecretCommand
