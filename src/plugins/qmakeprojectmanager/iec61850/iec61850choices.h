#pragma once

#include <QStringList>

class QComboBox;
class QLineEdit;

// The fixed choices of the IEC 61850 row dialogs; a row stores the index.
namespace Iec61850Choices {

// The MMS data types, in the client library's order.
QStringList objectTypes();
// Read and write with each functional constraint, then the control models.
QStringList functions();
// Fills a combo box with the list, first entry current.
void fill(QComboBox *combo, const QStringList &texts);
// The colour after "Add and Continue", until the text changes again.
void markAdded(QLineEdit *field);

} // namespace Iec61850Choices
