/*
 * Swaps the label's running animation, deleting the old movie only after the new one has replaced
 * it.
 */
#include "giflabel.h"

#include <QMovie>

GifLabel::GifLabel(QWidget *parent)
    : QLabel(parent)
{
}

void GifLabel::setGif(const QString &path)
{
    QMovie *previous = m_movie;
    m_movie = new QMovie(path, QByteArray(), this);
    setMovie(m_movie);
    m_movie->start();
    delete previous;
}
