#pragma once

#include "comm/commtypes.h"

#include <QDialog>
#include <QTimer>

class GifLabel;
class QLabel;
class QProgressBar;
class QPushButton;

// The popup in which the device controller tells what the link and the transfers do:
// a title band, a message beside an animation, an action button and a progress bar.
// It fades in when shown and out when its work is done; it is hidden, never deleted.
class StatusMesageDialog : public QDialog
{
    Q_OBJECT
public:
    enum Gif { Connecting = 0, Sending = 1, JobComplete = 2, Warning = 3, Info = 4 };
    enum Button { NoButton = 0, OkButton = 1, CancelButton = 2, CloseButton = 3 };
    static constexpr int FadeInMs = 1000;
    static constexpr int FadeOutMs = 500;

    explicit StatusMesageDialog(QWidget *parent = nullptr);
    ~StatusMesageDialog() override;

    // A null title keeps the one shown.
    void setMessage(const QString &message, const QString &title);
    // Seconds after which the next shown message closes itself.
    void setAutoCloseSeconds(int seconds) { m_autoCloseSeconds = seconds; }
    void showProgressBar(bool show);
    void showMessage(const QString &message, const QString &title, int gif, int button);
    static QString gifPath(int gif);

    QProgressBar *progressBar() const { return m_progress; }
    QTimer *autoCloseTimer() { return &m_autoCloseTimer; }

public slots:
    void closeAway();
    void onProgress(u8_t file, u32_t count, u32_t total);
    void onProgress(u32_t count, u32_t total);
    void on_pushButton_action_clicked();

signals:
    void buttonClicked();

private:
    QLabel *m_title;
    GifLabel *m_gif;
    QLabel *m_info;
    QProgressBar *m_progress;
    QPushButton *m_action;
    int m_autoCloseSeconds = -1;
    QTimer m_autoCloseTimer;
};
