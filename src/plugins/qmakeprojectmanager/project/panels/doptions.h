#pragma once

#include "project/core/lumaflwprojectcore.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace Ui {
class dOptions;
}

namespace ProjectExplorer {
namespace Internal {

class DisplayPreview;

// The "Display Options" panel: how the diagram editor draws blocks in this project.
// Every change goes into the project's tree and its project file at once; one the
// file does not take shows what the project holds again.
class dOptions : public QWidget
{
    Q_OBJECT
public:
    explicit dOptions(LumaflwProjectCore *project, QWidget *parent = nullptr);
    ~dOptions() override;

    void loadOptions();
    DisplayPreview *preview() const { return m_preview; }

public slots:
    void on_selectBgColor_clicked();
    void on_selectBlockColor_clicked();
    void on_resetBg_clicked();
    void on_resetItem_clicked();
    void on_checkBox_bnumber_clicked(bool checked);
    void on_checkBox_regadr_clicked(bool checked);
    void on_checkBox_bname_clicked(bool checked);

private:
    void applyBackground(const QColor &chosen);
    void applyBlock(const QColor &chosen);
    void applyColour(const QColor &chosen, QColor *colour, QLabel *label,
                     bool (LumaflwProjectCore::*write)(const QString &));
    void dataViewChanged(bool *shown, bool checked, LumaflwProjectCore::ProjectKey key);
    // The options as the project holds them.
    void showProjectsOptions();
    void updatePreview();
    static void showColor(QLabel *label, const QColor &color);

    Ui::dOptions *m_form;
    QColor m_bgColor;
    QColor m_gateColor;
    bool m_showBlockNo = false;
    bool m_showRegAdr = false;
    bool m_showBlockName = false;
    bool m_showBlockIO = false;
    DisplayPreview *m_preview = nullptr;
    QPointer<LumaflwProjectCore> m_project;
};

} // namespace Internal
} // namespace ProjectExplorer
