#pragma once

#include <QProgressBar>

// The "Used Memory" bar of the editor's tool bar.
class myProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit myProgressBar(QWidget *parent = nullptr);

    QString text() const override;
    // Shows the bytes the project's blocks take of the device's block memory
    // (ProjectDataTree::usedBlockMemory).
    void showUsage(int usedBytes);
};
