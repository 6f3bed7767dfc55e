#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ProjectExplorer {

// What a panel factory makes: a widget with an icon and a heading. The panel owns
// its widget until the project window shows it.
class PropertiesPanel : public QObject
{
    Q_OBJECT
public:
    PropertiesPanel() = default;
    ~PropertiesPanel() override;

    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    QWidget *widget() const { return m_widget; }
    void setWidget(QWidget *widget);

private:
    QString m_displayName;
    QIcon m_icon;
    QPointer<QWidget> m_widget;
};

} // namespace ProjectExplorer
