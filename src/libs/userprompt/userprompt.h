#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QMessageBox;

// The one place where the system shows a message box or runs a dialog modally.
// In tests, recording mode keeps every box instead of showing it and answers
// with a scripted result, so headless runs never wait on a dialog.
class UserPrompt
{
public:
    struct Record
    {
        QString title;
        QString text;
        QString informativeText;
        QString dialogClass;   // the class name for dialogs, empty for boxes
    };

    // Shows the box modally (or records it) and returns the button pressed.
    static int exec(QMessageBox &box);
    // Shows the box without waiting (it deletes itself when closed), raised above the
    // other windows; while recording it is recorded and deleted at once.
    static void show(QMessageBox *box);
    // Runs the dialog modally (or records it) and returns its result code.
    static int exec(QDialog &dialog);

    static void startRecording();
    static void stopRecording();
    static bool isRecording();
    static QList<Record> recorded();
    static void clearRecorded();
    // The answer given to every box or dialog while recording (default: 0, or OK for boxes).
    static void setScriptedAnswer(int answer);
    // While recording, a dialog is handed to this function (which may fill it in)
    // and its return value becomes the dialog's result; boxes keep the scripted answer.
    static void setDialogHandler(std::function<int(QDialog &)> handler);
    // While recording, a box is handed to this function after it is recorded (it may
    // run the box) and its return value becomes the button pressed.
    static void setBoxHandler(std::function<int(QMessageBox &)> handler);
    // The handler set now (empty when none), to be set again after a step answered by another.
    static std::function<int(QMessageBox &)> boxHandler();

    // The file dialogs (no parent). While recording they are recorded under their
    // caption (dialogClass "QFileDialog") and answer the scripted path.
    static QString getSaveFileName(const QString &caption, const QString &directory, const QString &filter);
    static QString getOpenFileName(const QString &caption, const QString &directory, const QString &filter);
    static QString getExistingDirectory(const QString &caption, const QString &directory, int options);
    static void setScriptedPath(const QString &path);
    // The colour dialog (no parent, no title); while recording it answers the
    // scripted colour, invalid (cancelled) unless one is set.
    static QColor getColor(const QColor &initial);
    static void setScriptedColor(const QColor &color);

private:
    UserPrompt() = delete;
};
