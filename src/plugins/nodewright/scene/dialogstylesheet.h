#pragma once

#include <QString>

// The style of the line-label, block-group and block-pack-connector dialogs.
inline constexpr char DialogStyleSheet[] =
    "QLineEdit {\npadding: 1px;\nborder-style: solid;\nborder: 2px solid gray;\nborder-radius: 8px;\n}\n\n"
    "QPushButton {\ncolor: #333;\nborder: 1px solid #555;\nborder-radius: 10px;\npadding:0px;\n"
    "background: qradialgradient(cx: 0.3, cy: -0.4,\nfx: 0.3, fy: -0.4,\nradius: 3.35, stop: 0 #fff, stop: 1 #888);\n"
    "min-width: 80px;\nmin-height: 25px;\n}\n\n QPushButton:hover {\n"
    "background: qradialgradient(cx: 0.3, cy: -0.4,\nfx: 0.3, fy: -0.4,\nradius: 1.35, stop: 0 #fff, stop: 1 #bbb);\n}\n\n"
    "QPushButton:pressed {\nbackground: qradialgradient(cx: 0.4, cy: -0.1,\nfx: 0.4, fy: -0.1,\nradius: 1.35, stop: 0 #fff, "
    "stop: 1 #ddd);\n}\n";

// The block-group dialog adds the push-button rules for tool buttons, without the
// minimum height.
inline constexpr char ToolButtonStyleRules[] =
    "\nQToolButton {\ncolor: #333;\nborder: 1px solid #555;\nborder-radius: 10px;\npadding:0px;\n"
    "background: qradialgradient(cx: 0.3, cy: -0.4,\nfx: 0.3, fy: -0.4,\nradius: 3.35, stop: 0 #fff, stop: 1 #888);\n"
    "min-width: 80px;\n}\n\n QToolButton:hover {\n"
    "background: qradialgradient(cx: 0.3, cy: -0.4,\nfx: 0.3, fy: -0.4,\nradius: 1.35, stop: 0 #fff, stop: 1 #bbb);\n}\n\n"
    "QToolButton:pressed {\nbackground: qradialgradient(cx: 0.4, cy: -0.1,\nfx: 0.4, fy: -0.1,\nradius: 1.35, stop: 0 #fff, "
    "stop: 1 #ddd);\n}\n";

// The block-pack connector dialog rounds its line edits less.
inline QString connectorDialogStyleSheet()
{
    QString sheet = QLatin1String(DialogStyleSheet);
    sheet.replace(sheet.indexOf(QLatin1String("border-radius: 8px;")), 19, QLatin1String("border-radius: 5px;"));
    return sheet;
}

// The rounded-control style of the editor's own forms (settings, options, send window):
// line edits, then push and tool buttons alike.
inline QString roundedControlStyleSheet()
{
    QString sheet = QLatin1String(DialogStyleSheet);
    sheet.remove(QLatin1String("min-height: 25px;\n"));
    return sheet + QLatin1String(ToolButtonStyleRules);
}
