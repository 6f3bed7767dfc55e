#pragma once

#include <QWidget>

namespace Core {

class IMode;

// The right-hand pane of a mode's page; the host puts nothing there.
class RightPanePlaceHolder : public QWidget
{
    Q_OBJECT
public:
    explicit RightPanePlaceHolder(IMode *mode, QWidget *parent = nullptr)
        : QWidget(parent), m_mode(mode)
    {
        setObjectName(QStringLiteral("RightPanePlaceHolder"));
        hide();
    }
    IMode *mode() const { return m_mode; }

private:
    IMode *m_mode;
};

} // namespace Core
