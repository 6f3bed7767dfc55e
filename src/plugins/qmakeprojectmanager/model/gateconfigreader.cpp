/*
 * Loads the gate catalogue from an XML resource when the reader is first asked for, and then
 * serves it from memory. Each gate element becomes one GenericGateData in file order, with its
 * form widgets turned into string lists whose layout depends on the widget's name. One more gate,
 * built in code, is appended at the end. Display texts are translated while loading, so a language
 * chosen later does not change the names already held.
 */
#include "model/gateconfigreader.h"

#include "model/category.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>

// Q_INIT_RESOURCE declares an external function and does not work inside a namespace, so this
// wrapper stays outside the one below. It must run before the resource file is opened, which the
// constructor sees to.
static void initGateTypesResource()
{
    Q_INIT_RESOURCE(gatetypes);
}

namespace {

const char GateTypesFile[] = ":/gateTypes.xml";

// A missing child gives a null element and so an empty text; number fields then become 0 and
// enumerator lookups -1.
QString childText(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name).text();
}

QString attribute(const QDomElement &e, const QString &name, const QString &fallback = QString())
{
    // The fallback stands in for an absent attribute only; one that is present but empty stays
    // empty.
    return e.hasAttribute(name) ? e.attribute(name) : fallback;
}

} // namespace

GateConfigReader *GateConfigReader::instance()
{
    static GateConfigReader *reader = new GateConfigReader;
    return reader;
}

GateConfigReader::GateConfigReader()
    : QObject(nullptr)
{
    initGateTypesResource();
    readAvailableGatesFile();
}

QList<GenericGateData *> *GateConfigReader::getAllAvailableGates()
{
    // This is the reader's own list, not a copy: what a caller changes in it, the lookup by type
    // sees as well.
    return &m_gates;
}

GenericGateData *GateConfigReader::getGenericGateDataByFbdtype(int fbdType) const
{
    // The first match wins, so a gate of type 134 in the XML would hide the one that
    // addContactCoilData appends.
    for (GenericGateData *gate : m_gates) {
        if (gate->fbdType == fbdType)
            return gate;
    }
    return nullptr;
}

QString GateConfigReader::trString(const QString &text)
{
    return QCoreApplication::translate("GateTypes", text.toUtf8().constData());
}

void GateConfigReader::readAvailableGatesFile()
{
    // Reading again would append every gate a second time.
    if (!m_gates.isEmpty())
        return;

    QFile file(QString::fromLatin1(GateTypesFile));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Failed to open resource file:" << file.fileName();
        qWarning() << "Error:" << file.errorString() << "(Error code:" << int(file.error()) << ")";
        qDebug() << "Listing resources under '/' :";
        qDebug() << QDir(QStringLiteral(":/")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Leaves the list empty, without even the gate added in code. The constructor runs once,
        // so there is no second attempt during the run.
        return;
    }

    QDomDocument document;
    document.setContent(&file);
    const QDomElement gates = document.documentElement().firstChildElement(QStringLiteral("lumaflowGates"));
    for (QDomElement gate = gates.firstChildElement(QStringLiteral("gate")); !gate.isNull();
         gate = gate.nextSiblingElement(QStringLiteral("gate"))) {
        m_gates.append(gateFromElement(gate));
    }
    addContactCoilData();
}

