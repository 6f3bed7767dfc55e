/*
 * Sends message boxes, dialogs and the file and colour choosers either to Qt or, while recording,
 * to a script. One PromptState serves the whole process: a recorded prompt first adds its record,
 * then takes its answer from a handler, a scripted value or a default. Prompts ignore the script
 * when recording is off. stopRecording clears the script but leaves the records, which can be read
 * until they are cleared or the next recording starts.
 */
#include "userprompt/userprompt.h"

#include <QApplication>
#include <QDialog>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
struct PromptState
{
    bool recording = false;
    // Tells a scripted 0 from no script at all: a box answers 0 in the first case and OK in the
    // second.
    bool answerSet = false;
    int answer = 0;
    std::function<int(QDialog &)> dialogHandler;
    std::function<int(QMessageBox &)> boxHandler;
    QString path;
    QColor color;
    QList<UserPrompt::Record> records;
};

PromptState &state()
{
    static PromptState s;
    return s;
}
}

int UserPrompt::exec(QMessageBox &box)
{
    PromptState &s = state();
    if (!s.recording)
        return box.exec();
    // Recorded before the handler runs, so the handler finds its own box last in the list, and
    // prompts it raises come after it.
    s.records.append({box.windowTitle(), box.text(), box.informativeText(), QString()});
    if (s.boxHandler)
        return s.boxHandler(box);
    return s.answerSet ? s.answer : int(QMessageBox::Ok);
}

void UserPrompt::show(QMessageBox *box)
{
    PromptState &s = state();
    if (s.recording) {
        s.records.append({box->windowTitle(), box->text(), box->informativeText(), QString()});
        // This function takes the box over in both modes, so it must come from new, and after a
        // recorded call the caller's pointer is no longer valid.
        delete box;
        return;
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A box left open belongs to the window it was shown over: it never keeps the
    // program running once that window is gone.
    if (!box->parentWidget())
        if (QWidget *over = QApplication::activeWindow())
            box->setParent(over->window(), box->windowFlags());
    box->setModal(false);
    // Has to come after setParent above, which hides a widget even if it was visible.
    box->show();
    box->raise();
}

int UserPrompt::exec(QDialog &dialog)
{
    PromptState &s = state();
    if (!s.recording)
        return dialog.exec();
    // The name comes from the meta object: a dialog class without Q_OBJECT is recorded under its
    // nearest base class that has it.
    s.records.append({dialog.windowTitle(), QString(), QString(),
                      QString::fromLatin1(dialog.metaObject()->className())});
    // The handler comes before the scripted answer; with neither, the dialog counts as rejected.
    const int result = s.dialogHandler ? s.dialogHandler(dialog)
                                       : s.answerSet ? s.answer : int(QDialog::Rejected);
    // The dialog may not have run at all, so its own result is set to agree with the value
    // returned to the caller.
    dialog.setResult(result);
    return result;
}

void UserPrompt::startRecording()
{
    PromptState &s = state();
    s.recording = true;
    // Only old records go; answers and handlers set before this call stay in force.
    s.records.clear();
}

void UserPrompt::stopRecording()
{
    PromptState &s = state();
    s.recording = false;
    s.answerSet = false;
    s.answer = 0;
    s.dialogHandler = nullptr;
    s.boxHandler = nullptr;
    s.path.clear();
    s.color = QColor();
}

bool UserPrompt::isRecording()
{
    return state().recording;
}

QList<UserPrompt::Record> UserPrompt::recorded()
{
    return state().records;
}

void UserPrompt::clearRecorded()
{
    state().records.clear();
}

void UserPrompt::setScriptedAnswer(int answer)
{
    PromptState &s = state();
    s.answerSet = true;
    s.answer = answer;
}

void UserPrompt::setDialogHandler(std::function<int(QDialog &)> handler)
{
    // An empty function takes the handler away, and the scripted answer counts again.
    state().dialogHandler = std::move(handler);
}

void UserPrompt::setBoxHandler(std::function<int(QMessageBox &)> handler)
{
    state().boxHandler = std::move(handler);
}

std::function<int(QMessageBox &)> UserPrompt::boxHandler()
{
    return state().boxHandler;
}

namespace {
// One scripted path answers all three file dialogs. Unless set it is empty, which is also what
// QFileDialog returns when the user cancels.
QString recordFileDialog(const QString &caption)
{
    PromptState &s = state();
    s.records.append({caption, QString(), QString(), QStringLiteral("QFileDialog")});
    return s.path;
}
} // namespace

QString UserPrompt::getSaveFileName(const QString &caption, const QString &directory, const QString &filter)
{
    if (state().recording)
        return recordFileDialog(caption);
    return QFileDialog::getSaveFileName(nullptr, caption, directory, filter);
}

QString UserPrompt::getOpenFileName(const QString &caption, const QString &directory, const QString &filter)
{
    if (state().recording)
        return recordFileDialog(caption);
    return QFileDialog::getOpenFileName(nullptr, caption, directory, filter);
}

QString UserPrompt::getExistingDirectory(const QString &caption, const QString &directory, int options)
{
    if (state().recording)
        return recordFileDialog(caption);
    // The options come as a plain int, which lets the header do without QFileDialog; they must be
    // QFileDialog::Option bits.
    return QFileDialog::getExistingDirectory(nullptr, caption, directory, QFileDialog::Options(options));
}

void UserPrompt::setScriptedPath(const QString &path)
{
    state().path = path;
}

QColor UserPrompt::getColor(const QColor &initial)
{
    PromptState &s = state();
    if (!s.recording)
        return QColorDialog::getColor(initial);
    // There is no title to record, so the class name alone marks the entry.
    s.records.append({QString(), QString(), QString(), QStringLiteral("QColorDialog")});
    return s.color;
}

void UserPrompt::setScriptedColor(const QColor &color)
{
    state().color = color;
}
