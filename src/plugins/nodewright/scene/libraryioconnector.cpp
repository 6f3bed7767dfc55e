/*
 * Builds, names and paints the connector bar of a block pack, a block item whose eight ports all
 * face one way. Two records stand behind it: the block record from the base item, and a connector
 * record with type, names, connected flags and position. The names go from that record into the
 * dialog through fillDialog() and come back when the dialog is accepted. The connector record is
 * owned here until takeConnectorData() hands it over, though the item goes on reading and writing
 * it.
 */
#include "scene/libraryioconnector.h"

#include "scene/connectionwidget.h"
#include "scene/dialogstylesheet.h"
#include "scene/editorscene.h"
#include "ui_liodialog.h"

#include "model/blockloaddata.h"
#include "model/category.h"
#include "model/libioconnectorloaddata.h"
#include "userprompt/userprompt.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

LibraryIOConnector::LibraryIOConnector(int connectorType, EditorScene *scene)
    : BaseItem(scene)
    , m_connector(new LibIOConnectorLoadData_t)
    , m_scene(scene)
{
    BlockLoadData_t *block = loadData();
    block->blockCategory = Category::LIOCONNECTOR_BLOK;
    block->outputType = Category::SUBROUTINE_IO;
    // The same number serves as block type and block number, so two connectors of one direction
    // cannot be told apart by it.
    const quint16 number = connectorType == InputConnector ? InputConnectorNumber : OutputConnectorNumber;
    block->setBlockType(number);
    block->setBlockNo(number);
    // Type and number are set before init(), and the input and output lists are copied from the
    // record only after it.
    block->init();
    m_inputs = block->inputs;
    m_outputs = block->outputs;
    m_connector->connectorType = connectorType;
    m_connector->blockType = number;

    m_dialog = new LibIODialog;
    m_dialog->setModal(true);
    m_form = std::make_unique<Ui::LioDialog>();
    m_form->setupUi(m_dialog);
    m_dialog->setStyleSheet(connectorDialogStyleSheet());
    block->baseItem = this;
    m_tableInputs = m_tableOutputs = m_inputCount = m_outputCount = ConnectionCount;

    setFlags(flags() | ItemIsMovable | ItemIsSelectable);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    prepareGeometryChange();
    updateBounds();

    const bool input = connectorType == InputConnector;
    for (int i = 0; i < ConnectionCount; ++i) {
        // The first gap is 45 and the others are 55: pin 0 is at 55, pin 1 at 100, pin 2 at 155
        // and pin 7 at 430, within the height of 500. With a width of 100 the pins of an input
        // connector are at x 45, those of an output connector at x 55.
        const qreal y = i == 0 ? 55 : 55 * i + 45;
        const QPointF position(input ? boundingRect().right() - 55 : 55, y);
        auto *port = new ConnectionWidget(block, m_scene, position, this);
        // Directions are seen from the diagram inside the pack: what enters the pack leaves the
        // input connector, so its ports are outputs, and the other way round.
        port->setDirection(input ? PortWidget::Output : PortWidget::Input);
        port->setIndex(i);
        port->setPortClass(PortWidget::PackConnectorPort);
        (input ? m_outputPorts : m_inputPorts).append(port);
        (input ? m_outputPinPositions : m_inputPinPositions).append(position);
    }
    for (int i = 0; i < ConnectionCount; ++i) {
        setInput(i, 0xFFFF);
        setOutput(i, 0xFFFF);
    }
    connect(m_form->buttonBox, &QDialogButtonBox::accepted, this, &LibraryIOConnector::on_buttonBox_accepted);
    connect(m_form->buttonBox, &QDialogButtonBox::rejected, this, &LibraryIOConnector::on_buttonBox_rejected);
    const QString prefix = input ? QStringLiteral("In") : QStringLiteral("Out");
    for (int i = 0; i < ConnectionCount; ++i) {
        // Names start as In0 to In7 or Out0 to Out7. Names and flags grow together, so one index
        // fits the port, its name and its flag. This must come before fillDialog(), which copies
        // the names into the fields.
        m_connector->connectionNames.append(prefix + QString::number(i));
        m_connector->connectedFlags.append(false);
    }
    fillDialog();
}

// The dialog has no parent widget, so it is deleted here. The connector record is deleted only
// while it is owned; after takeConnectorData() it is left to the taker.
LibraryIOConnector::~LibraryIOConnector()
{
    delete m_dialog;
    if (m_ownsConnector)
        delete m_connector;
}

// Only the duty to delete moves: m_connector still points to the record, which must therefore stay
// alive as long as the item uses it. adoptConnectorData() takes the duty back.
LibIOConnectorLoadData_t *LibraryIOConnector::takeConnectorData()
{
    m_ownsConnector = false;
    return m_connector;
}

int LibraryIOConnector::connectorType() const
{
    return m_connector->connectorType;
}

QStringList LibraryIOConnector::connectionNames() const
{
    return m_connector->connectionNames;
}

// The order is the link between dialog and record: field i holds the name of connection i, both in
// fillDialog() and on accepting.
QList<QLineEdit *> LibraryIOConnector::nameFields() const
{
    return {m_form->name1, m_form->name2, m_form->name3, m_form->name4,
            m_form->name5, m_form->name6, m_form->name7, m_form->name8};
}

