#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include <memory>

class InterCommunicator;

namespace Ui {
class BsendWin;
}

// Sends a compiled device image chosen on disk to the connected device.
class BsendWin : public QDialog
{
    Q_OBJECT
public:
    explicit BsendWin(QWidget *parent = nullptr);
    ~BsendWin() override;

    void setCommunicator(InterCommunicator *communicator);
    QString filePath() const { return m_filePath; }
    // Whether the bytes start and end a device image as the compiler writes it.
    static bool isDeviceImage(const QByteArray &bytes);

public slots:
    void jobFinished();
    void advanceBar(int percentage);

private slots:
    void on_openFile_clicked();
    void on_sendtoDev_clicked();
    void on_closeSendWin_clicked();

private:
    void setButtonsEnabled(bool enabled);

    std::unique_ptr<Ui::BsendWin> m_ui;
    QString m_filePath;
    QPointer<InterCommunicator> m_communicator;
};
