/*
 * Shows warning boxes for numbered errors, with titles and messages taken from one fixed table. A
 * code is checked against the table's range, turned into an index and its English text translated
 * at that moment, so a box uses the translators installed when it opens. errorMessage() builds the
 * informative text from the code's message and an optional detail, then hands it to
 * errorMessageSaying(), which fills the box and runs it. Callers who want their own wording call
 * errorMessageSaying() directly and still get the code's title and number.
 */
#include "model/outputmessage.h"

#include "userprompt/userprompt.h"

#include <QCoreApplication>
#include <QMessageBox>

// Null until the first instance() call creates the object.
OutputMessage *OutputMessage::m_instance = nullptr;

namespace {
// Both strings are untranslated source text. QT_TRANSLATE_NOOP only marks them for the translation
// tools, so the context given there has to match the one passed to translate() below, or the
// lookup falls back to English.
struct ErrorEntry
{
    const char *title;
    const char *message;
};

// Indexed by code - 1.
const ErrorEntry errorTable[] = {
    {QT_TRANSLATE_NOOP("OutputMessage", "Wrong Connection"),
     QT_TRANSLATE_NOOP("OutputMessage", "You cannot connect more than one output to the same input")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Feedback Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "Feedback is not supported")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Diagram is Empty"),
     QT_TRANSLATE_NOOP("OutputMessage", "No gates are added into the diagram")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Wrong Input"),
     QT_TRANSLATE_NOOP("OutputMessage", "You cannot add more gates in this type:\n")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Gate Parse Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "Error while creating binary")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Serial Port Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "Please go to Tools > Options > Nodewright and check serial port settings")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Gate type or count mismatch"),
     QT_TRANSLATE_NOOP("OutputMessage", "The type or count of the gates added into the diagram does not match current device configuration. Check your device configuration.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Connection Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "You cannot make connections through input to input or output to output.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Line Label Insert Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "This linelabel has been added before. Use a different linelabel name.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Line Label Insert Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "The linelabel name cannot be left blank")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Simulation is running"),
     QT_TRANSLATE_NOOP("OutputMessage", "You cannot add new gates while simulation is running")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Wrong Input"),
     QT_TRANSLATE_NOOP("OutputMessage", "You can add just 1 subroutine I/O.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "BlockPack Inserting Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "BlockPack cannot be added. Please check the skvo file.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Save Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "The file cannot be saved. Subroutine file cannot contain physical I/O or other subroutine blocks.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Serial Port Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "Serial port is busy. Please check Terminal Port or other software that may be using the port")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Defice Definition Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "Device is not defined. The file cannot be opened.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Line Insert Error"),
     QT_TRANSLATE_NOOP("OutputMessage", "Cannot insert line.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Device Incompatible"),
     QT_TRANSLATE_NOOP("OutputMessage", "The gate structure of the project is not compatible with configured devices. You cannot load the project with this configuration. Go to Projects->Device Configuration and choose the correct device types or remove incompatible gates from the project.")},
    {QT_TRANSLATE_NOOP("OutputMessage", "Cannot Build the Project"),
     QT_TRANSLATE_NOOP("OutputMessage", "An error occures while building the project")},
};
// Follows the table, now 19 rows, so a row appended at the end becomes code 20 without further
// change. A row inserted earlier shifts the number of each row after it, and callers pass these
// numbers.
constexpr int errorCount = int(sizeof(errorTable) / sizeof(errorTable[0]));
}

OutputMessage::OutputMessage() = default;

OutputMessage *OutputMessage::instance()
{
    // Created on first use; later calls return the same pointer.
    if (!m_instance)
        m_instance = new OutputMessage;
    return m_instance;
}

QString OutputMessage::errorTitle(int code)
{
    // Codes start at 1: code 14 reads errorTable[13], "Save Error", while 0 and 20 give a null
    // string instead of reading outside the table.
    if (code < 1 || code > errorCount)
        return QString();
    return QCoreApplication::translate("OutputMessage", errorTable[code - 1].title);
}

QString OutputMessage::errorText(int code)
{
    // Same range as errorTitle(), so a code has either both texts or neither.
    if (code < 1 || code > errorCount)
        return QString();
    return QCoreApplication::translate("OutputMessage", errorTable[code - 1].message);
}

void OutputMessage::errorMessage(int code, const QString &detail)
{
    // The detail is joined without a separator. The message of code 4 ends in a line feed, so its
    // detail starts on a line of its own; for a code outside the table the detail stands alone.
    errorMessageSaying(code, detail.isEmpty() ? errorText(code) : errorText(code) + detail);
}

void OutputMessage::errorMessageSaying(int code, const QString &what)
{
    instance();
    QMessageBox box;
    box.setModal(true);
    // Code 14 reads "Save Error. Error Code: 14". A code outside the table has an empty title, but
    // its number is still shown.
    box.setText(errorTitle(code) + QCoreApplication::translate("OutputMessage", ". Error Code: ")
                + QString::number(code));
    // Replaces only the explanatory part; the headline above still depends on the code.
    box.setInformativeText(what);
    box.setStandardButtons(QMessageBox::Ok);
    box.setIcon(QMessageBox::Warning);
    UserPrompt::exec(box);
}
