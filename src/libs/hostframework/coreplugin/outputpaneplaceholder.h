#pragma once

#include "coreplugin/modeplaceholder.h"

class QSplitter;

namespace Core {

// Where the Output pane sits in a mode's page.
class OutputPanePlaceHolder : public ModePlaceHolder
{
    Q_OBJECT
public:
    explicit OutputPanePlaceHolder(IMode *mode, QSplitter *parent = nullptr);

protected:
    QWidget *sharedWidget() const override;
};

} // namespace Core
