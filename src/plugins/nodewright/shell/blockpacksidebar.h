#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class MainWidget;
class QLabel;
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

    // Binds the list to the current editor's main widget and lets it fill the list; an
    // empty list is explained by a line naming the folder the packs are read from.
    QListWidget *updateForEditor();
    QListWidget *listWidget() const;
    QLabel *emptyLabel() const;

private:
    std::unique_ptr<Ui::SubRoutineSideBar> m_ui;
    QPointer<MainWidget> m_mainWidget;
};
