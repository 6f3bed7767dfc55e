/*
 * Builds a modal popup without the system title bar and runs its appearances: showMessage fills
 * it, picks the animation and the button and fades it in, while closeAway fades it out and then
 * hides it. closeAway runs from the auto-close timer or from a progress report whose count equals
 * the total; the action button hides the window at once instead. The auto-close delay is used up
 * by one message, so it must be set again before each showMessage that should close itself.
 */
#include "statusmesagedialog.h"

#include "giflabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSpacerItem>

namespace {
const char BandGradient[] = "qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(4, 98, 138, 255), "
                            "stop:1 rgba(6, 113, 161, 255))";
}

StatusMesageDialog::StatusMesageDialog(QWidget *parent)
    : QDialog(parent)
{
    // Qt resources linked from a static library are not registered by themselves, hence the
    // explicit call before any resource path is used.
    Q_INIT_RESOURCE(orbisk);
    setObjectName(QStringLiteral("StatusMesageDialog"));
    setWindowTitle(tr("Dialog"));
    setFixedSize(630, 250);
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 7);

    m_title = new QLabel(tr("Title"), this);
    m_title->setObjectName(QStringLiteral("label_title"));
    m_title->setFixedHeight(40);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("font: bold 15pt \"MS Shell Dlg 2\"; color: white; background: %1;")
                               .arg(QLatin1String(BandGradient)));
    grid->addWidget(m_title, 0, 0);

    auto *middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("widget"));
    middle->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the white background does not cascade to the labels
    // inside it.
    middle->setStyleSheet(QStringLiteral("QWidget#widget { background: white; }"));
    auto *middleGrid = new QGridLayout(middle);
    middleGrid->setContentsMargins(middleGrid->contentsMargins().left(), 20, middleGrid->contentsMargins().right(), 20);
    m_gif = new GifLabel(middle);
    m_gif->setObjectName(QStringLiteral("label_gif"));
    m_info = new QLabel(tr("Connecting..."), middle);
    m_info->setObjectName(QStringLiteral("label_info"));
    m_info->setWordWrap(true);
    m_info->setStyleSheet(QStringLiteral(
        "font: bold 12pt; background: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(227, 242, 253, "
        "100), stop:1 rgba(204, 232, 253, 100)); border: 1px solid rgba(35, 115, 152, 50); border-radius: 4px; "
        "padding: 2px;"));
    middleGrid->addWidget(m_gif, 0, 0);
    middleGrid->addWidget(m_info, 0, 1);
    grid->addWidget(middle, 1, 0);

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget_buttonbox"));
    auto *buttonGrid = new QGridLayout(buttons);
    buttonGrid->setContentsMargins(10, 7, 0, 0);
    m_progress = new QProgressBar(buttons);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_action = new QPushButton(tr("Ok"), buttons);
    m_action->setObjectName(QStringLiteral("pushButton_action"));
    m_action->setStyleSheet(QStringLiteral("font: bold 10pt; color: white; background: %1;").arg(QLatin1String(BandGradient)));
    buttonGrid->addWidget(m_progress, 0, 0, 1, 3);
    buttonGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    buttonGrid->addWidget(m_action, 1, 1);
    buttonGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addWidget(buttons, 2, 0);

    setModal(true);
    setWindowFlags(Qt::CustomizeWindowHint);
    m_progress->setValue(0);
    m_progress->hide();
    // A QTimer repeats by default; single shot makes one timeout start one fade-out.
    m_autoCloseTimer.setSingleShot(true);
    connect(&m_autoCloseTimer, &QTimer::timeout, this, &StatusMesageDialog::closeAway);
    // Connects the button's clicked signal to on_pushButton_action_clicked by object name, so it
    // must follow the creation and naming of the children. Renaming "pushButton_action" would
    // silently break the link.
    QMetaObject::connectSlotsByName(this);
}

StatusMesageDialog::~StatusMesageDialog() = default;

QString StatusMesageDialog::gifPath(int gif)
{
    // The order must match the Gif enum, which indexes this table; an index outside 0 to 4 gives a
    // null string.
    static const char *const paths[] = {":/images/connecting.gif", ":/images/send-anim.gif",
                                        ":/images/jobcomplete.gif", ":/images/warning.gif", ":/images/info.gif"};
    return gif >= 0 && gif < 5 ? QLatin1String(paths[gif]) : QString();
}

void StatusMesageDialog::setMessage(const QString &message, const QString &title)
{
    m_info->setText(message);
    // Null and empty differ here: an empty title that is not null blanks the band.
    if (!title.isNull())
        m_title->setText(title);
}

void StatusMesageDialog::showProgressBar(bool show)
{
    m_progress->setValue(0);
    m_progress->setVisible(show);
}

void StatusMesageDialog::showMessage(const QString &message, const QString &title, int gif, int button)
{
    m_progress->setValue(0);
    m_info->setText(message);
    m_title->setText(title);
    // A value outside the enum keeps the animation of the previous message.
    if (gif >= Connecting && gif <= Info)
        m_gif->setGif(gifPath(gif));
    static const char *const buttonTexts[] = {nullptr, "Ok", "Cancel", "Close"};
    // Handled first because entry 0 of the text table is a null pointer. A value outside the enum
    // leaves the button's text and visibility as they were.
    if (button == NoButton) {
        m_action->hide();
    } else if (button > NoButton && button <= CloseButton) {
        m_action->setText(tr(buttonTexts[button]));
        m_action->show();
    }
    // With 3 seconds set, the timer fires after 3000 ms, counted from this call and so including
    // the fade-in. The reset to -1 below keeps the next message open unless a new delay is set.
    if (m_autoCloseSeconds > 0)
        m_autoCloseTimer.start(m_autoCloseSeconds * 1000);
    m_autoCloseSeconds = -1;
    setWindowOpacity(0.0);
    auto *fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
    fadeIn->setDuration(FadeInMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    // OutBack runs past its end value before settling; Qt limits window opacity to 1.0, so the
    // overshoot does not show.
    fadeIn->setEasingCurve(QEasingCurve::OutBack);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    show();
}

void StatusMesageDialog::closeAway()
{
    auto *fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
    fadeOut->setDuration(FadeOutMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    // Hiding waits for the end of the fade. The opacity then stays at 0.0 until showMessage
    // animates it up again.
    connect(fadeOut, &QPropertyAnimation::finished, this, &QWidget::hide);
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void StatusMesageDialog::onProgress(u8_t, u32_t count, u32_t total)
{
    onProgress(count, total);
}

void StatusMesageDialog::onProgress(u32_t count, u32_t total)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: with the
    // default maximum of 100, a count of 150 out of 200 would be dropped.
    m_progress->setMaximum(int(total));
    m_progress->setValue(int(count));
    if (count == total)
        closeAway();
}

void StatusMesageDialog::on_pushButton_action_clicked()
{
    // Emitted before hiding, so directly connected slots run while the dialog is still visible.
    emit buttonClicked();
    hide();
}
