#pragma once

#include <QStringList>
#include <QWidget>

namespace Ui {
class WidgetTcpScoket;
}

// The TCP socket block's field: client (server address and port) or server (listen
// port and an IP filter taken from the project's string table).
class WidgetTcpScoket : public QWidget
{
    Q_OBJECT
public:
    // What the widget edits of the block: the block is a server exactly when
    // listenPort is not 0; serverIp is the server's address (client) or the filter's
    // string-table entry, 0xFFFFFFFF for none (server).
    struct Fields
    {
        quint16 listenPort = 0;
        quint16 serverPort = 0;
        quint32 serverIp = 0;
    };
    static constexpr quint32 NoFilter = 0xFFFFFFFFu;
    static constexpr int SocketTypeMinimumHeight = 50;

    explicit WidgetTcpScoket(const QString &title, QWidget *parent = nullptr);
    ~WidgetTcpScoket() override;

    Ui::WidgetTcpScoket *form() const { return m_form; }

    // The filter list: every string-table entry as "<number>. <text>".
    void setFilterEntries(const QStringList &texts);
    void fill(const Fields &fields);
    // The fields as accepted; serverPort keeps the given value in server mode.
    Fields read(const Fields &stored) const;

    // An IPv4 address as a number, first octet most significant, and back.
    static QString addressText(quint32 address);
    static quint32 addressValue(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_serverButton_clicked(bool checked);
    void on_clientButton_clicked(bool checked);

private:
    void keepSocketTypeReadable();

    Ui::WidgetTcpScoket *m_form;
};
