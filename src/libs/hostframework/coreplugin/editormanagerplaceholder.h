#pragma once

#include "coreplugin/modeplaceholder.h"

namespace Core {

// Where the editor area sits in a mode's page.
class EditorManagerPlaceHolder : public ModePlaceHolder
{
    Q_OBJECT
public:
    explicit EditorManagerPlaceHolder(IMode *mode, QWidget *parent = nullptr);
    ~EditorManagerPlaceHolder() override;
    // Whether the mode's page shows the editor area.
    static bool modeHasPlaceHolder(IMode *mode);

protected:
    QWidget *sharedWidget() const override;
};

} // namespace Core
