#pragma once

#include <QString>

// Commands that carry a login or password. With a parameter they are never kept
// in the command history and are echoed with the parameter hidden; the device
// still receives them whole.
namespace SecretCommand {

// True for "AT+LOGIN=x", "AT+PASSWORD=x", "AT+WIFIPSSW=x" and "AT+GPRSPSSW=x"
// with a non-empty parameter other than "?".
bool carriesSecret(const QString &command);
// "AT+LOGIN=secret" -> "AT+LOGIN=****"; any other command unchanged.
QString masked(const QString &command);

} // namespace SecretCommand
