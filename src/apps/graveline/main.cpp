/*
 * Runs the conversion wizard window and exits with the code its finished signal carries.
 */
#include "graveline/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window(app.arguments());
    QObject::connect(&window, &MainWindow::finished, &app, &QApplication::exit);
    window.show();
    return app.exec();
}
