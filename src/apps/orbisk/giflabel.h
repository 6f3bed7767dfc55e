#pragma once

#include <QLabel>
#include <QMovie>
#include <QPointer>



// A label that plays an animated picture.
class GifLabel : public QLabel
{
    Q_OBJECT
public:
    explicit GifLabel(QWidget *parent = nullptr);

    // Plays the animation at path (a file or resource), in place of the one before.
    void setGif(const QString &path);
    QMovie *gif() const { return m_movie; }

private:
    QPointer<QMovie> m_movie;
};
