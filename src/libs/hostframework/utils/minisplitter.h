#pragma once

#include <QSplitter>

namespace Utils {

// A splitter with one-pixel handles, for the panes of the main window.
class MiniSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit MiniSplitter(QWidget *parent = nullptr);
    explicit MiniSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);
};

} // namespace Utils
