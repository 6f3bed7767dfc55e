#pragma once

#include "coreplugin/id.h"
#include "coreplugin/inavigationwidgetfactory.h"
#include "utils/minisplitter.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAction;
class QComboBox;
class QToolButton;

namespace Core {

class INavigationWidgetFactory;

// One split of the sidebar: a choice of view and the widget of the chosen view.
class NavigationSubWidget : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationSubWidget(QWidget *parent = nullptr);
    ~NavigationSubWidget() override;

    void setFactories(const QList<INavigationWidgetFactory *> &factories);
    // Shows a fresh widget of that factory's view.
    void setFactory(INavigationWidgetFactory *factory);
    INavigationWidgetFactory *factory() const { return m_factory; }
    QWidget *view() const { return m_view; }
    QComboBox *viewChooser() const { return m_chooser; }

signals:
    void splitRequested(Core::NavigationSubWidget *sub);
    void closeRequested(Core::NavigationSubWidget *sub);

private:
    QComboBox *m_chooser;
    QToolButton *m_splitButton;
    QToolButton *m_closeButton;
    QWidget *m_toolBar;
    QList<QPointer<INavigationWidgetFactory>> m_factories;
    QPointer<INavigationWidgetFactory> m_factory;
    QPointer<QWidget> m_view;
    QList<QToolButton *> m_viewButtons;
};

// The left sidebar: one or more splits, each showing a view made by one of the
// pooled sidebar factories (ordered by priority; factories added late appear too).
class NavigationWidget : public Utils::MiniSplitter
{
    Q_OBJECT
public:
    explicit NavigationWidget(QWidget *parent = nullptr);
    ~NavigationWidget() override;

    static NavigationWidget *instance();

    QList<INavigationWidgetFactory *> factories() const;
    QList<NavigationSubWidget *> subWidgets() const { return m_subWidgets; }
    // Adds a split below position showing the factory's view.
    NavigationSubWidget *insertSubItem(int position, INavigationWidgetFactory *factory);
    void closeSubWidget(NavigationSubWidget *sub);
    // Shows the view in the first split (adding one when there is none).
    void activateSubWidget(Id factoryId);
    // Whether there is anything to show (at least one factory, not closed).
    bool isAvailable() const { return m_available; }

signals:
    void availabilityChanged(bool available);

private:
    void updateFactories();

    void setAvailable(bool available);

    QList<NavigationSubWidget *> m_subWidgets;
    bool m_available = false;
    QHash<INavigationWidgetFactory *, QAction *> m_activationActions;
};

} // namespace Core
