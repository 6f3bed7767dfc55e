#pragma once

#include "coreplugin/id.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace Core {

// Ties a widget to the contexts that are active while the focus is inside it.
class IContext : public QObject
{
    Q_OBJECT
public:
    explicit IContext(QObject *parent = nullptr);

    virtual Context context() const { return m_context; }
    virtual QWidget *widget() const { return m_widget; }
    void setContext(const Context &context) { m_context = context; }
    // The host forgets a context object whose widget dies.
    void setWidget(QWidget *widget);

private:
    Context m_context;
    QPointer<QWidget> m_widget;
    QMetaObject::Connection m_widgetWatch;
};

} // namespace Core