// An index out of range changes no name. The dialog is refilled either way, which drops text typed
// there but not accepted.
void LibraryIOConnector::setConnectionName(int index, const QString &name)
{
    if (index >= 0 && index < m_connector->connectionNames.size())
        m_connector->connectionNames[index] = name;
    fillDialog();
}

void LibraryIOConnector::fillDialog()
{
    const QList<QLineEdit *> fields = nameFields();
    // A name list shorter than eight leaves the remaining fields empty, since value() gives an
    // empty string past the end.
    for (int i = 0; i < fields.size(); ++i)
        fields.at(i)->setText(m_connector->connectionNames.value(i));
}

// The base class stores the position first, then the connector record gets its own copy. The casts
// cut towards zero: 12.7 becomes 12.
void LibraryIOConnector::storePosition()
{
    BaseItem::storePosition();
    m_connector->itemPosX = int(pos().x());
    m_connector->itemPosY = int(pos().y());
}

// Counts anew on each call, so links made or removed since the last call are seen. With links at
// pins 0 and 3 only, those two flags are true and the count is 2. The returned record is not
// handed over; ownership stays as it was.
LibIOConnectorLoadData_t *LibraryIOConnector::updateConnected()
{
    m_connectedCount = 0;
    const QList<PortWidget *> &ports = connectorType() == InputConnector ? m_outputPorts : m_inputPorts;
    for (int i = 0; i < ports.size() && i < m_connector->connectedFlags.size(); ++i) {
        const bool connected = ports.at(i)->hasPeers();
        m_connector->connectedFlags[i] = connected;
        m_connectedCount += connected;
    }
    m_connector->connectedCount = m_connectedCount;
    return m_connector;
}

void LibraryIOConnector::on_buttonBox_accepted()
{
    const QList<QLineEdit *> fields = nameFields();
    QStringList names;
    for (QLineEdit *field : fields)
        names.append(field->text());
    // Compared before the names are overwritten, so accepting unchanged names does not mark the
    // diagram as modified.
    const bool changed = names != m_connector->connectionNames;
    m_connector->connectionNames = names;
    update();
    if (changed && m_scene)
        emit m_scene->modified();
}

void LibraryIOConnector::on_buttonBox_rejected()
{
    // The dialog is kept and shown again, so rejected text has to be replaced by the stored names.
    fillDialog();
}

void LibraryIOConnector::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    UserPrompt::exec(*m_dialog);
}

void LibraryIOConnector::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (!scene())
        return;
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::black);
    painter->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    painter->setOpacity(0.1);
    painter->drawRect(bounds.adjusted(10, 10, -10, -10));
    painter->setOpacity(1);
    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const bool hovered = option && (option->state & QStyle::State_MouseOver);
    const QColor hoverColour(255, 153, 51);
    const QColor nameColour(0, 64, 22);
    const QStringList &names = m_connector->connectionNames;
    if (connectorType() == OutputConnector) {
        QLinearGradient gradient(QPointF(0, 0), QPointF(bounds.width(), 0));
        gradient.setColorAt(0, QColor(255, 17, 85));
        gradient.setColorAt(1, QColor(255, 136, 85));
        painter->setBrush(hovered ? QBrush(hoverColour) : QBrush(gradient));
        painter->setPen(Qt::red);
        // The coloured bar fills the right 35 units, from x 65 to 100. The pins are at x 55, and
        // their strokes of 10 units reach exactly to the bar.
        painter->drawRect(bounds.adjusted(65, 0, 0, 0));
        for (int i = 0; i < m_inputPinPositions.size(); ++i) {
            const QPointF p = m_inputPinPositions.at(i);
            painter->setPen(nameColour);
            painter->drawText(QPointF(p.x() - 40, p.y() + 11), names.value(i));
            painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->drawLine(p, QPointF(p.x() + 10, p.y()));
            painter->setPen(QPen(Qt::black, 1));
            painter->drawEllipse(p, 2, 2);
        }
    } else {
        QLinearGradient gradient(QPointF(bounds.width(), 0), QPointF(0, 0));
        gradient.setColorAt(0, QColor(0, 136, 85));
        gradient.setColorAt(1, QColor(0, 238, 85));
        painter->setBrush(hovered ? QBrush(hoverColour) : QBrush(gradient));
        painter->setPen(Qt::green);
        // Mirrored for the input connector: the bar covers x 0 to 35 and the strokes run from
        // there to the pins at x 45.
        painter->drawRect(bounds.adjusted(0, 0, -65, 0));
        for (int i = 0; i < m_outputPinPositions.size(); ++i) {
            const QPointF p = m_outputPinPositions.at(i);
            painter->setPen(nameColour);
            painter->drawText(QPointF(p.x() - 10, p.y() + 11), names.value(i));
            painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->drawLine(QPointF(p.x() - 10, p.y()), p);
            painter->setPen(QPen(Qt::black, 1));
            painter->drawEllipse(p, 2, 2);
        }
    }
    if (isSelected()) {
        // Without this the brush of the bar would fill the selection frame and cover what was just
        // painted.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(bounds);
    }
}
