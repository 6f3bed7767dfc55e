/*
 * Reads the stored language, installs its translation and then shows the window. The translator
 * comes first because the window's constructor already calls tr(), and it outlives the window.
 */
#include "quillix/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString language = MainWindow::interfaceLanguage();
    QTranslator translator;
    if (language != QLatin1String("en")
        && translator.load(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QStringLiteral("/lang/terminal_")
                           + language + QStringLiteral(".qm")))
        app.installTranslator(&translator);
    MainWindow window;
    window.show();
    return app.exec();
}
