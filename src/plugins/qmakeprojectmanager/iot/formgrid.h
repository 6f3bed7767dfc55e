#pragma once

#include "database/namedwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// Lays a form out in code on one grid named "gridLayout": every widget gets its
// fixed object name, so slots can be bound by name afterwards.
class FormGrid
{
public:
    explicit FormGrid(QWidget *form)
        : m_form(form)
        , m_grid(new QGridLayout(form))
    {
        m_grid->setObjectName(QStringLiteral("gridLayout"));
    }

    template <class Widget>
    Widget *add(Widget *widget, const char *name, int row, int column, int columnSpan = 1)
    {
        named(widget, name)->setParent(m_form);
        m_grid->addWidget(widget, row, column, 1, columnSpan);
        return widget;
    }
    QLabel *label(const char *name, const QString &text, int row, int column = 0, int columnSpan = 1)
    {
        return add(new QLabel(text), name, row, column, columnSpan);
    }
    QPushButton *button(const char *name, const QString &text, int row, int column)
    {
        return add(new QPushButton(text), name, row, column);
    }
    QGridLayout *grid() const { return m_grid; }

private:
    QWidget *m_form;
    QGridLayout *m_grid;
};
