/*
 * Puts a remove button over the top left corner of the graphics view and forwards its click as
 * deleteSelected.
 */
#include "project/panels/plcview.h"

#include <QIcon>
#include <QPushButton>

PlcView::PlcView(QWidget *parent)
    : QGraphicsView(parent)
    , m_remove(new QPushButton(QIcon(QStringLiteral(":/ico/16x16/edit-delete.png")), tr("Remove Selected"), this))
{
    m_remove->setObjectName(QStringLiteral("pushButton_remove"));
    m_remove->move(10, 10);
    connect(m_remove, &QPushButton::clicked, this, &PlcView::deleteSelected);
}
