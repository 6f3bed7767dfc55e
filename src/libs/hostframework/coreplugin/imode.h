#pragma once

#include "coreplugin/id.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Core {

// One of the main window's modes: a page shown when its button in the mode bar is chosen.
class IMode : public QObject
{
    Q_OBJECT
public:
    explicit IMode(QObject *parent = nullptr) : QObject(parent) {}

    Id id() const { return m_id; }
    void setId(Id id) { m_id = id; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    int priority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }
    QWidget *widget() const { return m_widget; }
    void setWidget(QWidget *widget) { m_widget = widget; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; emit enabledStateChanged(enabled); }

signals:
    void enabledStateChanged(bool enabled);

private:
    Id m_id;
    QString m_displayName;
    QIcon m_icon;
    int m_priority = 0;
    QPointer<QWidget> m_widget;
    bool m_enabled = true;
};

} // namespace Core
