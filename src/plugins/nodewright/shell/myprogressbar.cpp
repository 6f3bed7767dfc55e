/*
 * Turns a count of used block-memory bytes into a coloured percentage bar. showUsage sets the
 * value and picks one of three style sheets by the byte count, while text builds the caption from
 * the value the bar then holds.
 */
#include "shell/myprogressbar.h"

#include "model/projectdatatree.h"

namespace {

const QString BarStyle = QStringLiteral(
    "QProgressBar{border: 2px solid grey;border-radius: 5px;text-align: center}"
    "QProgressBar::chunk {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 %1, stop: 0.08 %2, stop: 0.39999 %3, stop: 0.4 %4, stop: 0.9 %5, stop: 1 %6);}");

// The bands are cut by bytes, not by percent: up to 4603 is green, 4604 to 9209 is yellow, 9210
// and above is red.
QString styleFor(int usedBytes)
{
    if (usedBytes <= 4603)
        return BarStyle.arg(QStringLiteral("#4CF000"), QStringLiteral("#45DB00"), QStringLiteral("#3EC400"),
                            QStringLiteral("#37AD00"), QStringLiteral("#319C00"), QStringLiteral("#2C8A00"));
    if (usedBytes < 9210)
        return BarStyle.arg(QStringLiteral("#F5F000"), QStringLiteral("#E8E400"), QStringLiteral("#D6D200"),
                            QStringLiteral("#C7C300"), QStringLiteral("#B8B400"), QStringLiteral("#A8A500"));
    return BarStyle.arg(QStringLiteral("#FF0000"), QStringLiteral("#E60202"), QStringLiteral("#CC0202"),
                        QStringLiteral("#AB0000"), QStringLiteral("#940101"), QStringLiteral("#800000"));
}

} // namespace

myProgressBar::myProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setObjectName(QStringLiteral("memoryBar"));
}

QString myProgressBar::text() const
{
    return tr("Used Memory:  ") + QStringLiteral(" %") + QString::number(value());
}

void myProgressBar::showUsage(int usedBytes)
{
    setMaximum(100);
    // The division rounds down. The cap matters because QProgressBar ignores a value above its
    // maximum, which would leave the previous reading on show.
    setValue(qMin(100, usedBytes * 100 / ProjectDataTree::BlockMemoryBytes));
    // A new style sheet polishes the bar again: only when the band changes.
    const QString style = styleFor(usedBytes);
    if (style != styleSheet())
        setStyleSheet(style);
    update();
}
