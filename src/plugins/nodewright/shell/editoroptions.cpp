/*
 * Offers an options page whose form edits a working copy of the program settings. dOptions fills
 * that copy and its widgets from ProgramSettings when it is built; the slots change the copy
 * alone, and saveSettings writes it back. EditorOptions creates the form when the host asks for
 * the widget, saves through it on apply and destroys it on finish, so edits that were not applied
 * are lost and the next form reads the settings again.
 */
#include "shell/editoroptions.h"

#include "ui_editoroptions.h"

#include "scene/dialogstylesheet.h"

#include "comm/serialcommunicator.h"
#include "model/programsettings.h"
#include "userprompt/userprompt.h"

#include <coreplugin/documentmanager.h>

#include <QDir>
#include <QFileDialog>

namespace {

// Shows a colour as the label's filled background.
void paintSwatch(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    // A label does not fill its own background by default, so without this flag the Window colour
    // would not show.
    label->setAutoFillBackground(true);
    label->setPalette(palette);
}

} // namespace

dOptions::dOptions()
    : ui(std::make_unique<Ui::EditorOptionsForm>())
    , values(std::make_unique<Values>())
{
    ui->setupUi(this);
    setStyleSheet(roundedControlStyleSheet());
    // Has to follow setupUi, whose widgets it fills, and precede fillPortsCombobox, which looks
    // for savedPortName in the list.
    loadSettings();
    portInfo = SerialCommunicator::instance()->enumerator();
    connect(portInfo, &MySerialPortInfo::hasChanged, this, &dOptions::fillPortsCombobox);
    fillPortsCombobox(portInfo->devicesAvailable());
    ui->logCheckBox->setText(tr("Enable Logging ( Writes log into ") + QDir::homePath()
                             + QStringLiteral("/%1log.txt )").arg(QStringLiteral("Halvorix")));
}

dOptions::~dOptions() = default;

void dOptions::loadSettings()
{
    const ProgramSettings *settings = ProgramSettings::instance();
    savedPortName = settings->getPortName();
    values->portName = savedPortName;
    values->bgColor = settings->getBgColor();
    paintSwatch(ui->colorLabel, values->bgColor);
    values->blockColor = settings->getItmColor();
    paintSwatch(ui->bcolorLabel, values->blockColor);
    values->workDir = settings->getWorkDir();
    ui->workDirPathText->setText(values->workDir);
    values->writeLog = settings->isWriteLogFile();
    // setChecked emits toggled but not clicked, so loading does not run on_logCheckBox_clicked.
    ui->logCheckBox->setChecked(values->writeLog);
}

void dOptions::saveSettings()
{
    ProgramSettings *settings = ProgramSettings::instance();
    settings->setWorkdir(values->workDir);
    settings->setPortName(values->portName);
    settings->setBgColor(values->bgColor);
    settings->setItemColor(values->blockColor);
    settings->setWriteLogFile(values->writeLog);
    Core::DocumentManager::setLastVisitedDirectory(values->workDir);
    Core::DocumentManager::setProjectsDirectory(values->workDir);
}

void dOptions::fillPortsCombobox(const QStringList &ports)
{
    QComboBox *combo = ui->portName;
    // Clearing and refilling move the current index. With the signals blocked, those steps do not
    // reach on_portName_currentIndexChanged, which is why the value is copied by hand at the end.
    const QSignalBlocker blocker(combo);
    combo->clear();
    // Inserting at 0 reverses the order: ports A, B are listed as B, A.
    for (const QString &port : ports)
        combo->insertItem(0, port);
    // Tested before the placeholder goes in; afterwards the count would be 1 and the box would be
    // enabled without a port.
    combo->setEnabled(combo->count() > 0);
    if (combo->count() == 0)
        combo->addItem(tr("No Device"));
    const int saved = ports.contains(savedPortName) ? combo->findText(savedPortName, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    // A saved port that is absent gives -1, which qMax turns into 0, the first entry.
    combo->setCurrentIndex(qMax(saved, 0));
    values->portName = combo->currentText();
}

void dOptions::on_portName_currentIndexChanged(const QString &text)
{
    values->portName = text;
}

void dOptions::on_changePath_clicked()
{
    const QString folder = UserPrompt::getExistingDirectory(
        tr("Select Folder"), values->workDir, int(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
    if (folder.isEmpty())
        return;
    values->workDir = folder;
    ui->workDirPathText->setText(folder);
}

void dOptions::on_selectBgColor_clicked()
{
    pickColour(ui->colorLabel, chosenBgColor, values->bgColor);
}

void dOptions::on_selectBlockColor_clicked()
{
    pickColour(ui->bcolorLabel, chosenBlockColor, values->blockColor);
}

void dOptions::pickColour(QLabel *swatch, QColor &chosen, QColor &value)
{
    const QColor color = UserPrompt::getColor(Qt::green);
    if (!color.isValid())
        return;
    chosen = color;
    swatch->setText(color.name());
    paintSwatch(swatch, color);
    value = color;
}

void dOptions::on_logCheckBox_clicked(bool checked)
{
    values->writeLog = checked;
}

EditorOptions::EditorOptions()
{
    setId(Core::Id("Nodewright settings"));
    setDisplayName(tr("Nodewright"));
    setCategory(Core::Id("Nodewright"));
    setDisplayCategory(tr("Nodewright"));
    setCategoryIcon(QStringLiteral(":/core/images/app-icon.png"));
}

EditorOptions *EditorOptions::instance()
{
    // The host releases the page with the plug-in's other objects.
    static QPointer<EditorOptions> page;
    // The QPointer turns null once the page is destroyed, so a later call builds a new page
    // instead of returning a dangling pointer.
    if (!page)
        page = new EditorOptions;
    return page;
}

QWidget *EditorOptions::widget()
{
    if (!m_widget)
        m_widget = new dOptions;
    return m_widget;
}

void EditorOptions::apply()
{
    if (m_widget)
        m_widget->saveSettings();
    emit settingsChanged();
}

void EditorOptions::finish()
{
    delete m_widget;
    m_widget = nullptr;
}
