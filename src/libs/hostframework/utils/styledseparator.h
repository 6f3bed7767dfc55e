#pragma once

#include <QWidget>

namespace Utils {

// A one-pixel vertical line between groups of a StyledBar.
class StyledSeparator : public QWidget
{
    Q_OBJECT
public:
    explicit StyledSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Utils
