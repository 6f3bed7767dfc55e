#include "blockdialogs/widgettcpscoket.h"
#include "ui_widgettcpscoket.h"

#include <QGroupBox>
#include "blockdialogs/fieldcheck.h"
#include "records/ipv4address.h"

WidgetTcpScoket::WidgetTcpScoket(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::WidgetTcpScoket)
{
    m_form->setupUi(this);
    m_form->tcpsocket_gbox->setTitle(title);
    // Every key stays in the field: an address cut short or mistyped is refused, with
    // the rule of every address field named, when the dialog's OK is clicked.
    m_form->serverip_area->setValidator(new FieldCheck::Ipv4Validator(m_form->serverip_area));
    // A server listening on port 0 would be stored as a client: a server needs a port.
    m_form->listenport_area->setMinimum(1);
    keepSocketTypeReadable();
}

void WidgetTcpScoket::showEvent(QShowEvent *event)
{
    keepSocketTypeReadable(); // the dialog's style sheet is in force by now
    QWidget::showEvent(event);
}

void WidgetTcpScoket::keepSocketTypeReadable()
{
    // The mode group's own minimum of 50 pixels must not squeeze its buttons when
    // a tall dialog is shortened to fit the screen.
    QGroupBox *mode = m_form->groupBox_5;
    mode->setMinimumHeight(qMax(SocketTypeMinimumHeight, mode->minimumSizeHint().height()));
}

WidgetTcpScoket::~WidgetTcpScoket()
{
    delete m_form;
}

void WidgetTcpScoket::on_clientButton_clicked(bool checked)
{
    m_form->client_gbox->setEnabled(checked);
    m_form->server_gbox->setEnabled(!checked);
}

void WidgetTcpScoket::on_serverButton_clicked(bool checked)
{
    m_form->server_gbox->setEnabled(checked);
    m_form->client_gbox->setEnabled(!checked);
}

void WidgetTcpScoket::setFilterEntries(const QStringList &texts)
{
    m_form->comboBox_ipfilter_area->clear();
    for (int i = 0; i < texts.size(); ++i)
        m_form->comboBox_ipfilter_area->addItem(QStringLiteral("%1. %2").arg(i).arg(texts.at(i)));
}

void WidgetTcpScoket::fill(const Fields &fields)
{
    m_form->comboBox_ipfilter_area->setCurrentIndex(int(qint32(fields.serverIp)));
    const bool server = fields.listenPort != 0;
    if (server) {
        m_form->serverButton->setChecked(true);
        m_form->listenport_area->setValue(fields.listenPort);
    } else {
        m_form->serverport_area->setValue(fields.serverPort);
        m_form->serverip_area->setText(addressText(fields.serverIp));
    }
    m_form->server_gbox->setEnabled(server);
    m_form->client_gbox->setEnabled(!server);
}

WidgetTcpScoket::Fields WidgetTcpScoket::read(const Fields &stored) const
{
    Fields fields = stored;
    if (m_form->serverButton->isChecked()) {
        fields.listenPort = quint16(m_form->listenport_area->value());
        static const QRegExp anAddress(QStringLiteral("\\b\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\b"));
        const bool hasAddress = anAddress.indexIn(m_form->comboBox_ipfilter_area->currentText()) >= 0;
        fields.serverIp = hasAddress ? quint32(m_form->comboBox_ipfilter_area->currentIndex()) : NoFilter;
    } else {
        fields.listenPort = 0;
        fields.serverPort = quint16(m_form->serverport_area->value());
        fields.serverIp = addressValue(m_form->serverip_area->text());
    }
    return fields;
}

QString WidgetTcpScoket::addressText(quint32 address)
{
    return Ipv4Address::text(address);
}

quint32 WidgetTcpScoket::addressValue(const QString &text)
{
    quint32 address = 0;
    Ipv4Address::fieldValue(text, &address);
    return address;
}
