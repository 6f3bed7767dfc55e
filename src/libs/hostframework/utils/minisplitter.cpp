/*
 * A splitter with thin handles whose panes cannot be dragged shut, horizontal unless told
 * otherwise.
 */
#include "utils/minisplitter.h"

namespace Utils {

MiniSplitter::MiniSplitter(QWidget *parent)
    : MiniSplitter(Qt::Horizontal, parent)
{
}

MiniSplitter::MiniSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

} // namespace Utils
