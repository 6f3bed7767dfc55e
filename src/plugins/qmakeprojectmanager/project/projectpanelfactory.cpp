/*
 * Builds the project panels from one table instead of one class per panel. descriptors() returns
 * the rows; a ProjectPanelFactory made from a row answers the host's questions about id, name and
 * priority from it, and createPanel() puts a new ProjectPanelWidget, the icon and the heading into
 * a PropertiesPanel. The widget casts the project to LumaflwProject and calls the row's makeForm,
 * so a project of another type reaches the forms as null. A factory adds no state besides its copy
 * of the row, so a new panel needs a row here and no new class.
 */
#include "project/projectpanelfactory.h"

#include "databasepanels/exporttags.h"
#include "databasepanels/strtable.h"
#include "databasepanels/varaddresstableform.h"
#include "meteringpanels/inputconfigform.h"
#include "meteringpanels/modcsettingswidget.h"
#include "protocolpanels/iec61850tableform.h"
#include "protocolpanels/mastertableform.h"
#include "protocolpanels/mqtttableform.h"
#include "protocolpanels/resttableform.h"
#include "protocolpanels/timesyncsourcetableform.h"
#include "project/lumaflwproject.h"
#include "project/panels/connectionform.h"
#include "project/panels/deviceconfigform.h"
#include "project/panels/doptions.h"

#include <projectexplorer/propertiespanel.h>
#include <utils/detailswidget.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

