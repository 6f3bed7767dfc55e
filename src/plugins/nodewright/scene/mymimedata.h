#pragma once

#include <QMimeData>
#include <QPointer>

class PortWidget;

// The drag of a link: the port it started from.
class MyMimeData : public QMimeData
{
    Q_OBJECT
public:
    void setSourcePort(PortWidget *port) { m_sourcePort = port; }
    PortWidget *sourcePort() const { return m_sourcePort; }

private:
    PortWidget *m_sourcePort = nullptr;
};
