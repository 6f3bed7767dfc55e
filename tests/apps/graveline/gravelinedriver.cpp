// Graveline as a user runs it, for tests in other programs: the window started with
// "-kvopro" and the source project file, the target folder typed in, Next, Next and
// Start Conversion clicked, Exit. Prints the result page's text; exit code 0 when all
// diagrams were converted.
//
//   graveline_driver <source project file> <target folder>

#include "graveline/mainwindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>
#include <QtTest>

namespace {
template<typename T>
T *child(MainWindow &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

bool click(MainWindow &window, const char *name)
{
    auto *button = child<QPushButton>(window, name);
    if (!button || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        out << "usage: graveline_driver <source project file> <target folder>\n";
        return 2;
    }
    MainWindow window({QStringLiteral("Graveline"), QStringLiteral("-kvopro"), arguments.at(1)});
    int exitCode = -1;
    QObject::connect(&window, &MainWindow::finished, [&](int code) { exitCode = code; });
    window.show();
    if (!click(window, "pushButton_next1")) {
        out << "the source project file is not taken\n";
        return 1;
    }
    child<QLineEdit>(window, "lineEdit_folderPath")->setText(arguments.at(2));
    if (!click(window, "pushButton_next2") || !click(window, "pushButton_start")) {
        out << "the target folder is not taken\n";
        return 1;
    }
    const QString result = child<QLabel>(window, "label_result")->text();
    out << result << '\n';
    click(window, "pushButton_exit");
    if (exitCode != 0)
        return 1;
    return result == QLatin1String("All files converted succesfully...") ? 0 : 1;
}
