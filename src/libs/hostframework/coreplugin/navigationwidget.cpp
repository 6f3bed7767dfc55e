/*
 * Fills the sidebar with splits that show views made by pooled factories. NavigationWidget watches
 * the pool and passes the sorted factory list to its NavigationSubWidgets, which offer it in a
 * combo box and own the view of the chosen factory. Split and close requests travel back as
 * signals, since the parent keeps the list of splits. updateFactories() also maintains a shortcut
 * action for each factory with a key sequence, leading to activateSubWidget(), and setAvailable()
 * tells the placeholders whether the sidebar takes any room.
 */
#include "coreplugin/navigationwidget.h"

#include "coreplugin/icore.h"
#include "coreplugin/inavigationwidgetfactory.h"
#include "extensionsystem/pluginmanager.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Core {

namespace {
NavigationWidget *s_navigationWidget = nullptr;
}

NavigationSubWidget::NavigationSubWidget(QWidget *parent)
    : QWidget(parent),
      m_chooser(new QComboBox),
      m_splitButton(new QToolButton),
      m_closeButton(new QToolButton),
      m_toolBar(new QWidget)
{
    setObjectName(QStringLiteral("NavigationSubWidget"));
    m_chooser->setObjectName(QStringLiteral("NavigationComboBox"));
    m_splitButton->setObjectName(QStringLiteral("SplitButton"));
    m_splitButton->setText(QStringLiteral("+"));
    m_splitButton->setToolTip(tr("Split"));
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->setText(QStringLiteral("x"));
    m_closeButton->setToolTip(tr("Close"));
    auto *toolLayout = new QHBoxLayout(m_toolBar);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->setSpacing(0);
    toolLayout->addWidget(m_chooser, 1);
    toolLayout->addWidget(m_splitButton);
    toolLayout->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    connect(m_splitButton, &QToolButton::clicked, this, [this] { emit splitRequested(this); });
    connect(m_closeButton, &QToolButton::clicked, this, [this] { emit closeRequested(this); });
    // activated fires only on a choice by the user, even of the same entry, so setCurrentIndex()
    // elsewhere does not build a new view. Rows of the combo box match the indexes of m_factories.
    connect(m_chooser, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < m_factories.size())
            setFactory(m_factories.at(index));
    });
}

NavigationSubWidget::~NavigationSubWidget()
{
    delete m_view.data();
}

void NavigationSubWidget::setFactories(const QList<INavigationWidgetFactory *> &factories)
{
    m_factories.clear();
    const QSignalBlocker blocker(m_chooser);
    m_chooser->clear();
    for (INavigationWidgetFactory *factory : factories) {
        m_factories.append(factory);
        m_chooser->addItem(factory->displayName(), factory->id().toString());
    }
    // If the shown factory is still offered, only the chooser moves and the view keeps its state;
    // otherwise the first factory takes over.
    const int current = m_factory ? factories.indexOf(m_factory) : -1;
    if (current >= 0)
        m_chooser->setCurrentIndex(current);
    else if (!factories.isEmpty())
        setFactory(factories.first());
}

void NavigationSubWidget::setFactory(INavigationWidgetFactory *factory)
{
    if (!factory)
        return;
    delete m_view.data();
    qDeleteAll(m_viewButtons);
    m_viewButtons.clear();
    m_factory = factory;
    const NavigationView view = factory->createWidget();
    m_view = view.widget;
    auto *toolLayout = static_cast<QHBoxLayout *>(m_toolBar->layout());
    for (QToolButton *button : view.dockToolBarWidgets) {
        // Each button goes right behind the chooser, which reverses their order: A, B ends up as
        // chooser, B, A, split, close.
        toolLayout->insertWidget(1, button);
        m_viewButtons.append(button);
    }
    if (m_view)
        static_cast<QVBoxLayout *>(layout())->addWidget(m_view, 1);
    const int index = m_factories.indexOf(factory);
    // The index is -1 when insertSubItem() calls this before setFactories(); the row is then
    // picked there.
    if (index >= 0) {
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setCurrentIndex(index);
    }
}

NavigationWidget::NavigationWidget(QWidget *parent)
    : Utils::MiniSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("NavigationWidget"));
    s_navigationWidget = this;
    auto *pool = ExtensionSystem::PluginManager::instance();
    connect(pool, &ExtensionSystem::PluginManager::objectAdded, this, [this](QObject *obj) {
        if (qobject_cast<INavigationWidgetFactory *>(obj))
            updateFactories();
    });
    connect(pool, &ExtensionSystem::PluginManager::aboutToRemoveObject, this, [this](QObject *obj) {
        // Queued, because the factory may still be in the pool while this signal is handled; the
        // update waits for the event loop so that the removal can finish first.
        if (qobject_cast<INavigationWidgetFactory *>(obj))
            QMetaObject::invokeMethod(this, [this] { updateFactories(); }, Qt::QueuedConnection);
    });
    updateFactories();
}

