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

// Received text comes in pieces: hides the parameter of every secret command in it
// ("AT+LOGIN=secret" repeated by the device) up to its line end, also when that end
// comes in a later piece.
class ReceivedTextMasker
{
public:
    QString masked(const QString &piece);
    // A new link: no parameter is left open.
    void reset() { m_hiding = false; }

private:
    bool m_hiding = false; // inside a parameter whose line has not ended yet
};

} // namespace SecretCommand
