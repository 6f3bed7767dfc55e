#pragma once

#include <coreplugin/imode.h>

// The host mode in which the open diagrams show the values a device streams.
class OnlineMode : public Core::IMode
{
    Q_OBJECT
public:
    explicit OnlineMode(QObject *parent = nullptr);
};
