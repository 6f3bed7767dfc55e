/*
 * Builds a warning box over the dialog, lists the reasons one to a line, and runs it through
 * UserPrompt, so that it is recorded instead of shown while recording.
 */
#include "userprompt/valuerefusal.h"

#include "userprompt/userprompt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

void showValueRefusal(QWidget *dialog, const QStringList &reasons)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("FieldCheck", "Values Not Accepted"),
                    QCoreApplication::translate("FieldCheck", "The fields marked in red hold values that cannot be "
                                                              "stored; nothing was changed."),
                    QMessageBox::Ok, dialog);
    box.setInformativeText(reasons.join(QLatin1Char('\n')));
    // The result is not used, as OK is the only button.
    UserPrompt::exec(box);
}
