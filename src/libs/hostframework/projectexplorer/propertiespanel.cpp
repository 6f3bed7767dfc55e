/*
 * Deletes a panel's widget with the panel or on replacement, unless Qt has already destroyed it.
 */
#include "projectexplorer/propertiespanel.h"

namespace ProjectExplorer {

PropertiesPanel::~PropertiesPanel()
{
    delete m_widget.data();
}

void PropertiesPanel::setWidget(QWidget *widget)
{
    if (m_widget == widget)
        return;
    delete m_widget.data();
    m_widget = widget;
}

} // namespace ProjectExplorer
