#pragma once

#include "coreplugin/id.h"

#include <QKeySequence>
#include <QList>
#include <QObject>

class QToolButton;
class QWidget;

namespace Core {

// What a sidebar view consists of: its widget and optional tool buttons.
struct NavigationView
{
    QWidget *widget = nullptr;
    QList<QToolButton *> dockToolBarWidgets;
};

// Makes the views of one kind for the left sidebar; each split asks for its own widget.
class INavigationWidgetFactory : public QObject
{
    Q_OBJECT
public:
    explicit INavigationWidgetFactory(QObject *parent = nullptr) : QObject(parent) {}

    virtual QString displayName() const = 0;
    virtual int priority() const = 0;
    virtual Id id() const = 0;
    virtual QKeySequence activationSequence() const { return QKeySequence(); }
    virtual NavigationView createWidget() = 0;
};

} // namespace Core
