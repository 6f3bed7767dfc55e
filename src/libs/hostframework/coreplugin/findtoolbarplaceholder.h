#pragma once

#include <QWidget>

namespace Core {

// The spot under an editor holder for a find bar; the host puts nothing there.
class FindToolBarPlaceHolder : public QWidget
{
    Q_OBJECT
public:
    explicit FindToolBarPlaceHolder(QWidget *owner, QWidget *parent = nullptr)
        : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("FindToolBarPlaceHolder"));
        hide();
    }
    QWidget *owner() const { return m_owner; }

private:
    QWidget *m_owner;
};

} // namespace Core
