/*
 * Fills and empties the shared print icons from one table that pairs each icon's address with its
 * image files. The icons start out null; initIcons loads them and releaseIcons makes them null
 * again, so code that copies an icon must run between the two calls.
 */
#include "shell/printicons.h"

#include <initializer_list>

namespace PrintIcons {

QIcon printer;
QIcon applicationPdf;
QIcon imageXEps;
QIcon diagram;
QIcon configure;
QIcon viewFitWidth;
QIcon viewFitWindow;
QIcon zoomIn;
QIcon zoomOut;
QIcon landscape;
QIcon portrait;
QIcon arrowLeftDouble;
QIcon arrowLeft;
QIcon arrowRight;
QIcon arrowRightDouble;
QIcon singlePage;
QIcon twoPages;
QIcon allPages;
QIcon documentPrintFrame;
QIcon documentPrint;

namespace {

struct IconFiles
{
    QIcon *icon;
    std::initializer_list<const char *> files;
};

// The file lists live as long as this table because it is aggregate-initialised; a constructor in
// IconFiles would leave them dangling. A new icon needs its definition above and a row here.
const IconFiles Icons[] = {
    {&printer, {":/ico/32x32/printer.png", ":/ico/128x128/printer.png"}},
    {&applicationPdf, {":/ico/32x32/application-pdf.png"}},
    {&imageXEps, {":/ico/32x32/image-x-eps.png"}},
    {&diagram, {":/ico/diagram.png"}},
    {&configure, {":/ico/16x16/configure.png", ":/ico/22x22/configure.png"}},
    {&viewFitWidth, {":/ico/22x22/view_fit_width.png"}},
    {&viewFitWindow, {":/ico/22x22/view_fit_window.png"}},
    {&zoomIn, {":/ico/16x16/zoom-in.png", ":/ico/22x22/zoom-in.png"}},
    {&zoomOut, {":/ico/16x16/zoom-out.png", ":/ico/22x22/zoom-out.png"}},
    {&landscape, {":/ico/22x22/landscape.png"}},
    {&portrait, {":/ico/22x22/portrait.png"}},
    {&arrowLeftDouble, {":/ico/16x16/arrow-left-double.png", ":/ico/22x22/arrow-left-double.png"}},
    {&arrowLeft, {":/ico/16x16/arrow-left.png", ":/ico/22x22/arrow-left.png"}},
    {&arrowRight, {":/ico/16x16/arrow-right.png", ":/ico/22x22/arrow-right.png"}},
    {&arrowRightDouble, {":/ico/16x16/arrow-right-double.png", ":/ico/22x22/arrow-right-double.png"}},
    {&singlePage, {":/ico/22x22/single_page.png"}},
    {&twoPages, {":/ico/22x22/two_pages.png"}},
    {&allPages, {":/ico/22x22/all_pages.png"}},
    {&documentPrintFrame, {":/ico/16x16/document-print-frame.png", ":/ico/22x22/document-print-frame.png"}},
    {&documentPrint, {":/ico/16x16/document-print.png", ":/ico/22x22/document-print.png"}},
};

} // namespace

void initIcons()
{
    // Each icon is emptied first, so a second call does not add the same files twice.
    for (const IconFiles &entry : Icons) {
        *entry.icon = QIcon();
        for (const char *file : entry.files)
            entry.icon->addFile(QString::fromLatin1(file), QSize(), QIcon::Normal, QIcon::Off);
    }
}

void releaseIcons()
{
    // Left filled, these globals would be destroyed only at static destruction, after the
    // application object.
    for (const IconFiles &entry : Icons)
        *entry.icon = QIcon();
}

} // namespace PrintIcons
