#pragma once

#include <QWidget>

namespace Utils {

// A thin tool strip with the host's flat look; property "topBorder" draws a line on top.
class StyledBar : public QWidget
{
    Q_OBJECT
public:
    explicit StyledBar(QWidget *parent = nullptr);

    void setSingleRow(bool singleRow);
    bool isSingleRow() const;
    void setLightColored(bool lightColored);
    bool isLightColored() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Utils