GenericGateData *GateConfigReader::gateFromElement(const QDomElement &gate)
{
    auto *data = new GenericGateData;
    data->name = gate.attribute(QStringLiteral("name"));
    // An unknown category name is stored as -1 and the gate is still listed.
    data->category = Category::blockCategoryFromName(childText(gate, QStringLiteral("blockCategory")));
    data->fbdType = childText(gate, QStringLiteral("blockType")).toInt();
    data->blockSymbol = childText(gate, QStringLiteral("blockSymbol"));
    data->iconFile = childText(gate, QStringLiteral("iconFile"));
    data->outputType = Category::ioTypeFromName(childText(gate, QStringLiteral("outputType")));
    data->blockName = trString(childText(gate, QStringLiteral("blockName")));
    data->shortName = trString(childText(gate, QStringLiteral("shortName")));

    bool numeric = false;
    const int notActive = childText(gate, QStringLiteral("notActive")).toInt(&numeric);
    // A gate is inactive only when notActive holds a number other than 0; a missing or non-numeric
    // text leaves it active.
    data->active = !numeric || notActive == 0;

    // Both lists get PinNameCount entries, empty where the XML has no name, so the name of pin 1
    // is at index 0 whatever is missing.
    for (int i = 1; i <= PinNameCount; ++i) {
        data->inputNames.append(trString(childText(gate, QStringLiteral("inputName%1").arg(i))));
        data->outputNames.append(trString(childText(gate, QStringLiteral("outputName%1").arg(i))));
    }

    const QDomElement widgets = gate.firstChildElement(QStringLiteral("formWidgets"));
    if (!widgets.isNull()) {
        for (QDomElement widget = widgets.firstChildElement(QStringLiteral("widget")); !widget.isNull();
             widget = widget.nextSiblingElement(QStringLiteral("widget"))) {
            // A widget of unknown name adds an empty list here, which keeps the positions in line
            // with the XML.
            data->formWidgets.append(formWidgetDescription(widget));
        }
    }
    return data;
}

QStringList GateConfigReader::formWidgetDescription(const QDomElement &widget)
{
    const QString name = widget.attribute(QStringLiteral("name"));
    const QString parent = attribute(widget, QStringLiteral("parent"), QStringLiteral("null"));
    const QString label = trString(widget.attribute(QStringLiteral("label")));

    // The branches are tried in order and the first match fixes the layout. Readers of the list go
    // by position, with name and parent first, so new fields belong at the end of a branch.
    if (name == QLatin1String("days") || name == QLatin1String("hourperiod")
        || name == QLatin1String("yearinput"))
        return {name, parent};

    // The comparison is case-sensitive: "checkBox_upper1" has a capital B that the test for
    // "checkbox" does not match, so it is listed by itself.
    if (name == QLatin1String("ptext_gbox") || name == QLatin1String("tcpsocket_gbox")
        || name == QLatin1String("checkBox_upper1") || name.contains(QLatin1String("checkbox"))
        || name == QLatin1String("equation") || name == QLatin1String("equationlinearline")
        || name == QLatin1String("logicTable_gbox") || name == QLatin1String("scheduleTable_gbox"))
        return {name, parent, label};

    if (name.contains(QLatin1String("radiobox_gbox")))
        return {name, parent, label, trString(widget.attribute(QStringLiteral("rboption1"))),
                trString(widget.attribute(QStringLiteral("rboption2")))};

    // The maximum comes before the minimum, here and for the spin boxes. Limits stay text; "none"
    // marks an absent one.
    if (name.contains(QLatin1String("textedit")))
        return {name, parent, label, widget.attribute(QStringLiteral("type")),
                attribute(widget, QStringLiteral("max"), QStringLiteral("none")),
                attribute(widget, QStringLiteral("min"), QStringLiteral("none"))};

    if (name.contains(QLatin1String("integerSpinBox")) || name.contains(QLatin1String("doubleSpinBox")))
        return {name, parent, label, attribute(widget, QStringLiteral("max"), QStringLiteral("1000")),
                attribute(widget, QStringLiteral("min"), QStringLiteral("0"))};

    if (name.contains(QLatin1String("comboBox"))) {
        QStringList description{name, parent, label};
        QDomElement index = widget.firstChildElement(QStringLiteral("index"));
        // The options start at index 3. Without any index element one empty option is added, so
        // the list has at least four entries.
        if (index.isNull())
            description.append(QString());
        for (; !index.isNull(); index = index.nextSiblingElement(QStringLiteral("index")))
            description.append(trString(index.text()));
        return description;
    }

    return {};
}

// Fills in only the fields set here. The pin name lists are not padded to PinNameCount as for
// gates from the XML, so check their size before indexing.
void GateConfigReader::addContactCoilData()
{
    auto *data = new GenericGateData;
    data->category = Category::TEMEL_BLOK;
    data->fbdType = 134;
    data->outputType = Category::LOGIC_IO;
    data->blockName = tr("ContactCoil");
    data->shortName = tr("CC");
    data->active = true;
    m_gates.append(data);
}
