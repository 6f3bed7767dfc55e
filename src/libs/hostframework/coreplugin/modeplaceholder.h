#pragma once

#include <QPointer>
#include <QWidget>

namespace Core {

class IMode;

// A spot in a mode's page where one of the host's shared widgets (editor area,
// Output pane, sidebar) sits while that mode is current. The widget moves to the
// placeholder of whichever mode becomes current.
class ModePlaceHolder : public QWidget
{
    Q_OBJECT
public:
    ~ModePlaceHolder() override;
    IMode *mode() const { return m_mode; }
    bool holdsSharedWidget() const;

protected:
    ModePlaceHolder(IMode *mode, QWidget *parent);
    virtual QWidget *sharedWidget() const = 0;
    // Subclasses call this at the end of their constructor.
    void followMode();

private:
    void currentModeChanged(IMode *mode);
    void adopt();

    IMode *m_mode;
    QPointer<QWidget> m_held;
};

} // namespace Core
