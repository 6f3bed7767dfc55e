#pragma once

#include <QString>

// Hides the arguments of serial commands that carry passwords
// ("AT+LOGIN=<password>", "AT+PASSWORD=<old>,<new>") before a text is logged.
class CommandMask
{
public:
    static QString mask(const QString &text);

private:
    CommandMask() = delete;
};
