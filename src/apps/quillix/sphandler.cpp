/*
 * Carries text between the serial port and the console. Received bytes are decoded as UTF-8,
 * passed through the masker and emitted as portMessage; commands are echoed masked and then
 * written to the port. Decoder and masker keep state between reads, so both are renewed for each
 * link.
 */
#include "quillix/sphandler.h"

#include "quillix/secretcommand.h"

#include <QTextCodec>
#include <QTextDecoder>

SpHandler *SpHandler::instance()
{
    // Held by pointer and not deleted, so it is still there when the window's destructor closes
    // the port.
    static SpHandler *handler = new SpHandler;
    return handler;
}

SpHandler::SpHandler()
    : port(new QextSerialPort(this))
    , pollTimer(new QTimer(this))
    , decoder(QTextCodec::codecForName("UTF-8")->makeDecoder())
{
    connect(port, &QIODevice::readyRead, this, &SpHandler::readMessage);
    pollTimer->setInterval(100);
    connect(pollTimer, &QTimer::timeout, this, &SpHandler::checkPort);
}

SpHandler::~SpHandler() = default;

bool SpHandler::openPort(const QString &name, BaudRateType baudRate, DataBitsType dataBits, ParityType parity,
                         StopBitsType stopBits, FlowType flowControl)
{
    // The name is used as given: the "\\.\" prefix for long names is a Windows device path.
    if (port->isOpen())
        port->close();
    port->setPortName(name);
    port->setBaudRate(baudRate);
    port->setDataBits(dataBits);
    port->setParity(parity);
    port->setStopBits(stopBits);
    port->setFlowControl(flowControl);
    port->setTimeout(0, 10);
    // Emits the rest of the old stream before masker.reset() would drop it.
    showHeld();
    const bool opened = port->open(QIODevice::ReadWrite);
    // A fresh decoder forgets a half-received letter of the previous link.
    decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
    masker.reset();
    receiveBuffer.clear();
    emit portMessage(QLatin1String("Port ") + name + (opened ? tr(" opened") : tr(" not opened")), false);
    if (opened)
        pollTimer->start();
    return opened;
}

void SpHandler::closePort()
{
    // A closed link brings no further piece, so held text is shown now, ahead of the closing
    // message.
    showHeld();
    if (port->isOpen())
        port->close();
    pollTimer->stop();
    emit portMessage(tr("Port Closed."), false);
}

void SpHandler::readMessage()
{
    lastChunk = port->readAll();
    receiveBuffer.append(lastChunk);
    processMessage();
}

void SpHandler::checkPort()
{
    // The timer also picks up bytes for which no readyRead arrived.
    if (port->bytesAvailable() > 0)
        readMessage();
}

void SpHandler::processMessage()
{
    // The result can be empty when the piece ends inside a letter or a possible secret command.
    const QString text = masker.masked(decoder->toUnicode(receiveBuffer));
    receiveBuffer.clear();
    if (!text.isEmpty())
        emit portMessage(text, true);
}

void SpHandler::showHeld()
{
    // What waited to be told from the start of a secret command: nothing more follows it.
    const QString held = masker.flush();
    if (!held.isEmpty())
        emit portMessage(held, true);
}

void SpHandler::sendTextCommand(const QString &cmd)
{
    emit portMessage(QLatin1String(">>  ") + SecretCommand::masked(cmd), false);
    port->write((cmd + QLatin1String("\r\n")).toUtf8());
    port->flush();
}
