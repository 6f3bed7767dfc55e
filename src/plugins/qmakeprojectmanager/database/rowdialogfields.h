#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// What the protocol row dialogs share.
namespace RowDialogFields {

// The key field's colour and the two adding buttons follow whether it holds text.
void followKeyField(QLineEdit *field, QPushButton *ok, QPushButton *addAndContinue);

// Edit mode: no "Add and Continue", the confirming button reads "Update".
void setEditMode(QPushButton *ok, QPushButton *addAndContinue);

// A connection's interface: TCP and UDP show an address and a port number, the
// serial port a baud rate and a device port (and its parity, where there is one).
struct InterfaceFields
{
    QComboBox *interfaceType = nullptr;
    QLabel *addressLabel = nullptr;
    QLineEdit *address = nullptr;
    QComboBox *baudRate = nullptr;
    QLabel *portLabel = nullptr;
    QSpinBox *port = nullptr;
    QComboBox *devicePort = nullptr;
    QWidget *serialOnly = nullptr;   // parity, when the dialog has one
    QWidget *networkOnly = nullptr;  // media type, when hidden on serial

    static constexpr int Serial = 1;

    void fill();
    // Shows the fields of interface index 0, 1 or 2; other indexes change nothing.
    void apply(int index);
    // The serial port stores its baud-rate index as the address text.
    QString addressText() const;
    // Whether a network address is given whole and every field of the dialog
    // holds what its row keeps; otherwise the refusal box says why.
    bool addressAccepted(QWidget *dialog) const;
    int portNumber() const;
    void show(int interfaceIndex, const QString &addressText, int portNumber);
};

} // namespace RowDialogFields
