#pragma once

#include "coreplugin/icontext.h"
#include "coreplugin/id.h"

#include <QIcon>

namespace Core {

// One of the main window's modes: a page shown when its button in the mode bar is
// chosen. Its context is active while it is the current mode.
class IMode : public IContext
{
    Q_OBJECT
public:
    explicit IMode(QObject *parent = nullptr) : IContext(parent) {}

    Id id() const { return m_id; }
    void setId(Id id) { m_id = id; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    int priority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled)
    {
        if (m_enabled == enabled)
            return;
        m_enabled = enabled;
        emit enabledStateChanged(enabled);
    }

signals:
    void enabledStateChanged(bool enabled);

private:
    Id m_id;
    QString m_displayName;
    QIcon m_icon;
    int m_priority = 0;
    bool m_enabled = true;
};

} // namespace Core
