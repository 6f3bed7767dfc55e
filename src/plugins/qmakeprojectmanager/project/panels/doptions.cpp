/*
 * Lets the user choose the diagram's colours and block texts, keeping the widgets, a preview and
 * the project in step. loadOptions copies the project tree into the members and the widgets, while
 * a user's choice goes the other way, first into the member and the preview and then to the
 * project. When the project refuses the write, the panel loads its values again, so the refused
 * choice disappears. The project is held by a guarded pointer that turns null if the project is
 * destroyed first, so the handlers check it before use.
 */
#include "project/panels/doptions.h"
#include "ui_doptions.h"

#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"
#include "project/panels/displaypreview.h"
#include "userprompt/userprompt.h"

namespace ProjectExplorer {
namespace Internal {

namespace {
const QColor DefaultBackground(QStringLiteral("#bebebe"));
const QColor DefaultBlock(0xFF9933);
} // namespace

dOptions::dOptions(LumaflwProjectCore *project, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::dOptions)
    , m_project(project)
{
    // setupUi also connects the on_..._clicked slots by object name, so renaming a widget or a
    // slot breaks the link without a compile error.
    m_form->setupUi(this);
    loadOptions();
    // Needs the members loadOptions has just filled. loadOptions itself must not touch m_preview,
    // which is still null during that first call.
    m_preview = new DisplayPreview(m_bgColor, m_gateColor, m_showBlockNo, m_showRegAdr, m_showBlockName, m_showBlockIO,
                                   this);
    m_form->prevLayout->addWidget(m_preview);
    // Keys read again from the project file (the file saved from its editor), and keys
    // edited elsewhere, show here.
    if (project) {
        connect(project, &LumaflwProjectCore::projectKeysRead, this, &dOptions::showProjectsOptions);
        connect(project, &LumaflwProjectCore::keyEdited, this, &dOptions::showProjectsOptions);
    }
    // Without a project there is nothing to edit.
    if (!project)
        for (QWidget *group : {m_form->groupBox, m_form->groupBox_2, m_form->groupBox_3})
            group->setEnabled(false);
}

dOptions::~dOptions()
{
    delete m_form;
}

void dOptions::showColor(QLabel *label, const QColor &color)
{
    label->setText(color.name());
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    label->setPalette(palette);
    // A label paints its Window colour only with auto fill on.
    label->setAutoFillBackground(true);
}

void dOptions::loadOptions()
{
    ProjectDataTree *tree = m_project ? m_project->projectTree() : nullptr;
    const QColor background(tree ? tree->bgColor : QString());
    const QColor block(tree ? tree->gateColor : QString());
    // An empty or unreadable colour string gives an invalid QColor, so a missing project or colour
    // falls back to the default.
    m_bgColor = background.isValid() ? background : DefaultBackground;
    m_gateColor = block.isValid() ? block : DefaultBlock;
    showColor(m_form->colorLabel, m_bgColor);
    showColor(m_form->bcolorLabel, m_gateColor);
    // Without a tree the flags keep their last values.
    if (tree) {
        m_showBlockNo = tree->showBlockNo;
        m_showRegAdr = tree->showMbusRegAdr;
        m_showBlockName = tree->showBlockName;
        m_showBlockIO = tree->showBlockIO;
    }
    // setChecked does not emit clicked, so filling the boxes writes nothing back to the project.
    m_form->checkBox_bname->setChecked(m_showBlockName);
    m_form->checkBox_bnumber->setChecked(m_showBlockNo);
    m_form->checkBox_regadr->setChecked(m_showRegAdr);
}

void dOptions::updatePreview()
{
    m_preview->setOptions(m_bgColor, m_gateColor, m_showBlockNo, m_showRegAdr, m_showBlockName, m_showBlockIO);
}

void dOptions::applyBackground(const QColor &chosen)
{
    applyColour(chosen, &m_bgColor, m_form->colorLabel, &LumaflwProjectCore::setBackgroundColour);
}

void dOptions::applyBlock(const QColor &chosen)
{
    applyColour(chosen, &m_gateColor, m_form->bcolorLabel, &LumaflwProjectCore::setBlockColour);
}

void dOptions::applyColour(const QColor &chosen, QColor *colour, QLabel *label,
                           bool (LumaflwProjectCore::*write)(const QString &))
{
    // An invalid colour leaves the current one in place, and that one is then written again.
    if (chosen.isValid()) {
        *colour = chosen;
        showColor(label, chosen);
    }
    updatePreview();
    // name() gives the #rrggbb form, such as #ff9933 for the default block colour.
    if (m_project && !(m_project->*write)(colour->name()))
        showProjectsOptions();
}

void dOptions::showProjectsOptions()
{
    loadOptions();
    updatePreview();
}

void dOptions::on_selectBgColor_clicked()
{
    applyBackground(UserPrompt::getColor(Qt::green));
}

void dOptions::on_selectBlockColor_clicked()
{
    applyBlock(UserPrompt::getColor(Qt::green));
}

void dOptions::on_resetBg_clicked()
{
    applyBackground(DefaultBackground);
}

void dOptions::on_resetItem_clicked()
{
    applyBlock(DefaultBlock);
}

void dOptions::dataViewChanged(bool *shown, bool checked, LumaflwProjectCore::ProjectKey key)
{
    *shown = checked;
    updatePreview();
    // A choice the project file did not take shows what it holds.
    if (m_project && !m_project->setDataView(key, checked))
        showProjectsOptions();
}

void dOptions::on_checkBox_bnumber_clicked(bool checked)
{
    dataViewChanged(&m_showBlockNo, checked, LumaflwProjectCore::ProjectKey::ShowBlockNo);
}

void dOptions::on_checkBox_regadr_clicked(bool checked)
{
    dataViewChanged(&m_showRegAdr, checked, LumaflwProjectCore::ProjectKey::ShowMbusRegAdr);
}

void dOptions::on_checkBox_bname_clicked(bool checked)
{
    dataViewChanged(&m_showBlockName, checked, LumaflwProjectCore::ProjectKey::ShowBlockName);
}

} // namespace Internal
} // namespace ProjectExplorer