namespace ProjectExplorer {
namespace Internal {

// Builds the form last, when the layouts that take it exist. The new form is first a child of this
// widget; adding it to innerLayout then moves it under inner.
ProjectPanelWidget::ProjectPanelWidget(const ProjectPanelDescriptor &descriptor, QObject *project, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *details = new Utils::DetailsWidget(this);
    details->setState(Utils::DetailsWidget::NoSummary);
    layout->addWidget(details);
    auto *inner = new QWidget;
    auto *innerLayout = new QHBoxLayout(inner);
    // Only the side margins go to zero; top and bottom keep what the style gave the new layout.
    innerLayout->setContentsMargins(0, innerLayout->contentsMargins().top(), 0, innerLayout->contentsMargins().bottom());
    details->setWidget(inner);
    // qobject_cast gives null both for a null project and for one of another type, so makeForm has
    // to cope with null.
    auto *lumaflowProject = qobject_cast<LumaflwProject *>(project);
    // Calling an empty std::function throws, so a row must set makeForm. It may return null; then
    // the panel stays empty and form() returns null.
    m_form = descriptor.makeForm(lumaflowProject, this);
    if (m_form)
        innerLayout->addWidget(m_form);
}

// The row is copied, but its texts are plain pointers: they must outlive the factory, as the
// string literals in descriptors() do.
ProjectPanelFactory::ProjectPanelFactory(const ProjectPanelDescriptor &descriptor, QObject *parent)
    : IProjectPanelFactory(parent)
    , m_descriptor(descriptor)
{
}

QString ProjectPanelFactory::id() const
{
    return QString::fromLatin1(m_descriptor.id);
}

QString ProjectPanelFactory::displayName() const
{
    // Translated on each call, so the name follows the translator installed at that time; the row
    // holds the source text, which is the fallback when no translation is found.
    return QCoreApplication::translate(m_descriptor.nameContext, m_descriptor.name);
}

int ProjectPanelFactory::priority() const
{
    return m_descriptor.priority;
}

bool ProjectPanelFactory::supports(Project *project)
{
    // Projects of other types are accepted too; their panels are then built with a null
    // LumaflwProject, which is why the makeForm functions test the pointer.
    Q_UNUSED(project)
    return true;
}

PropertiesPanel *ProjectPanelFactory::createPanel(Project *project)
{
    auto *panel = new PropertiesPanel;
    // A new widget, and so a new form, is made per call; two panels of one project share none of
    // this.
    panel->setWidget(new ProjectPanelWidget(m_descriptor, project));
    panel->setIcon(QIcon(QString::fromLatin1(m_descriptor.icon)));
    // The heading is a text of its own, apart from displayName(): the VariableAddressTable row is
    // named "Variable Addresses" but headed "VarAddressTablePanel".
    panel->setDisplayName(QCoreApplication::translate(m_descriptor.headingContext, m_descriptor.heading));
    return panel;
}

// Returns a fresh list by value on every call. Row order and priority are independent: the first
// row has 86, the second 81. QT_TRANSLATE_NOOP marks a text for extraction and leaves the bare
// literal, so the context is stored beside it for the later translate() call. The functions
// capture nothing, so copies of a row behave alike.
QList<ProjectPanelDescriptor> ProjectPanelFactory::descriptors()
{
    // In registration order; the other panels join this table as their forms are built.
    return {
        {"ProjectExplorer.DiagramDisplayPanel", "DiagramDisplayPanelFactory",
         QT_TRANSLATE_NOOP("DiagramDisplayPanelFactory", "Display Options"), 86, "DisplayPanel",
         QT_TRANSLATE_NOOP("DisplayPanel", "Display Options"), ":/projectexplorer/images/ProjectDependencies.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             // The form is built even without a project, with a null core; the test keeps core()
             // from being called through a null pointer. The other rows follow the same pattern.
             return new dOptions(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.DeviceConfigurationPanel", "DeviceConfigurationPanelFactory",
         QT_TRANSLATE_NOOP("DeviceConfigurationPanelFactory", "Device Configuration"), 81, "DeviceConfigPanel",
         QT_TRANSLATE_NOOP("DeviceConfigPanel", "Device Configuration"), ":/projectexplorer/images/unconfigured.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             // Device Configuration hosts ConnectionForm; DeviceConfigForm belongs to the next
             // row, PLC and Expansions.
             return new ConnectionForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.DeviceConfPanel", "PlcExpansionsPanelFactory",
         QT_TRANSLATE_NOOP("PlcExpansionsPanelFactory", "PLC and Expansions"), 82, "PlcExpansions",
         QT_TRANSLATE_NOOP("PlcExpansions", "PLC and Expansions"), ":/projectexplorer/images/unconfigured.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             // Without a project the form would be the wizard's; another project's panel stays disabled.
             auto *form = new DeviceConfigForm(project ? project->core() : nullptr, parent);
             form->setEnabled(project != nullptr);
             return form;
         }},
        {"ProjectExplorer.StringTablePanel", "StringTablePanelFactory",
         QT_TRANSLATE_NOOP("StringTablePanelFactory", "String Table"), 83, "StringTablePanel",
         QT_TRANSLATE_NOOP("StringTablePanel", "String Table"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new StrTable(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.BlockPropertyTable", "ExportTagsPanelFactory",
         QT_TRANSLATE_NOOP("ExportTagsPanelFactory", "Block Properties"), 84, "ExportTagsPanel",
         QT_TRANSLATE_NOOP("ExportTagsPanel", "BlockPropertyTable"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new ExportTags(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.VariableAddressTable", "VarAddressTablePanelFactory",
         QT_TRANSLATE_NOOP("VarAddressTablePanelFactory", "Variable Addresses"), 85, "VarAddressTablePanel",
         QT_TRANSLATE_NOOP("VarAddressTablePanel", "VarAddressTablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new VarAddressTableForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.Iec61850Table", "Iec61850TablePanelFactory",
         QT_TRANSLATE_NOOP("Iec61850TablePanelFactory", "IEC61850"), 87, "Iec61850TablePanel",
         QT_TRANSLATE_NOOP("Iec61850TablePanel", "Iec61850TablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new Iec61850TableForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.Dnp3MasterTable", "Dnp3MasterTablePanelFactory",
         QT_TRANSLATE_NOOP("Dnp3MasterTablePanelFactory", "Dnp3 Master"), 88, "Dnp3MasterTablePanel",
         QT_TRANSLATE_NOOP("Dnp3MasterTablePanel", "Dnp3MasterTablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new Dnp3MasterTableForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.IEC103MasterTable", "IEC103MasterTablePanelFactory",
         QT_TRANSLATE_NOOP("IEC103MasterTablePanelFactory", "IEC103 Master"), 89, "IEC103MasterTablePanel",
         QT_TRANSLATE_NOOP("IEC103MasterTablePanel", "IEC103MasterTablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new IEC103MasterTableForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.MqttTable", "MqttTablePanelFactory",
         QT_TRANSLATE_NOOP("MqttTablePanelFactory", "MQTT  Table"), 90, "MqttTableWidget",
         QT_TRANSLATE_NOOP("MqttTablePanel", "MqttTablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new MqttTableForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.TimeSyncAddressTable", "TimeSyncTablePanelFactory",
         QT_TRANSLATE_NOOP("TimeSyncTablePanelFactory", "Time Sync Order"), 91, "TimeSyncTableWidget",
         QT_TRANSLATE_NOOP("TimeSyncTablePanel", "TimeSyncTablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new TimeSyncSourceTableForm(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.ModcTable", "ModcTablePanelFactory", QT_TRANSLATE_NOOP("ModcTablePanelFactory", "MOD-C"), 92,
         "ModcTableWidget", QT_TRANSLATE_NOOP("ModcTablePanel", "ModcTablePanel"),
         ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new ModcSettingsWidget(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.AinConfigPanel", "AinConfigPanelFactory",
         QT_TRANSLATE_NOOP("AinConfigPanelFactory", "Ain Config"), 93, "AinConfigWidget",
         QT_TRANSLATE_NOOP("AinConfigPanel", "Ain Config"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new AinConfig(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.RtdConfigPanel", "RtdConfigPanelFactory",
         QT_TRANSLATE_NOOP("RtdConfigPanelFactory", "Rtd Config"), 94, "RtdConfigWidget",
         QT_TRANSLATE_NOOP("RtdConfigPanel", "Rtd Config"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             return new RtdConfig(project ? project->core() : nullptr, parent);
         }},
        {"ProjectExplorer.RestTable", "RestTablePanelFactory",
         QT_TRANSLATE_NOOP("RestTablePanelFactory", "REST Table"), 95, "RestTableWidget",
         QT_TRANSLATE_NOOP("RestTablePanel", "RestTablePanel"), ":/qmakeprojectmanager/images/table.png",
         [](LumaflwProject *project, QWidget *parent) -> QWidget * {
             // The priorities 81 to 95 are all taken, one per row, so a new row either goes
             // outside that range or needs others renumbered to keep them distinct.
             return new RestTableForm(project ? project->core() : nullptr, parent);
         }},
    };
}

} // namespace Internal
} // namespace ProjectExplorer
