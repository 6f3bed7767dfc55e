#pragma once

#include "coreplugin/modeplaceholder.h"

namespace Core {

// Where the left sidebar sits in a mode's page.
class NavigationWidgetPlaceHolder : public ModePlaceHolder
{
    Q_OBJECT
public:
    explicit NavigationWidgetPlaceHolder(IMode *mode, QWidget *parent = nullptr);

protected:
    QWidget *sharedWidget() const override;
};

} // namespace Core