NavigationWidget::~NavigationWidget()
{
    if (s_navigationWidget == this)
        s_navigationWidget = nullptr;
}

NavigationWidget *NavigationWidget::instance()
{
    return s_navigationWidget;
}

// Lower priority values come first and equal ones keep their pool order: 200, 100, 100 becomes
// 100, 100, 200. ModeManager sorts the other way round.
QList<INavigationWidgetFactory *> NavigationWidget::factories() const
{
    QList<INavigationWidgetFactory *> list = ExtensionSystem::PluginManager::getObjects<INavigationWidgetFactory>();
    std::stable_sort(list.begin(), list.end(), [](INavigationWidgetFactory *a, INavigationWidgetFactory *b) {
        return a->priority() < b->priority();
    });
    return list;
}

void NavigationWidget::updateFactories()
{
    const QList<INavigationWidgetFactory *> all = factories();
    if (m_subWidgets.isEmpty() && !all.isEmpty())
        insertSubItem(0, all.first());
    for (NavigationSubWidget *sub : qAsConst(m_subWidgets))
        sub->setFactories(all);
    setAvailable(!all.isEmpty());

    for (auto it = m_activationActions.begin(); it != m_activationActions.end();) {
        // A key here may point to a factory that is already deleted, so it is only compared.
        if (!all.contains(it.key())) {
            delete it.value();
            it = m_activationActions.erase(it);
        } else {
            ++it;
        }
    }
    for (INavigationWidgetFactory *factory : all) {
        if (m_activationActions.contains(factory) || factory->activationSequence().isEmpty())
            continue;
        auto *action = new QAction(factory->displayName(), this);
        action->setShortcut(factory->activationSequence());
        action->setShortcutContext(Qt::ApplicationShortcut);
        const Id id = factory->id();
        connect(action, &QAction::triggered, this, [this, id] { activateSubWidget(id); });
        // A shortcut takes effect only when its action has been added to a widget, hence the main
        // window.
        if (QMainWindow *window = ICore::mainWindow())
            window->addAction(action);
        m_activationActions.insert(factory, action);
    }
}

void NavigationWidget::setAvailable(bool available)
{
    // Applied even when the flag is unchanged, since ModePlaceHolder::adopt() shows the widget
    // regardless of m_available.
    setVisible(available);
    if (m_available == available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

NavigationSubWidget *NavigationWidget::insertSubItem(int position, INavigationWidgetFactory *factory)
{
    auto *sub = new NavigationSubWidget;
    // Out-of-range positions are clamped: with two splits, 7 becomes 2 and the new one goes last.
    position = qBound(0, position, m_subWidgets.size());
    insertWidget(position, sub);
    m_subWidgets.insert(position, sub);
    // One widget per split: the chosen view first, then the choice list.
    if (factory)
        sub->setFactory(factory);
    // Finds the factory set above as the current one, so no second view is created; with a null
    // factory it picks the first in the list.
    sub->setFactories(factories());
    connect(sub, &NavigationSubWidget::splitRequested, this, [this](NavigationSubWidget *from) {
        insertSubItem(m_subWidgets.indexOf(from) + 1, from->factory());
    });
    connect(sub, &NavigationSubWidget::closeRequested, this, &NavigationWidget::closeSubWidget);
    return sub;
}

void NavigationWidget::closeSubWidget(NavigationSubWidget *sub)
{
    // The last split stays; closing it hides the sidebar.
    if (m_subWidgets.size() <= 1) {
        setAvailable(false);
        return;
    }
    m_subWidgets.removeAll(sub);
    // Deferred, because the request comes from a click on a button inside this split, which must
    // not be deleted during its own signal.
    sub->deleteLater();
}

void NavigationWidget::activateSubWidget(Id factoryId)
{
    for (INavigationWidgetFactory *factory : factories()) {
        if (factory->id() != factoryId)
            continue;
        NavigationSubWidget *sub = m_subWidgets.isEmpty() ? insertSubItem(0, factory) : m_subWidgets.first();
        // A split that already shows this view keeps its widget and state.
        if (sub->factory() != factory)
            sub->setFactory(factory);
        setAvailable(true);
        if (sub->view())
            sub->view()->setFocus();
        return;
    }
}

} // namespace Core
