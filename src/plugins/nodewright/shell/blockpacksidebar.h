#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MainWidget;
class QListWidget;

namespace Ui {
class SubRoutineSideBar;
}

// The "BlockPacks" view: the block-pack files of the library folder.
class BlockPackSidebar : public QWidget
{
    Q_OBJECT
public:
    explicit BlockPackSidebar(QWidget *parent = nullptr);
    ~BlockPackSidebar() override;

    // Binds the list to the current editor's main widget and lets it fill the list.
    QListWidget *updateForEditor();
    QListWidget *listWidget() const;

private:
    std::unique_ptr<Ui::SubRoutineSideBar> m_ui;
    QPointer<MainWidget> m_mainWidget;
};
