#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>

namespace ProjectExplorer {
namespace Internal {

// A sample block on the diagram background, drawn with the project's display options.
class DisplayPreview : public QWidget
{
    Q_OBJECT
public:
    DisplayPreview(const QColor &bgColor, const QColor &gateColor, bool showBlockNo, bool showRegAdr,
                   bool showBlockName, bool showBlockIO, QWidget *parent = nullptr);

    void setOptions(const QColor &bgColor, const QColor &gateColor, bool showBlockNo, bool showRegAdr,
                    bool showBlockName, bool showBlockIO);

    QRect blockRect() const { return m_blockRect; }
    QColor backgroundColor() const { return m_bgColor; }
    QColor blockColor() const { return m_gateColor; }
    // The texts under the block, top to bottom.
    QStringList textsUnderBlock() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_blockRect;
    QImage m_tile;
    QColor m_bgColor;
    QColor m_gateColor;
    bool m_showBlockNo = false;
    bool m_showRegAdr = false;
    bool m_showBlockName = false;
    bool m_showBlockIO = false;
};

} // namespace Internal
} // namespace ProjectExplorer
