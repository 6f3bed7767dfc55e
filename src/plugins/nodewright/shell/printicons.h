#pragma once

#include <QIcon>

// The icons of the print dialogs, filled once by the plug-in from the embedded
// ":/ico/" images; each holds every size drawn for it.
namespace PrintIcons {

extern QIcon printer;
extern QIcon applicationPdf;
extern QIcon imageXEps;
extern QIcon diagram;
extern QIcon configure;
extern QIcon viewFitWidth;
extern QIcon viewFitWindow;
extern QIcon zoomIn;
extern QIcon zoomOut;
extern QIcon landscape;
extern QIcon portrait;
extern QIcon arrowLeftDouble;
extern QIcon arrowLeft;
extern QIcon arrowRight;
extern QIcon arrowRightDouble;
extern QIcon singlePage;
extern QIcon twoPages;
extern QIcon allPages;
extern QIcon documentPrintFrame;
extern QIcon documentPrint;

void initIcons();
// Empties the set again; the plug-in does it when it goes, before the GUI does.
void releaseIcons();

} // namespace PrintIcons
