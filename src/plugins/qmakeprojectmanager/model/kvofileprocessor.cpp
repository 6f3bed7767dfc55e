/*
 * Loads diagram documents into a ProjectData and writes one back as XML. Loading tries
 * PlainXmlReader first and turns to DomReader when that refuses the bytes; both fill a
 * DiagramElements, so the same item readers serve either way. Child elements that a reader did not
 * look up become KeptElement records, which KeptPlacer writes back behind the element they
 * followed. Saving builds the whole document in memory before a file is opened. Thread-local
 * variables carry the current placer, the first unwritable character, the count of dropped
 * characters and the load messages, so the places that set and clear them must stay paired.
 */
#include "model/kvofileprocessor.h"

#include "model/arrowloaddata.h"
#include "model/blockgrouprectloaddata.h"
#include "model/blockloaddata.h"
#include "model/blockpackpath.h"
#include "model/eventlogger.h"
#include "model/gateconfigreader.h"
#include "model/keptitemloaddata.h"
#include "model/libioconnectorloaddata.h"
#include "model/llabelloaddata.h"
#include "model/outputmessage.h"
#include "model/plainxmlreader.h"
#include "model/plainxmlwriter.h"
#include "model/projectdata.h"
#include "model/sceneloaddata.h"
#include "model/textitemloaddata.h"
#include "domreader/domreader.h"
#include "userprompt/userprompt.h"
#include "records/blocklayout.h"
#include "records/blockrecords.h"
#include "records/fbdcommondef.h"
#include "records/floattext.h"
#include "records/latin1text.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIODevice>
#include <QMessageBox>
#include <QSaveFile>
#include <QThread>
#include <QXmlSimpleReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace {

// Set through setRouteReader. While it is null, writeArrow takes the route from the lists stored
// in the arrow, so a diagram can be saved with no editor behind it.
KvoFileProcessor::RouteReader routeReader = nullptr;

// Written into each saved document. The readers recognise the DiagramVersion element but do not
// look at its text, so changing this value does not change how a document loads.
const char DiagramVersion[] = "18.0.04";

// ---------------------------------------------------------------------------
// Text conversions shared by all readers.

// Decimal signed 32-bit; anything else gives 0.
qint32 toInt(const QString &text)
{
    // Out-of-range text gives 0 and is not clamped: "2147483648" gives 0, and so does "12.5".
    // Values that may carry a fraction go through toTruncatedInt instead.
    return text.toInt();
}

// Decimal signed 16-bit (-32768..32767); anything else gives 0.
qint16 toShort(const QString &text)
{
    return text.toShort();
}

// Floating-point text truncated toward zero; anything else gives 0.
qint32 toTruncatedInt(const QString &text)
{
    // The text passes through float, so whole numbers are exact up to 16777216. "-12.7" ends as
    // -12, because the final cast cuts toward zero.
    const double v = double(text.toFloat());
    // Text such as "nan" or "inf" converts to a value that is not finite, and casting that to an
    // integer is undefined, so it is turned into 0 here.
    if (!std::isfinite(v))
        return 0;
    // The bounds are tested before the cast because a double outside the range of qint32 must not
    // be cast. The text "2147483647" already becomes 2147483648.0 as a float, and this line brings
    // it back to the largest qint32.
    if (v >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

bool toFlag(const QString &text)
{
    // The text has to be a number: "1" and "2" are true, while "true", an empty text and "0" are
    // false.
    return text.toInt() != 0;
}

QString simplified(const QString &text)
{
    return text.simplified();
}

// Text as a diagram file can carry it (see carriableText below); notes that
// something was dropped for the item being read.
QString carriableText(const QString &text);

// A child element as the readers see it: its name, its whole text (the texts of
// all its descendants) and its attributes.
struct ChildElement
{
    // Views into DiagramElements::document or into a string held in DiagramElements::texts. They
    // dangle once that owner is gone or its text is changed, so a reader copies out what a record
    // is to keep.
    QStringView name;
    QStringView text;
    QXmlStreamAttributes attributes;
    // The element as the document writes it, start tag to end tag (read by the plain reader).
    QStringView source;
    // ChildElements::find passes over an element with this flag, which is how the first child of a
    // name wins.
    bool repeated = false; // an earlier sibling has the same name
    // Mutable so that a lookup through a const ChildElements can set it. unreadChildren later
    // keeps the elements where it is still false, so a reader that takes an element without going
    // through find has to set the flag itself.
    mutable bool used = false; // a reader looked it up
};

bool sameName(QStringView name, QLatin1String other)
{
    // Both overloads compare in place, so a lookup by name builds no string for each child it
    // passes.
    if (name.size() != other.size())
        return false;
    for (int i = 0; i < other.size(); ++i) {
        if (name.at(i) != QLatin1Char(other.at(i)))
            return false;
    }
    return true;
}

bool sameName(QStringView name, const QString &other)
{
    return name == QStringView(other);
}

// The element's whole text; empty, not null, when it has none.
QString textOf(const ChildElement &e)
{
    return e.text.isEmpty() ? QString(QLatin1String("")) : e.text.toString();
}

// The order of the attributes in the file, for elements read by the DOM reader (whose
// attribute maps lose it): the text is read again for it at the first question.
class AttributeOrder
{
public:
    void setText(QString text) { m_text = std::move(text); }

    QStringList of(const QDomElement &element) const
    {
        // Without a text there is no order to give. keptElementOf sees that the size of the list
        // does not match and uses the order of the DOM's attribute map.
        if (m_text.isNull())
            return {};
        // A flag of its own, and not a test for an empty m_orders, so that a document that yields
        // no orders is still read again just once.
        if (!m_read) {
            m_orders = DomReader::attributeOrders(m_text);
            m_read = true;
        }
        // The element is identified by the line and column the DOM recorded for it. An element
        // that is not found gives an empty list, which the caller treats like a missing order.
        return m_orders.value({element.lineNumber(), element.columnNumber()});
    }

private:
    QString m_text;
    mutable QHash<QPair<int, int>, QStringList> m_orders;
    mutable bool m_read = false;
};

// A diagram document as the readers need it: the children of the first Scene,
// of the first DevicesInfo and of every Item in the first ItemList, all in one
// list. Names and texts are views of the decoded document or of texts kept here.
struct DiagramElements
{
    // A stretch of the children list, held as indexes and not as pointers, because the list may
    // move in memory while further items are appended.
    struct Range
    {
        int begin = 0;
        int count = 0;
    };
    QString document;
    // A deque leaves the strings it already holds in place when another is pushed, so the views
    // handed out by keep stay valid while a document is being read.
    std::deque<QString> texts;
    QVector<ChildElement> children;
    // Read by the DOM reader: the elements of children, one for one.
    QVector<QDomElement> domChildren;
    AttributeOrder attributeOrder;
    Range scene;
    Range devices;
    QVector<Range> items;
    // The document's elements and its item list's that are no item, which no reader takes.
    KeptElements rootKept;
    // These carry no place among the items. writeDiagram puts them together behind the last item,
    // before the end tag of ItemList.
    KeptElements listKept;
    // Why the document is not read, when it is not: what it holds could be read in two ways.
    mutable QString refusal;

    // Takes over the string and returns a view of the stored copy, valid for as long as this
    // object holds it. It is for texts that do not lie in one piece in the document, and for the
    // strings a DOM element returns.
    QStringView keep(QString text)
    {
        texts.push_back(std::move(text));
        return texts.back();
    }

    // Adds to children and domChildren in step, so one index serves both lists. unreadChildren and
    // keptFromChildren rely on this. A null parent has no child elements and gives an empty range,
    // which is how an absent Scene or DevicesInfo is handled.
    Range appendChildrenOf(const QDomElement &parent)
    {
        Range range{children.size(), 0};
        for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            ChildElement child;
            child.name = keep(e.tagName());
            child.text = keep(e.text());
            const QDomNamedNodeMap attributes = e.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr attribute = attributes.item(i).toAttr();
                child.attributes.append(attribute.name(), attribute.value());
            }
            // Compares with the earlier children of this parent alone, since range.begin is where
            // they start. The same name in another item does not make a child a repeat.
            for (int i = range.begin; i < children.size(); ++i)
                child.repeated = child.repeated || children.at(i).name == child.name;
            children.append(child);
            domChildren.append(e);
        }
        range.count = children.size() - range.begin;
        return range;
    }
};

// Looks the children of one element up by name: the first child of that name counts.
class ChildElements
{
public:
    // Holds a raw pointer into elements.children. That list must not grow, and the DiagramElements
    // must stay alive, while this object is in use.
    ChildElements(const DiagramElements &elements, DiagramElements::Range range)
        : m_first(elements.children.constData() + range.begin)
        , m_count(range.count)
    {}

    // Returns the first child of the name, or null, and marks it as used. The search begins behind
    // the last hit and wraps round: after a hit at index 2 of 5 it tries 3, 4, 0, 1, 2. A reader
    // that asks in file order thus finds each child at the first try.
    template<typename Name>
    const ChildElement *find(const Name &name) const
    {
        // Readers ask in about the order the writer writes: start after the last find.
        for (int i = 0; i < m_count; ++i) {
            // m_next may equal m_count after a hit on the last child; the remainder brings it back
            // to 0. With no children the loop body is not entered, so there is no division by
            // zero.
            const int at = (m_next + i) % m_count;
            const ChildElement &child = m_first[at];
            if (!child.repeated && sameName(child.name, name)) {
                m_next = at + 1;
                child.used = true;
                return &child;
            }
        }
        return nullptr;
    }

    const ChildElement *find(const char *name) const { return find(QLatin1String(name)); }

    // Asking counts as a lookup, because it goes through find. An element that is merely asked
    // about, such as Adjustable, is marked as used and is therefore not kept as an unread one.
    bool has(const char *name) const { return find(name) != nullptr; }

    // The element's whole text, less what XML cannot carry; empty when absent.
    QString text(const char *name) const
    {
        // Characters that are removed here add to t_droppedCharacters, from which
        // diagramFromElements tells which items lost some. rawText leaves that counter alone.
        const ChildElement *e = find(name);
        return e ? carriableText(textOf(*e)) : QString();
    }

    // The element's whole text as it stands; empty when absent.
    QString rawText(const char *name) const
    {
        const ChildElement *e = find(name);
        return e ? textOf(*e) : QString();
    }

    // Walking the children this way marks nothing. connectionOf and arrowFromChildren set the used
    // flag themselves for the elements they take.
    const ChildElement *begin() const { return m_first; }
    const ChildElement *end() const { return m_first + m_count; }

private:
    const ChildElement *m_first;
    int m_count;
    mutable int m_next = 0;
};

// The writers of the items.
template<typename Writer>
void writeBlock(Writer &xml, BlockLoadData_t *block);
template<typename Writer>
void writeLineLabel(Writer &xml, const LLabelLoadData_t *label);
template<typename Writer>
void writeConnector(Writer &xml, const LibIOConnectorLoadData_t *connector);
template<typename Writer>
void writeBlockPack(Writer &xml, const BlockLoadData_t *block);
template<typename Writer>
void writeGroup(Writer &xml, const BlockGroupRectLoadData_t *group);
template<typename Writer>
void writeTextItem(Writer &xml, const TextItemLoadData_t *text);
template<typename Writer>
void writeArrow(Writer &xml, ArrowLoadData_t *arrow);
template<typename Writer>
void writeKeptItem(Writer &xml, const KeptItemLoadData_t *kept);

// The elements of a link's end at a pack: the pack's number, and the pin and the
// connection, which are read only beside the number.
struct PackEndElements
{
    const char *pack;
    const char *index;
    const char *connection;
};
// The names of a pack end are spelled here once, for the reader, the writer and the filter in
// writeArrow that removes outdated kept elements. They have to agree in all three.
constexpr PackEndElements StartPackEnd{"StartSubroutineBlockNo", "StartSubroutineIndexNo", "StartSubroutineConnection"};
constexpr PackEndElements EndPackEnd{"EndSubroutineBlockNo", "EndSubroutineIndexNo", "EndSubroutineConnection"};

// The readers of the items, of the scene and of the device list.
BlockLoadData_t *blockFromChildren(const ChildElements &children);
LLabelLoadData_t *lineLabelFromChildren(const ChildElements &children);
LibIOConnectorLoadData_t *connectorFromChildren(const ChildElements &children);
BlockLoadData_t *blockPackFromChildren(const ChildElements &children);
BlockGroupRectLoadData_t *groupFromChildren(const ChildElements &children);
TextItemLoadData_t *textFromChildren(const ChildElements &children);
ArrowLoadData_t *arrowFromChildren(const ChildElements &children);
KeptItemLoadData_t *keptFromChildren(const DiagramElements &elements, DiagramElements::Range range,
                                     const ChildElements &children, const QString &kind);
SceneLoadData_t *sceneFromChildren(const ChildElements &children);
QList<int> devicesFromChildren(const ChildElements &children);

// False with elements->refusal set when the document cannot be read in one way only.
bool readDiagramElements(const QDomElement &root, DiagramElements *elements);
// Reads the document with the plain XML reader; false when that refuses it (the
// DOM reader decides on such documents, unless elements->refusal says why it is
// refused).
bool readDiagramElements(const QByteArray &data, DiagramElements *elements);

// Reads one DOM element's children with one of the readers above.
template<typename Reader>
auto readDomItem(const QDomElement &item, Reader reader)
{
    // The elements live as long as this call, so a reader must copy the texts it stores. The
    // children it did not look up are not collected here: records read through this path get no
    // keptElements.
    DiagramElements elements;
    const DiagramElements::Range range = elements.appendChildrenOf(item);
    return reader(ChildElements(elements, range));
}
ProjectData *diagramFromElements(const DiagramElements &elements);

// An element kept whole: from its source as the plain reader read it (an element the
// stream reader reads otherwise sets the refusal), or from the DOM.
KeptElement keptElementOf(const DiagramElements &elements, QStringView source);
KeptElement keptElementOf(const QDomElement &element, const AttributeOrder &order);
// The children of the range that no reader looked up, kept whole, each with the read
// element it followed; a repeat of an element read is not kept.
KeptElements unreadChildren(const DiagramElements &elements, DiagramElements::Range range);

// Writes kept elements where they stood among those the writer writes.
class KeptPlacer;
// The placer of the item, scene or document being written on this thread, or null when there is
// nothing to place. The element writers ask it after each element through placeKeptAfter.
thread_local KeptPlacer *t_placer = nullptr;
template<typename Writer>
void placeKeptAfter(Writer &xml, QLatin1String name);
template<typename Writer>
void writeKeptElement(Writer &xml, const KeptElement &element);

// The first character of a text field that XML 1.0 cannot carry, which the
// writer would drop and fail on, noted with the block being written.
struct UnwritableText
{
    bool found = false;
    int blockNo = -1;
    QString field;
    uint code = 0;
};
// Points at a local variable of saveFileData while that writes a document. When it is null
// noteUnwritable does nothing, so the item writers can also be used on their own.
thread_local UnwritableText *t_unwritable = nullptr;
thread_local int t_currentBlockNo = -1;

// Returns an index, or -1 when the text can be written whole. Tab, line feed and carriage return
// are the control characters below 0x20 that pass.
int firstUnwritableChar(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
            return i;
        if (c == 0xFFFE || c == 0xFFFF)
            return i;
        // A character beyond 16 bits is stored as a high and a low surrogate. The pair is fine and
        // both halves are stepped over; a half on its own cannot be encoded and is reported.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                ++i;
                continue;
            }
            return i;
        }
        if (QChar::isLowSurrogate(c))
            return i;
    }
    return -1;
}

// Characters dropped while reading the current item of a diagram.
thread_local int t_droppedCharacters = 0;

QString carriableText(const QString &text)
{
    // The usual case: nothing to remove, so the text is returned as it is and the counter stays
    // untouched.
    if (firstUnwritableChar(text) < 0)
        return text;
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            kept += text.at(i);
            kept += text.at(++i);
            continue;
        }
        // Complete surrogate pairs were copied above, so a surrogate that gets here is a lone
        // half. Each removed unit counts once: a text of A, character 1 and B comes out as AB and
        // raises the counter by 1.
        const bool unwritable = (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF
                                || QChar::isSurrogate(c);
        if (unwritable)
            ++t_droppedCharacters;
        else
            kept += text.at(i);
    }
    return kept;
}

void noteUnwritable(const char *name, const QString &text)
{
    // The first problem of a save is the one that is reported; later ones do not overwrite it.
    if (!t_unwritable || t_unwritable->found)
        return;
    const int at = firstUnwritableChar(text);
    if (at < 0)
        return;
    t_unwritable->found = true;
    t_unwritable->blockNo = t_currentBlockNo;
    t_unwritable->field = QLatin1String(name);
    t_unwritable->code = text.at(at).unicode();
}

// Why a diagram was not saved, naming the file ("it" without one).
QString unwritableMessage(const QString &fileName, const UnwritableText &problem)
{
    // A block number of -1 means that no block had been started when the text was written, so the
    // message names the field alone.
    const QString what = problem.blockNo >= 0
                             ? QStringLiteral("block %1, field %2").arg(problem.blockNo).arg(problem.field)
                             : QStringLiteral("field %1").arg(problem.field);
    // The code is printed in hexadecimal with at least two digits, so character 1 reads 0x01.
    return QStringLiteral("%1 was not saved: %2 holds the character 0x%3, which a diagram file cannot carry. "
                          "The file on disk is unchanged.")
        .arg(fileName.isEmpty() ? QStringLiteral("it") : QFileInfo(fileName).fileName(), what)
        .arg(problem.code, 2, 16, QLatin1Char('0'));
}

// The file system's reason for a file it did not write, without the file's path, which
// the line that gives the reason names already ("Existing file /a/b.kvo is not
// writable": "the file is not writable").
QString withoutPath(QString reason, const QString &fileName)
{
    // The absolute spellings are tried before the name as given. The other way round, a relative
    // name that is the tail of the absolute path would be replaced inside it and leave the
    // directory behind in the message.
    const QFileInfo info(fileName);
    for (const QString &path : {QDir::toNativeSeparators(info.absoluteFilePath()), info.absoluteFilePath(),
                                QDir::toNativeSeparators(fileName), fileName}) {
        // Replacing an empty text would match at every position of the reason and fill it with
        // insertions.
        if (path.isEmpty())
            continue;
        // The longest phrase goes first. If the bare path were replaced first, the text would read
        // "Existing file the file" and the two longer patterns would no longer match.
        reason.replace(QStringLiteral("Existing file ") + path, QStringLiteral("the file"));
        reason.replace(QStringLiteral("file ") + path, QStringLiteral("the file"));
        reason.replace(path, QStringLiteral("the file"));
    }
    return reason;
}

KvoFileProcessor::ErrorReporter &outputReporter()
{
    // A static inside the function is built at its first use, so the reporter can be set or asked
    // during start-up whatever the order of initialisation. It is empty until setOutputReporter is
    // called.
    static KvoFileProcessor::ErrorReporter reporter;
    return reporter;
}

// Runs the work now on the GUI thread (or without an application), else hands
// it to the GUI thread: diagrams are read on worker threads too.
void onGuiThread(std::function<void()> work)
{
    // With the queued connection the work runs later, possibly after the caller has returned. A
    // work function must therefore capture by value, as report and noteUndefinedCategory do.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// Tells the event log and, in the IDE, the Output pane.
void report(const QString &message)
{
    // The event log is written at once on the calling thread. Whether a reporter is set is tested
    // on the GUI thread at the moment the message arrives there.
    EventLogger::logData(message.toUtf8().constData());
    onGuiThread([message] {
        if (outputReporter())
            outputReporter()(message);
    });
}

// The name of the diagram being read, for the messages about it.
thread_local QString t_loadingName;
// Where the reader of this thread collects its load messages, when a caller asked for them.
thread_local KvoFileProcessor::LoadMessages *t_loadMessages = nullptr;

// Writes an item's (or the document's) kept elements where they stood in the file:
// each after the read element it followed there, as the writer writes that one; the
// first ones at the start; those whose element is not written at the end.
class KeptPlacer
{
public:
    // Keeps a reference to the list, which must outlive the placer and stay unchanged meanwhile.
    // Construction makes this the current placer of the thread and the destructor puts back the
    // previous one, so placers must be locals that end in reverse order.
    explicit KeptPlacer(const KeptElements &kept)
        : m_kept(kept)
        , m_outer(t_placer)
    {
        if (!kept.isEmpty()) {
            m_placed.resize(kept.size());
            t_placer = this;
        } else {
            // An item with nothing to place hides the outer placer as well. Otherwise names
            // written inside the item would be compared with the elements kept for the document
            // around it.
            t_placer = nullptr;
        }
    }
    ~KeptPlacer() { t_placer = m_outer; }
    KeptPlacer(const KeptPlacer &) = delete;
    KeptPlacer &operator=(const KeptPlacer &) = delete;

    // The ones that followed the element of that name (an empty name: none).
    template<typename Writer>
    void after(Writer &xml, QLatin1String name)
    {
        // Elements that followed the same one are written in list order, which is the file's
        // order. Those already written are passed over, so a name that is written twice does not
        // place them again.
        for (int i = 0; i < m_kept.size(); ++i)
            if (!m_placed.at(i) && m_kept.at(i).after == name)
                place(xml, i);
    }
    // The ones not written yet, before the end tag of their parent.
    template<typename Writer>
    void rest(Writer &xml)
    {
        for (int i = 0; i < m_kept.size(); ++i)
            if (!m_placed.at(i))
                place(xml, i);
    }

private:
    template<typename Writer>
    void place(Writer &xml, int i)
    {
        m_placed[i] = true;
        // An element of its own is no child of this parent.
        KeptPlacer *self = t_placer;
        t_placer = nullptr;
        writeKeptElement(xml, m_kept.at(i));
        t_placer = self;
    }

    const KeptElements &m_kept;
    KeptPlacer *m_outer;
    // Sized when there is something to keep. For an empty list the loops above do not run, so the
    // empty vector is not accessed.
    QVector<bool> m_placed;
};

template<typename Writer>
void placeKeptAfter(Writer &xml, QLatin1String name)
{
    if (t_placer)
        t_placer->after(xml, name);
}

template<typename Writer>
void writeKeptElement(Writer &xml, const KeptElement &element)
{
    noteUnwritable("a kept element", element.text);
    // Three shapes are told apart: a plain text element, an empty element that has attributes, and
    // one with a start tag, attributes and content. This first one needs no separate tags.
    if (element.children.isEmpty() && element.attributes.isEmpty()) {
        xml.writeTextElement(element.name, element.text);
        return;
    }
    // The attributes still follow for an empty element, but no content and no end tag do, which is
    // why the function returns right after the attributes.
    const bool empty = element.children.isEmpty() && element.text.isEmpty();
    if (empty)
        xml.writeEmptyElement(element.name);
    else
        xml.writeStartElement(element.name);
    for (const auto &attribute : element.attributes) {
        noteUnwritable("a kept attribute", attribute.second);
        xml.writeAttribute(attribute.first, attribute.second);
    }
    if (empty)
        return;
    if (element.children.isEmpty())
        xml.writeCharacters(element.text);
    // A child without a name is a piece of text that stood between two elements. Writing pieces
    // and elements in list order restores the mixed content. The function calls itself once for
    // each level of nesting.
    for (const KeptElement &child : element.children) {
        if (child.name.isEmpty()) {
            noteUnwritable("a kept element", child.text);
            xml.writeCharacters(child.text);
        } else {
            writeKeptElement(xml, child);
        }
    }
    xml.writeEndElement();
}

template<typename Writer>
void writeText(Writer &xml, const char *name, const QString &text)
{
    // The check comes before the writing, so that the field is on record when the writer fails on
    // the character. Placing the kept elements comes last, once the end tag is out.
    noteUnwritable(name, text);
    xml.writeTextElement(QLatin1String(name), text);
    placeKeptAfter(xml, QLatin1String(name));
}

// Overloaded for the two writers: PlainXmlWriter takes the number itself, while QXmlStreamWriter
// needs it as text. The templates call the same name for either.
void writeNumber(QXmlStreamWriter &xml, const char *name, qint64 value)
{
    xml.writeTextElement(QLatin1String(name), QString::number(value));
    placeKeptAfter(xml, QLatin1String(name));
}

void writeNumber(PlainXmlWriter &xml, const char *name, qint64 value)
{
    xml.writeNumberElement(QLatin1String(name), value);
    placeKeptAfter(xml, QLatin1String(name));
}

void writeUNumber(QXmlStreamWriter &xml, const char *name, quint64 value)
{
    xml.writeTextElement(QLatin1String(name), QString::number(value));
    placeKeptAfter(xml, QLatin1String(name));
}

void writeUNumber(PlainXmlWriter &xml, const char *name, quint64 value)
{
    xml.writeNumberElement(QLatin1String(name), value);
    placeKeptAfter(xml, QLatin1String(name));
}

// A pack end's connection: none, the number, or the texts a file gave that named none.
template<typename Writer>
void writeConnection(Writer &xml, const char *name, qint32 connection, const QStringList &unreadable)
{
    // The texts are written back as they were read, one element for each, so the next load reaches
    // the same state. A file that gave "9", which is outside 0 to 7, gets "9" again, and one that
    // gave two elements gets both.
    if (connection == ArrowLoadData_t::UnreadableConnection) {
        for (const QString &text : unreadable)
            writeText(xml, name, text);
    } else if (connection != -1) {
        writeNumber(xml, name, connection);
    }
}

template<typename Writer>
void writeFlag(Writer &xml, const char *name, bool on)
{
    xml.writeTextElement(QLatin1String(name), on ? QStringLiteral("1") : QStringLiteral("0"));
    placeKeptAfter(xml, QLatin1String(name));
}

template<typename Writer>
void writeCData(Writer &xml, const char *name, const QString &text)
{
    // CDATA sections cannot carry the forbidden characters either, so the text is checked as in
    // writeText.
    noteUnwritable(name, text);
    xml.writeStartElement(QLatin1String(name));
    xml.writeCDATA(text);
    xml.writeEndElement();
    placeKeptAfter(xml, QLatin1String(name));
}

// ---------------------------------------------------------------------------
// Parameter elements of the block categories.

enum class Read { Int, UInt16, UInt32, UInt64, Float };
enum class Rule {
    Number,       // a numeric field of the record
    OptionWord,   // TextOffset: the whole option word, written only
    PhoneText,    // char field, text up to the first zero, one byte per character
    PaddedText,   // char field padded with blanks (MessagePadding)
    FixedText,    // char field, text copied to its start
    Macro,        // the block's text as one CDATA section
    CleanSession, // bit 15 of the word shared with KeepAlive
    KeepAlive     // bits 0-14 of that word
};

// One row describes an element for both directions: writeParams and readParams walk the same
// tables. Offsets count bytes from the start of the record, so a changed offset moves the value
// for loading and saving alike.
struct Param
{
    const char *name;
    quint16 offset; // its kind is the record layout's
    // How the text is parsed, which is separate from how the field is stored. storeNumber combines
    // this with the kind taken from the record layout.
    Read read;
    Rule rule;
    quint16 length;      // char fields
    qint32 absentValue;  // used when hasAbsentValue and the element is absent
    bool hasAbsentValue;
    bool smsReceiverOnly; // written and read only for fbd type 9
};

constexpr Param num(const char *name, quint16 offset, Read r = Read::Int)
{
    return Param{name, offset, r, Rule::Number, 0, 0, false, false};
}

// For elements that may be missing from a document. readParams stores the given number then, where
// a row made with num would be read from an empty text.
constexpr Param numOr(const char *name, quint16 offset, Read r, qint32 absent)
{
    return Param{name, offset, r, Rule::Number, 0, absent, true, false};
}

constexpr Param sms9(const char *name, quint16 offset)
{
    return Param{name, offset, Read::Int, Rule::Number, 0, 0, false, true};
}

constexpr Param text(const char *name, quint16 offset, quint16 length, Rule rule)
{
    return Param{name, offset, Read::Int, rule, length, 0, false, false};
}

// The offset counts for the two rules that share a word, CleanSession and KeepAlive. OptionWord
// takes the record's options field and Macro the block's text, and both ignore it.
constexpr Param special(const char *name, Rule rule, quint16 offset = 0)
{
    return Param{name, offset, Read::UInt16, rule, 0, 0, false, false};
}
constexpr Read AsInt = Read::Int;
constexpr Read AsU16 = Read::UInt16;
constexpr Read AsU32 = Read::UInt32;
constexpr Read AsU64 = Read::UInt64;
constexpr Read AsFloat = Read::Float;

// Element order is the writer's order.
const Param wordParams[] = {num("comtype", 20), num("userb", 16), num("userc", 18)};
const Param analogParams[] = {num("comtype", 24), num("user0", 16, AsFloat),
                              num("user1", 20, AsFloat)};
const Param timerParams[] = {num("clktype", 20), num("time", 16), num("timefall", 18)};
const Param counterParams[] = {num("counter", 14), num("pretrig", 18)};
// TextOffset repeats the option word for the file's sake. When loading, that word comes from the
// Options element, and TextOffset is looked up but not stored.
const Param smsParams[] = {special("TextOffset", Rule::OptionWord), sms9("parseMethod", 10),
                           sms9("stringRef", 12)};
const Param registerParams[] = {num("value", 12), num("edgetype", 14)};
const Param modbusParams[] = {num("LocalId", 18), num("Timeout", 20)};
const Param modbusRwParams[] = {num("Function", 15), num("RtuId", 14), num("RtuRegister", 16),
                                num("ByteOrder", 22), num("ResetFailed", 23)};
const Param wordMathParams[] = {num("mathtype", 16), num("userb", 14)};
const Param alarmParams[] = {num("user0", 20), num("user1", 22), num("user2", 24),
                             num("user_esik0", 28, AsFloat), num("user_esik1", 32, AsFloat),
                             num("user_esik2", 36, AsFloat)};
const Param yearParams[] = {num("off_date", 16), num("on_date", 12)};
const Param weekParams[] = {num("day", 14), num("off_time", 18), num("on_time", 16)};
const Param anMuxParams[] = {num("user0", 20, AsFloat), num("user1", 24, AsFloat),
                             num("user2", 28, AsFloat), num("user3", 32, AsFloat)};
const Param tempSensParams[] = {num("sensortype", 10)};
const Param pidParams[] = {num("Direction", 74), num("Td", 52, AsFloat), num("Ti", 48, AsFloat),
                           num("Kp", 44, AsFloat), num("Mode", 72),
                           num("ProcessInputMax", 60, AsFloat), num("ProcessInputMin", 56, AsFloat),
                           num("ProcessOutputMax", 68, AsFloat), num("ProcessOutputMin", 64, AsFloat),
                           num("SampleTime", 40, AsFloat), num("TargetPoint", 36, AsFloat)};
const Param tableParams[] = {num("pos", 20), num("size", 18), num("type", 16),
                             num("userB", 22)};
const Param rampParams[] = {num("startvalue", 30, AsFloat), num("endvalue", 34, AsFloat),
                            num("intervaltime", 18)};
const Param tcpParams[] = {num("ListenPort", 16, AsU16), num("ServerIP", 22, AsU32),
                           num("ServerPort", 18, AsU16), num("MediaType", 20, AsU16)};
const Param serialParams[] = {num("Baudrate", 18), num("Databits", 12), num("Parity", 14),
                              num("PortNumber", 8), num("Stopbits", 16), num("PortType", 10)};
const Param logBoxParams[] = {num("Timeout", 12)};
const Param phyCounterParams[] = {num("Offset", 20), num("TimeInterval", 22),
                                  num("TotalTicks", 28), num("TargetTicks", 24),
                                  num("PreTicks", 32), num("UpdateTime", 36)};
const Param pwmParams[] = {num("Channel", 14), num("Duty", 22), num("Frekans", 20)};
const Param rtcGeneratorParams[] = {num("Timing", 20), num("UpdateTime", 24)};
const Param longRegParams[] = {num("value", 12), num("edgetype", 16)};
const Param longMathParams[] = {num("mathtype", 18), num("userb", 14)};
const Param longCmpParams[] = {num("comtype", 24), num("userb", 16), num("userc", 20)};
const Param astroParams[] = {num("enlem", 18), num("boylam", 20), num("ofset", 22)};
const Param stringParams[] = {special("TextOffset", Rule::OptionWord), num("mathType", 12)};
const Param callParams[] = {text("PhoneNumber", 14, 14, Rule::PhoneText)};
const Param ptoParams[] = {num("channel", 24), num("StartCycle", 26), num("StartPulse", 28),
                           num("MoveCycle", 32), num("StopCycle", 34), num("StopPulse", 36),
                           num("TotalPulse", 40)};
const Param floatingMotorParams[] = {num("Current", 24), num("Mas", 20), num("Prev", 28),
                                     num("Tas", 16)};
const Param modbusTableParams[] = {num("RtuRegister", 16, AsU16), num("RegCount", 18, AsU16),
                                   num("RtuId", 14, AsU16), num("Function", 15, AsU16),
                                   num("ByteOrder", 22, AsU16), num("ResetFailed", 23, AsU16)};
const Param runtimeParams[] = {num("UserOlcek", 12, AsU16)};
const Param sysHhmmParams[] = {num("UpdateTime", 10, AsU32)};
const Param macroParams[] = {num("MacroAddress", 20, AsU32), num("MacroSize", 24, AsU16),
                             special("MacroText", Rule::Macro)};
const Param ntpParams[] = {num("NtpPort", 18), num("NtpServer", 14, AsU32)};
const Param pointCalibratorParams[] = {num("x1", 20, AsFloat), num("y1", 24, AsFloat),
                                       num("x2", 28, AsFloat), num("y2", 32, AsFloat)};
const Param rxPacketParams[] = {num("Eof", 20), num("Sof", 16), num("FrameTimeout", 12),
                                num("PaketSize", 14), num("ParseMethod", 10)};
const Param rxParserParams[] = {num("ParseSegmentType", 12), num("ParseValueType", 13),
                                num("SegmentChar", 14, AsU16), num("ValueIndex", 16),
                                num("ValueLen", 18)};
// The message takes bytes 16 to 79 and ValueIndex starts at 80, so the length of 64 cannot grow
// without running into the next field.
const Param txPacketParams[] = {text("MessageBody", 16, 64, Rule::PaddedText), num("AppendValueType", 15),
                                num("CheckSumType", 14), num("ValueIndex", 80), num("ValueLen", 82)};
const Param axisParams[] = {num("BackwardComp", 40), num("CurDir", 50), num("CurPosition", 52),
                            num("CurState", 48), num("EksenNumber", 18), num("EksenRange", 22),
                            num("EksenType", 20), num("EksenUnit", 19), num("EncoderNumber", 21),
                            num("ForwardComp", 38), num("HomePosition", 44),
                            num("HomeSpeed", 36), num("HomingDirection", 42),
                            num("MaxSpeed", 34), num("MovePerRev", 30), num("PulsePerRev", 26)};
const Param axisControlParams[] = {num("AccDuration", 32), num("DecDuration", 36),
                                   num("EksenNumber", 26), num("Movement", 40),
                                   num("StartSpeed", 30), num("WorkSpeed", 28)};
const Param agingMasterParams[] = {num("WorkTogether", 12)};
const Param agingSlaveParams[] = {num("AgingTime", 32), num("FaultTimeout", 30)};
const Param taslinkMainParams[] = {num("Delay", 18, AsU16), num("DestId", 14, AsU16),
                                   num("IP", 20, AsU32), num("SelfId", 10, AsU16),
                                   num("Timeout", 16, AsU16), num("WaitId", 12, AsU16)};
const Param taslinkRegisterParams[] = {num("RemoteBlock", 10), num("RemoteId", 8)};
const Param timePlanParams[] = {num("prev_min", 10), num("Selection", 12, AsU64)};
const Param ioLockedParams[] = {num("Locked", 16), num("LockValue", 18, AsFloat)};
const Param iec101Params[] = {num("AsduAddress", 18), num("LinkAddress", 16),
                              num("ModeOfProtocol", 25), num("Sizeof_AsduAddress", 22),
                              num("Sizeof_COT", 23), num("Sizeof_IOA", 24),
                              num("Sizeof_LinkAddress", 21), num("TypeOfTransmission", 20)};
const Param dnp3Params[] = {num("LocalAddress", 16)};
// Older documents lack the last three elements; they load with fixed defaults.
const Param iec104Params[] = {num("AsduAddress", 16, AsU16), num("T0", 18, AsU16),
                              num("T1", 19, AsU16), num("T2", 20, AsU16), num("T3", 21, AsU16),
                              num("K", 22, AsU16), num("W", 24, AsU16),
                              numOr("GroupCount", 26, AsU16, 2), numOr("ClientCount", 28, AsU16, 5),
                              numOr("ObjectSetSelection", 30, AsInt, 1)};
// The element is called value, as in registerParams, but it is a float here. For this category
// readParams also accepts user0 when value is missing.
const Param analogRegParams[] = {num("value", 12, AsFloat), num("edgetype", 16)};
const Param changeDetectParams[] = {num("DetectMethod", 12, AsU16), num("Level", 14, AsFloat)};
// The three texts lie back to back: 16 + 64 = 80, 80 + 64 = 144, 144 + 64 = 208. The last two rows
// share the word at 208, and the CleanSession row reads both of them.
const Param mqttParams[] = {text("ClientId", 16, 64, Rule::FixedText), text("ClientUser", 80, 64, Rule::FixedText),
                            text("ClientPass", 144, 64, Rule::FixedText),
                            special("CleanSession", Rule::CleanSession, 208),
                            special("KeepAlive", Rule::KeepAlive, 208)};
const Param serialGwParams[] = {num("BufferSize", 16), num("BufferTimeout", 18)};
const Param snmpAgentParams[] = {text("ReadCommunity", 12, 16, Rule::FixedText),
                                 text("WriteCommunity", 28, 16, Rule::FixedText),
                                 num("AgentListenPort", 48)};
const Param snmpTrapParams[] = {num("AlarmControl", 18), num("LevelHighorPrev", 24, AsFloat),
                                num("LevelLow", 20, AsFloat), num("ManagerIp", 12, AsU32),
                                num("ManagerTrapPort", 16)};
const Param dnsParams[] = {num("DNSServer1IP", 12, AsU32), num("DNSServer2IP", 16, AsU32),
                           num("DefaultIP", 20, AsU32), num("Url", 30, AsU16),
                           num("DnsTimeout", 28, AsU16)};
const Param daliParams[] = {num("AddresByte", 23, AsU16), num("DaliBusNo", 22, AsU16),
                            num("DataByte1", 24, AsU16), num("DataByte2", 25, AsU16),
                            num("NumberofDataByte", 26, AsU16)};
const Param daliManagerParams[] = {num("DaliBusNo", 42, AsU16), num("Addres", 43, AsU16),
                                   num("AddresType", 44, AsU16), num("DimValue", 48, AsU16),
                                   num("SceneNo", 50, AsU16)};

struct ParamSet
{
    const Param *params = nullptr;
    int count = 0;
};

// The count is deduced from the array, so adding a row to a table needs no change elsewhere.
template<int N>
constexpr ParamSet set(const Param (&params)[N])
{
    return ParamSet{params, N};
}

// Categories that are not listed, such as 2 and 12, get an empty set. The loops in writeParams and
// readParams then do nothing, and what is left for those two is handled after the loops.
ParamSet paramsOfCategory(int category)
{
    switch (category) {
    case 3: return set(wordParams);
    case 4: return set(analogParams);
    case 7: return set(timerParams);
    case 9: return set(counterParams);
    case 10: return set(smsParams);
    case 11: return set(registerParams);
    case 13: return set(modbusParams);
    case 14: return set(modbusRwParams);
    case 16: return set(wordMathParams);
    case 17: return set(alarmParams);
    case 18: return set(yearParams);
    case 19: return set(weekParams);
    case 20: return set(anMuxParams);
    case 21: return set(tempSensParams);
    case 22: return set(pidParams);
    case 24: return set(tableParams);
    case 25: return set(rampParams);
    case 27: return set(tcpParams);
    case 28: return set(serialParams);
    case 29: return set(logBoxParams);
    case 30: return set(phyCounterParams);
    case 31: return set(pwmParams);
    case 32: return set(rtcGeneratorParams);
    case 33: return set(longRegParams);
    case 34: return set(longMathParams);
    case 35: return set(longCmpParams);
    case 36: return set(astroParams);
    case 38: return set(stringParams);
    case 39: return set(callParams);
    case 40: return set(ptoParams);
    case 41: return set(floatingMotorParams);
    case 42: return set(modbusTableParams);
    case 43: return set(runtimeParams);
    case 45: return set(sysHhmmParams);
    case 48: return set(macroParams);
    case 50: return set(ntpParams);
    case 51: return set(pointCalibratorParams);
    case 52: return set(rxPacketParams);
    case 53: return set(rxParserParams);
    case 54: return set(txPacketParams);
    case 55: return set(axisParams);
    case 56: return set(axisControlParams);
    case 57: return set(agingMasterParams);
    case 58: return set(agingSlaveParams);
    case 59: return set(taslinkMainParams);
    case 60: return set(taslinkRegisterParams);
    case 61: return set(timePlanParams);
    case 62: return set(ioLockedParams);
    case 63: return set(iec101Params);
    case 64: return set(dnp3Params);
    case 65: return set(iec104Params);
    case 66: return set(analogRegParams);
    case 68: return set(changeDetectParams);
    case 69: return set(mqttParams);
    case 71: return set(serialGwParams);
    case 72: return set(snmpAgentParams);
    case 73: return set(snmpTrapParams);
    case 74: return set(dnsParams);
    case 75: return set(daliParams);
    case 76: return set(daliManagerParams);
    default: return ParamSet{};
    }
}

// For this type in categories 2 and 12 the record also holds a truth table word. It is saved as
// tableData outside the parameter tables, because it depends on the type and not just on the
// category.
constexpr int CustomGateType = 105;
constexpr int AnalogRegisterCategory = 66;
constexpr int TruthTableOffset = 16; // output slot 2 of a basic gate
constexpr int IoBlockLocalNoOffset = 8;
constexpr quint16 CleanSessionBit = 0x8000;

// Whether a field of that many bytes at that offset lies inside the record.
bool fits(int category, int offset, int length)
{
    // Guards each access to a record by offset: a row that does not fit the record of its category
    // is skipped, for writing as for reading. A two-byte field at offset 16 needs a record of at
    // least 18 bytes.
    return offset >= 0 && offset + length <= BlockRecords::recordSize(category);
}

using Kind = BlockLayout::FieldKind;

// A number field's kind and width as the record layout gives them; the words of
// input slots that some categories keep parameters in are 16 bits.
Kind kindOf(int category, const Param &p)
{
    // A position that the layout does not list counts as a 16-bit word. The width used by the
    // bounds check and by the store follows from this result.
    const BlockLayout::Field *field = BlockLayout::fieldAt(category, p.offset);
    return field ? field->kind : BlockLayout::U16;
}

int widthBytes(Kind kind)
{
    switch (kind) {
    case BlockLayout::U8: return 1;
    case BlockLayout::U16:
    case BlockLayout::I16: return 2;
    case BlockLayout::U64: return 8;
    // The remaining number kinds, U32, I32 and F32, take four bytes.
    default: return 4;
    }
}

QString numberText(const FBlock_t *b, const Param &p, Kind kind)
{
    switch (kind) {
    case BlockLayout::U8: return QString::number(FBlockField::readU8(b, p.offset));
    case BlockLayout::U16: return QString::number(FBlockField::readU16(b, p.offset));
    case BlockLayout::U32: return QString::number(FBlockField::readU32(b, p.offset));
    case BlockLayout::U64: return QString::number(FBlockField::readU64(b, p.offset));
    case BlockLayout::I16: return QString::number(FBlockField::readI16(b, p.offset));
    case BlockLayout::I32: return QString::number(FBlockField::readI32(b, p.offset));
    case BlockLayout::F32: return floatText(FBlockField::readF32(b, p.offset));
    default: return QString();
    }
}

// Stores the low bits of an integer value into the field.
void storeInteger(FBlock_t *b, const Param &p, Kind kind, quint64 value)
{
    // Extra high bits are cut off: 300 stored in a U8 field leaves 44, and -1 in a 16-bit field
    // leaves 65535. Signed and unsigned fields of one width share a case because their bits are
    // the same.
    switch (kind) {
    case BlockLayout::U8: FBlockField::writeU8(b, p.offset, quint8(value)); break;
    case BlockLayout::U16:
    case BlockLayout::I16: FBlockField::writeU16(b, p.offset, quint16(value)); break;
    case BlockLayout::U32:
    case BlockLayout::I32: FBlockField::writeU32(b, p.offset, quint32(value)); break;
    case BlockLayout::U64: FBlockField::writeU64(b, p.offset, value); break;
    // The value goes through qint64 first to get its sign back. Without that, -1 would arrive as
    // the largest quint64 and be stored as about 1.8e19.
    case BlockLayout::F32: FBlockField::writeF32(b, p.offset, float(qint64(value))); break;
    default: break;
    }
}

// An int read of a signed 32-bit field also takes the unsigned spelling of its bits,
// as files written before the field was known to be signed hold it.
qint64 intOfText(const QString &text, Kind kind)
{
    // Example: "4294967295" does not fit an int, so for an I32 field it is read as unsigned and
    // its bits give -1. For other kinds, and for text that is no number, the result is 0.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok || kind != BlockLayout::I32)
        return value;
    return qint64(qint32(text.toUInt()));
}

void storeNumber(FBlock_t *b, const Param &p, Kind kind, const QString &text)
{
    // The row says how to parse and the kind says how to store, and the two meet differently at
    // the limits. For a 16-bit field, "70000" read as Int keeps its low bits, 4464, while read as
    // UInt16 the parse fails and 0 is stored.
    switch (p.read) {
    case Read::Int: storeInteger(b, p, kind, quint64(intOfText(text, kind))); break;
    case Read::UInt16: storeInteger(b, p, kind, text.toUShort()); break;
    case Read::UInt32: storeInteger(b, p, kind, text.toUInt()); break;
    case Read::UInt64: storeInteger(b, p, kind, text.toULongLong()); break;
    case Read::Float:
        if (kind == BlockLayout::F32)
            FBlockField::writeF32(b, p.offset, floatOfText(text));
        else
            storeInteger(b, p, kind, quint64(qint64(text.toDouble())));
        // Reached for float text going into an integer field as well: the fraction is cut off
        // there, so "3.9" is stored as 3.
        break;
    }
}

// XML cannot carry a zero character, and the device reads these fields up to
// the first zero: stored text ends there.
QString cutAtZero(const QString &text)
{
    const int zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

// A fixed-size device field stops at its first zero; the rest must be carriable.
QString carriableFieldText(const QString &text)
{
    // The cut comes first, so characters behind the zero do not count as dropped and the user is
    // not told about text that the field would not have held.
    return carriableText(cutAtZero(text));
}

QString charFieldText(const FBlock_t *b, const Param &p)
{
    const char *field = reinterpret_cast<const char *>(FBlockField::bytes(b)) + p.offset;
    switch (p.rule) {
    case Rule::PhoneText: {
        // The search for the end is bounded by the field's length, because a number that fills the
        // field has no zero behind it.
        const int n = int(qstrnlen(field, p.length));
        return QString::fromLatin1(field, n);
    }
    case Rule::PaddedText: {
        // Here the text ends at its first zero and the blanks before that go as well, since blanks
        // are the padding of this field.
        QString t = cutAtZero(QString::fromLatin1(field, p.length));
        int end = t.size();
        while (end > 0 && t.at(end - 1) == QLatin1Char(' '))
            --end;
        return t.left(end);
    }
    case Rule::FixedText: {
        // Trailing blanks go first, then trailing zeros, and then the text is cut at a zero that
        // is left inside. A blank that stands before the zeros therefore survives: "ab " followed
        // by zeros comes back as "ab ", where PaddedText would give "ab".
        QString t = QString::fromLatin1(field, p.length);
        int end = t.size();
        while (end > 0 && t.at(end - 1) == QLatin1Char(' '))
            --end;
        while (end > 0 && t.at(end - 1) == QChar(0))
            --end;
        return cutAtZero(t.left(end));
    }
    default:
        return QString();
    }
}

void storeCharField(FBlock_t *b, const Param &p, const QString &text)
{
    uchar *field = FBlockField::bytes(b) + p.offset;
    if (p.rule == Rule::PaddedText) {
        // The whole field is overwritten, padding included, so nothing of an earlier and longer
        // message remains.
        std::memcpy(field, latin1Field(text, p.length, MessagePadding).constData(), p.length);
        return;
    }
    // Phone numbers and fixed texts: as many bytes as characters, at most the field.
    const QByteArray bytes = text.toLatin1();
    // Bytes behind the copied text are left as they are. A text as long as the field leaves no
    // room for a closing zero, which is why charFieldText limits its reads by the length.
    const int n = qMin(bytes.size(), int(p.length));
    std::memcpy(field, bytes.constData(), size_t(n));
}

template<typename Writer>
void writeParams(Writer &xml, const BlockLoadData_t *block)
{
    // The block must have a record; writeBlock calls this after testing for one.
    const FBlock_t *b = block->fblock;
    const int category = block->blockCategory;
    const int type = b->fbdType;
    const ParamSet params = paramsOfCategory(category);
    for (int i = 0; i < params.count; ++i) {
        const Param &p = params.params[i];
        // These rows belong to type 9 alone. For other types of the category the bytes are neither
        // written nor read as these parameters.
        if (p.smsReceiverOnly && type != 9)
            continue;
        switch (p.rule) {
        case Rule::Number: {
            const Kind kind = kindOf(category, p);
            if (fits(category, p.offset, widthBytes(kind)))
                writeText(xml, p.name, numberText(b, p, kind));
            break;
        }
        case Rule::OptionWord:
            writeUNumber(xml, p.name, b->options);
            break;
        case Rule::PhoneText:
        case Rule::PaddedText:
        case Rule::FixedText:
            if (fits(category, p.offset, p.length))
                writeText(xml, p.name, charFieldText(b, p));
            break;
        case Rule::Macro:
            writeCData(xml, p.name, block->blockText);
            break;
        case Rule::CleanSession:
            // Splits the shared word: 0x803C is written as CleanSession 1 and, by masking bit 15
            // off, as KeepAlive 60.
            writeFlag(xml, p.name, FBlockField::readU16(b, p.offset) & CleanSessionBit);
            break;
        case Rule::KeepAlive:
            writeUNumber(xml, p.name, FBlockField::readU16(b, p.offset) & quint16(~CleanSessionBit));
            break;
        }
    }
    if (type == CustomGateType && (category == 2 || category == 12) && fits(category, TruthTableOffset, 2))
        writeUNumber(xml, "tableData", FBlockField::readU16(b, TruthTableOffset));
}

// Fills the parameter part of a fresh record. The type is an argument because the record's own
// fbdType is set after this call. blockText is assigned for a category with a Macro row and
// otherwise left alone.
void readParams(const ChildElements &children, FBlock_t *b, int category, int type, QString *blockText,
                int localBlockNo)
{
    const ParamSet params = paramsOfCategory(category);
    for (int i = 0; i < params.count; ++i) {
        const Param &p = params.params[i];
        if (p.smsReceiverOnly && type != 9)
            continue;
        // The lookup is done before the rule is examined, so it marks the element as used even
        // where nothing is stored. Otherwise TextOffset would count as unread, be kept, and appear
        // twice in the next saved file.
        const ChildElement *e = children.find(p.name);
        switch (p.rule) {
        case Rule::Number: {
            const Kind kind = kindOf(category, p);
            if (!fits(category, p.offset, widthBytes(kind)))
                break;
            // Applies to a missing element. One that is present but holds no number is read like
            // any other and does not get the default.
            if (!e && p.hasAbsentValue) {
                storeInteger(b, p, kind, quint64(qint64(p.absentValue)));
                break;
            }
            QString text = e ? carriableText(textOf(*e)) : QString();
            // The analogue register of older documents keeps its value in user0.
            if (!e && category == 66 && qstrcmp(p.name, "value") == 0)
                text = children.text("user0");
            // For an absent element the text is empty, which the integer reads turn into 0. The
            // field is written in any case, so its value does not depend on what the record held
            // before.
            storeNumber(b, p, kind, text);
            break;
        }
        case Rule::PhoneText:
        case Rule::PaddedText:
        case Rule::FixedText:
            if (fits(category, p.offset, p.length))
                storeCharField(b, p, e ? carriableFieldText(textOf(*e)) : QString());
            break;
        case Rule::Macro:
            *blockText = e ? carriableText(textOf(*e)) : QString();
            break;
        case Rule::CleanSession: {
            // KeepAlive sets the whole word, then CleanSession sets or clears bit 15.
            quint16 word = children.text("KeepAlive").toUShort();
            // Example: KeepAlive "60" gives 0x003C, and CleanSession "1" makes it 0x803C. Bit 15
            // follows CleanSession alone, even when the KeepAlive number itself had that bit set.
            if ((e ? textOf(*e) : QString()).toUShort() != 0)
                word |= CleanSessionBit;
            else
                word &= quint16(~CleanSessionBit);
            FBlockField::writeU16(b, p.offset, word);
            break;
        }
        // Nothing is stored here. The option word is set from the Options element in
        // blockFromChildren, and KeepAlive was taken along with CleanSession.
        case Rule::OptionWord:
        case Rule::KeepAlive:
            break;
        }
    }
    // Not read from a parameter element but handed in by the caller, which has read LocalBlockNo.
    if (category == 12)
        FBlockField::writeU16(b, IoBlockLocalNoOffset, quint16(localBlockNo));
}

bool isAnalogueInputType(int type)
{
    // The types that have an ainConfig. blockFromChildren and writeBlock both ask here, so the
    // settings are loaded and saved for the same set of types.
    return type == 30 || type == 34 || type == 119 || type == 120;
}

void noteUndefinedCategory(int blockNo, int category)
{
    // The diagram's name is copied into the message now, because the message may be shown later,
    // when t_loadingName has been cleared. A caller that collects messages gets them in its list
    // and no box opens for them.
    const KvoFileProcessor::LoadMessage message{t_loadingName, blockNo, category};
    if (t_loadMessages)
        t_loadMessages->append(message);
    else
        onGuiThread([message] { KvoFileProcessor::showLoadMessages({message}); });
}

template<typename Writer>
void writeStoredRoute(Writer &xml, const ArrowLoadData_t *arrow)
{
    // The two lists are read in pairs, so a longer one is cut to the length of the shorter.
    const int n = qMin(arrow->routeDx.size(), arrow->routeDy.size());
    for (int i = 0; i < n; ++i) {
        const double dy = arrow->routeDy.at(i);
        // A step is horizontal when its vertical part is zero. The pair 40, 0 becomes a horizontal
        // segment of 40, and 0, -20 a vertical one of -20; arrowFromChildren turns them back into
        // the same pairs.
        const bool horizontal = dy == 0.0;
        xml.writeEmptyElement(QStringLiteral("segment"));
        xml.writeAttribute(QStringLiteral("orientation"),
                           horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
        xml.writeAttribute(QStringLiteral("length"), floatText(float(horizontal ? arrow->routeDx.at(i) : dy)));
    }
}

template<typename Writer>
bool writeDiagram(Writer &xml, ProjectData *data)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("DiagramFile"));
    // Stays the outermost placer up to the end of this function. The placers of items, devices and
    // scene live in inner scopes, so they have handed over again when the document's next element
    // is written.
    KeptPlacer keptInDocument(data->keptRootElements);
    keptInDocument.after(xml, QLatin1String());
    // writeText places the elements kept behind DiagramVersion by itself. DevicesInfo, ItemList
    // and Scene are closed by hand, so each of them needs its own call of after.
    writeText(xml, "DiagramVersion", QString::fromLatin1(DiagramVersion));
    static const KeptElements none;
    // An old device list the project has not taken stays in the file.
    if (!data->deviceCodes.isEmpty()) {
        xml.writeStartElement(QStringLiteral("DevicesInfo"));
        {
            // Constructed for its effect alone: while it lives no placer is active, so the device
            // elements are not compared with the names the document's placer waits for.
            const KeptPlacer nothingKept(none);
            writeNumber(xml, "NumberOfDevices", data->deviceCodes.size());
            for (int i = 0; i < data->deviceCodes.size(); ++i)
                writeNumber(xml, ("DeviceModel" + QByteArray::number(i)).constData(), data->deviceCodes.at(i));
        }
        xml.writeEndElement(); // DevicesInfo
        keptInDocument.after(xml, QLatin1String("DevicesInfo"));
    }
    xml.writeStartElement(QStringLiteral("ItemList"));

    // The record stays with the project afterwards, so a project without a scene has one once it
    // has been written.
    if (!data->scene)
        data->scene = new SceneLoadData_t;
    // Counted afresh at each save, over the lists written below and with the kept items included.
    // A count loaded from a file is replaced.
    data->scene->itemCount = data->blocks.size() + data->blockPacks.size() + data->groupRects.size()
                             + data->libConnectors.size() + data->lineLabels.size() + data->arrows.size()
                             + data->textItems.size() + data->keptItems.size();

    // Items come out grouped by kind in this fixed order, so a document whose kinds were mixed is
    // regrouped when it is saved. Within a kind the order of the list is kept.
    for (BlockLoadData_t *block : qAsConst(data->blocks))
        writeBlock(xml, block);
    for (const KeptItemLoadData_t *kept : qAsConst(data->keptItems))
        writeKeptItem(xml, kept);
    for (const BlockLoadData_t *pack : qAsConst(data->blockPacks))
        writeBlockPack(xml, pack);
    for (const LibIOConnectorLoadData_t *connector : qAsConst(data->libConnectors))
        writeConnector(xml, connector);
    for (const LLabelLoadData_t *label : qAsConst(data->lineLabels))
        writeLineLabel(xml, label);
    for (ArrowLoadData_t *arrow : qAsConst(data->arrows))
        writeArrow(xml, arrow);
    for (const TextItemLoadData_t *text : qAsConst(data->textItems))
        writeTextItem(xml, text);
    for (const BlockGroupRectLoadData_t *group : qAsConst(data->groupRects))
        writeGroup(xml, group);
    {
        KeptPlacer keptInList(data->keptListElements);
        keptInList.rest(xml);
    }
    xml.writeEndElement(); // ItemList
    keptInDocument.after(xml, QLatin1String("ItemList"));

    xml.writeStartElement(QStringLiteral("Scene"));
    {
        KeptPlacer keptInScene(data->scene->keptElements);
        keptInScene.after(xml, QLatin1String());
        writeNumber(xml, "SceneRectWidth", data->scene->sceneRectWidth);
        writeNumber(xml, "SceneRectHeight", data->scene->sceneRectHeight);
        writeNumber(xml, "ItemCount", data->scene->itemCount);
        keptInScene.rest(xml);
    }
    xml.writeEndElement(); // Scene
    keptInDocument.after(xml, QLatin1String("Scene"));
    // Catches kept elements whose neighbour was not written, for instance one that followed
    // DevicesInfo when the project has no device codes.
    keptInDocument.rest(xml);
    xml.writeEndElement(); // DiagramFile
    xml.writeEndDocument();
    // The writer records errors while it works, so they are asked for once, after the last tag.
    return !xml.hasError();
}

// The document as the file holds it. False when a text holds a character that
// XML cannot carry.
bool diagramBytes(ProjectData *data, QByteArray *bytes)
{
    // About what the items take in a file.
    bytes->reserve(1024 + 1200 * data->blocks.size() + 450 * data->arrows.size() + 300 * data->lineLabels.size());
    PlainXmlWriter xml(bytes);
    return writeDiagram(xml, data);
}

// The document's text as QXmlSimpleReader decodes its bytes: after a byte order
// mark or in the declared encoding, else as UTF-8, piece by piece as it reads.
QString decodedDocument(const QByteArray &data)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QBuffer buffer;
    buffer.setData(data);
    QXmlInputSource source(&buffer);
    QString text;
    text.reserve(data.size());
    for (;;) {
        // Each call fetches the next piece and data returns that piece, so the pieces have to be
        // joined here. An empty piece ends the loop.
        source.fetchData();
        const QString piece = source.data();
        if (piece.isEmpty())
            return text; // where the reader would see the document's end
        text += piece;
    }
    QT_WARNING_POP
}

// Parses as QDomDocument::setContent does, but keeps texts of white space only
// (a name of one blank is a name), makes line ends line feeds and decodes
// references to characters beyond 16 bits.
bool parseKeepingBlankTexts(const QByteArray &data, QDomDocument *document, QString *message, int *line, int *column)
{
    return DomReader::parse(decodedDocument(data), document, message, line, column);
}

QString notValidXml(int line, int column, const QString &message)
{
    return QStringLiteral("The diagram file is not valid XML (line %1, column %2): %3").arg(line).arg(column).arg(message);
}

// The line (from 1) of the document's character at.
int lineAt(const QString &document, const QChar *at)
{
    return 1 + int(std::count(document.constData(), at, QLatin1Char('\n')));
}

// A block pack diagram may hold no physical I/O, no line labels and no block packs.
bool violatesSubroutineRule(const ProjectData *data)
{
    for (const BlockLoadData_t *block : data->blocks) {
        // A block without a record counts as type -1, which matches neither of the two I/O types.
        const int type = block->fblock ? int(block->fblock->fbdType) : -1;
        if (type == 28 || type == 29 || !data->lineLabels.isEmpty() || !data->blockPacks.isEmpty())
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Document

QString KvoFileProcessor::LoadMessage::text() const
{
    return QStringLiteral("IO Error on block :%1 . Undefined category :%2").arg(blockNo).arg(category);
}

// Opens a message box when the application has widgets, so it has to run on the GUI thread then.
// noteUndefinedCategory gets here through onGuiThread. All messages share one box, a line for
// each, with the diagram's name in front where it is known.
void KvoFileProcessor::showLoadMessages(const LoadMessages &messages)
{
    if (messages.isEmpty())
        return;
    QStringList lines;
    for (const LoadMessage &message : messages)
        lines.append(message.diagram.isEmpty() ? message.text() : message.diagram + QStringLiteral(": ") + message.text());
    const QString text = lines.join(QLatin1Char('\n'));
    // Programs without widgets keep the messages in the event log.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        EventLogger::logData(text.toUtf8().constData());
        return;
    }
    QMessageBox box;
    box.setText(text);
    UserPrompt::exec(box);
}

// Returns a diagram that the caller owns, or null with the reason in errorText when that is given.
// The plain reader, the DOM reader and the making of kept elements can each end the load.
ProjectData *KvoFileProcessor::loadFileData(const QByteArray &data, QString *errorText, const QString &diagramName,
                                            LoadMessages *messages)
{
    EventLogger::logData("loadFileData starts...");
    DiagramElements elements;
    // Three outcomes: the plain reader succeeds; it refuses with a reason, which is final; or it
    // fails without a reason, and then the DOM reader decides.
    if (!readDiagramElements(data, &elements) && elements.refusal.isEmpty()) {
        // What the plain reader refuses, the DOM reader decides on, and tells why.
        QDomDocument document;
        if (!parseDocument(data, &document, errorText))
            return nullptr;
        // Drops whatever the failed attempt had already collected, so that children from the two
        // readers do not mix. The text for the attribute order has to be set before the elements
        // are read, since kept elements are made during that reading and ask for it.
        elements = DiagramElements();
        elements.attributeOrder.setText(decodedDocument(data));
        readDiagramElements(document.documentElement(), &elements);
    }
    ProjectData *diagram = nullptr;
    if (elements.refusal.isEmpty()) {
        // Set for the length of the reading, so that messages raised deep inside the item readers
        // carry the diagram's name and reach the caller's list. Both are cleared again so that a
        // later read on this thread does not use them.
        t_loadingName = diagramName;
        t_loadMessages = messages;
        diagram = diagramFromElements(elements);
        t_loadMessages = nullptr;
        t_loadingName.clear();
    }
    // A kept element read otherwise than the plain reader read it is read in two ways.
    if (!elements.refusal.isEmpty()) {
        // A refusal can still arise while diagramFromElements makes the kept elements, which is
        // after the diagram exists. The diagram is then discarded whole and the reason returned.
        if (diagram) {
            diagram->erase();
            delete diagram;
        }
        if (errorText)
            *errorText = elements.refusal;
        return nullptr;
    }
    EventLogger::logData("loadFileData finish...");
    return diagram;
}

bool KvoFileProcessor::parseDocument(const QByteArray &data, QDomDocument *document, QString *errorText)
{
    QString message;
    int line = 0;
    int column = 0;
    if (parseKeepingBlankTexts(data, document, &message, &line, &column))
        return true;
    if (errorText)
        *errorText = notValidXml(line, column, message);
    return false;
}

ProjectData *KvoFileProcessor::loadXmlData(const QDomDocument &document)
{
    return readDiagramData(document.documentElement());
}

ProjectData *KvoFileProcessor::readDiagramData(const QDomElement &root)
{
    // No text is set for the attribute order here, so kept elements get their attributes in the
    // order of the DOM. When the document is refused the caller sees null and not the reason.
    DiagramElements elements;
    if (!readDiagramElements(root, &elements))
        return nullptr;
    return diagramFromElements(elements);
}

namespace {

// The elements of the document that are read: the first of each name.
const QLatin1String ReadRootElements[] = {QLatin1String("DiagramVersion"), QLatin1String("DevicesInfo"),
                                          QLatin1String("ItemList"), QLatin1String("Scene")};

// Of those, the ones a second of the same name would make two readings of: a save
// writes the first where the writer puts it, and the second could come before it then.
bool isReadOnce(QStringView name)
{
    // DiagramVersion is left out on purpose of these tests: a second one does not refuse the
    // document but is kept like an unknown element.
    return sameName(name, QLatin1String("DevicesInfo")) || sameName(name, QLatin1String("ItemList"))
           || sameName(name, QLatin1String("Scene"));
}

QString readTwiceRefusal(QStringView name, int firstLine, int secondLine)
{
    return QStringLiteral("The diagram file holds two %1 elements (lines %2 and %3), and only one can be read.")
        .arg(name.toString())
        .arg(firstLine)
        .arg(secondLine);
}

bool readDiagramElements(const QDomElement &root, DiagramElements *elements)
{
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.tagName();
        if (!isReadOnce(name))
            continue;
        // The first child of that name is looked up again for each candidate. If it is another
        // element than e, then e is a second one and the document is refused before anything has
        // been collected.
        const QDomElement first = root.firstChildElement(name);
        if (first != e) {
            elements->refusal = readTwiceRefusal(name, first.lineNumber(), e.lineNumber());
            return false;
        }
    }
    // Each call appends to the same children list and remembers its own range, so the order of
    // these calls need not follow the file.
    elements->scene = elements->appendChildrenOf(root.firstChildElement(QStringLiteral("Scene")));
    elements->devices = elements->appendChildrenOf(root.firstChildElement(QStringLiteral("DevicesInfo")));
    const QDomElement itemList = root.firstChildElement(QStringLiteral("ItemList"));
    const QString itemTag = QStringLiteral("Item");
    for (QDomElement e = itemList.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == itemTag)
            elements->items.append(elements->appendChildrenOf(e));
        else
            elements->listKept.append(keptElementOf(e, elements->attributeOrder));
    }
    // The rest of the document is kept, each after the read element it followed.
    QSet<QString> read;
    QString after;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.tagName();
        const bool known = std::any_of(std::begin(ReadRootElements), std::end(ReadRootElements),
                                       [&name](QLatin1String n) { return name == n; });
        // The first element of a known name was read above and becomes the anchor for what follows
        // it. Unknown ones, and a second DiagramVersion, fall through and are kept, and they do
        // not become anchors.
        if (known && !read.contains(name)) {
            read.insert(name);
            after = name;
            continue;
        }
        KeptElement kept = keptElementOf(e, elements->attributeOrder);
        kept.after = after;
        elements->rootKept.append(kept);
    }
    return true;
}

// Tells the first child of a name from later ones with the same name.
class RepeatedNames
{
public:
    // Moves on to the next parent without clearing anything. Each name remembers the number of the
    // parent it was last seen in: if Notes was last seen in parent 4, it is new in parent 5, and a
    // second Notes in parent 5 is a repeat.
    void startParent() { ++m_parent; }

    bool repeated(QStringView name)
    {
        const int id = idOf(name);
        const bool seen = m_lastParent.at(id) == m_parent;
        m_lastParent[id] = m_parent;
        return seen;
    }

private:
    int idOf(QStringView name)
    {
        // Children come in much the same order in every item: look after the last name first.
        const int n = m_names.size();
        // Starts behind the last hit and wraps, as ChildElements::find does. The comparisons add
        // up when an unknown name appears, which happens once for each distinct name.
        for (int i = 0; i < n; ++i) {
            const int at = (m_next + i) % n;
            if (m_names.at(at) == name) {
                m_next = at + 1;
                return at;
            }
        }
        m_names.append(name);
        // No parent has the number 0, since startParent is called before the first child and makes
        // it 1. A new name is therefore not taken for a repeat.
        m_lastParent.append(0);
        m_next = 0;
        return n;
    }

    // Views of the document's text, which must outlive this object.
    QVector<QStringView> m_names;
    QVector<int> m_lastParent;
    int m_parent = 0;
    int m_next = 0;
};

// Appends the children of the reader's current element, up to its end tag.
DiagramElements::Range readChildElements(PlainXmlReader &xml, RepeatedNames &names, DiagramElements *elements)
{
    DiagramElements::Range range{elements->children.size(), 0};
    // Has to come before the first child, or names of the previous parent would count as already
    // seen in this one.
    names.startParent();
    while (xml.readNextStartElement()) {
        ChildElement child;
        child.name = xml.name();
        // Works because the name is a view into the document itself, where the character before a
        // start tag's name is its opening bracket. A copy of the name would not allow this step.
        const QChar *start = child.name.data() - 1; // its '<'
        child.repeated = names.repeated(child.name);
        if (!xml.attributes().isEmpty())
            child.attributes = xml.attributes();
        // Stays null when the text lies in one piece in the document and can be viewed there. When
        // the reader had to put it together, the view would point into this local string, so the
        // string is moved into elements and viewed there.
        QString assembled;
        child.text = xml.readElementText(&assembled);
        if (!assembled.isNull())
            child.text = elements->keep(std::move(assembled));
        // Spans the element from its opening bracket to the reader's position behind the end tag.
        // keptElementOf parses this stretch again if the element has to be kept.
        child.source = QStringView(start, xml.position());
        elements->children.append(std::move(child));
    }
    range.count = elements->children.size() - range.begin;
    return range;
}

bool readDiagramElements(const QByteArray &data, DiagramElements *elements)
{
    // All of it: a zero byte does not end the document.
    elements->document = QString::fromUtf8(data.constData(), data.size());
    // About one child element in every 30 characters of a diagram.
    elements->children.reserve(elements->document.size() / 30);
    // The reader and the views it hands out refer to elements->document, so that text must not be
    // changed from here on.
    PlainXmlReader xml(elements->document);
    if (!xml.readNextStartElement())
        return false;
    RepeatedNames names;
    bool haveVersion = false;
    bool haveScene = false;
    bool haveDevices = false;
    bool haveItems = false;
    // An element no reader takes is kept whole: its source, from its '<' on.
    const auto skipped = [&xml]() {
        // The start is taken before skipping, because the reader's current name is another one
        // afterwards.
        const QChar *start = xml.name().data() - 1;
        xml.skipCurrentElement();
        return QStringView(start, xml.position());
    };
    // The read element of the document that the last one kept followed.
    QString after;
    // Where the first DevicesInfo, ItemList and Scene were read (the end of their start tags).
    QVector<QPair<QStringView, const QChar *>> readOnce;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (isReadOnce(name)) {
            const auto first = std::find_if(readOnce.cbegin(), readOnce.cend(),
                                            [name](const QPair<QStringView, const QChar *> &read) {
                                                return read.first == name;
                                            });
            if (first != readOnce.cend()) {
                // Records the first duplicate and reads on. The rest still has to be checked,
                // because a document that turns out not to be plain XML goes to the DOM reader,
                // and this refusal is dropped then.
                if (elements->refusal.isEmpty())
                    elements->refusal = readTwiceRefusal(name, lineAt(elements->document, first->second),
                                                         lineAt(elements->document, xml.position()));
                xml.skipCurrentElement();
                continue;
            }
            // The position is noted for the message, which gives the line of the first element
            // beside that of the second.
            readOnce.append({name, xml.position()});
        }
        if (!haveItems && sameName(name, QLatin1String("ItemList"))) {
            haveItems = true;
            while (xml.readNextStartElement()) {
                if (sameName(xml.name(), QLatin1String("Item")))
                    elements->items.append(readChildElements(xml, names, elements));
                else
                    elements->listKept.append(keptElementOf(*elements, skipped()));
            }
        } else if (!haveScene && sameName(name, QLatin1String("Scene"))) {
            haveScene = true;
            elements->scene = readChildElements(xml, names, elements);
        } else if (!haveDevices && sameName(name, QLatin1String("DevicesInfo"))) {
            haveDevices = true;
            elements->devices = readChildElements(xml, names, elements);
        } else if (!haveVersion && sameName(name, QLatin1String("DiagramVersion"))) {
            haveVersion = true;
            xml.skipCurrentElement();
        } else {
            KeptElement kept = keptElementOf(*elements, skipped());
            kept.after = after;
            elements->rootKept.append(kept);
            // Skips the assignment to after below: a kept element is not an anchor, so several in
            // a row all follow the same read element.
            continue;
        }
        after = name.toString();
    }
    // What is no plain XML is the DOM reader's to decide on, refusal and all.
    if (!xml.finish()) {
        // An empty refusal tells loadFileData to try the DOM reader, which looks for duplicates on
        // its own.
        elements->refusal.clear();
        return false;
    }
    return elements->refusal.isEmpty();
}

ProjectData *diagramFromElements(const DiagramElements &elements)
{
    auto *data = new ProjectData;
    data->scene = sceneFromChildren(ChildElements(elements, elements.scene));
    // Must follow sceneFromChildren: the lookups of the reader set the used flags by which unread
    // children are recognised. The same order holds for each item below, where unread is called
    // after its reader.
    data->scene->keptElements = unreadChildren(elements, elements.scene);
    data->deviceCodes = devicesFromChildren(ChildElements(elements, elements.devices));
    data->keptRootElements = elements.rootKept;
    data->keptListElements = elements.listKept;

    // Text that XML cannot carry would make every later save fail: it is dropped
    // here, and the items that lost some are named once.
    QStringList repaired;
    for (const DiagramElements::Range &range : elements.items) {
        const ChildElements item(elements, range);
        // Reset for each item, so that a loss found below belongs to this item and not to an
        // earlier one.
        t_droppedCharacters = 0;
        QString what;
        const QString kind = item.rawText("ItemType").simplified();
        // What the item holds that its reader did not take.
        const auto unread = [&elements, &range] { return unreadChildren(elements, range); };
        if (kind == QLatin1String("BaseItem")) {
            // Null means that the category has no layout, the record could not be made or the type
            // is not in the catalogue. keptFromChildren then takes all children of the item,
            // whether or not the failed attempt had looked them up.
            if (BlockLoadData_t *block = blockFromChildren(item)) {
                block->keptElements = unread();
                data->blocks.append(block);
                what = QStringLiteral("block %1").arg(block->blockNo());
            } else {
                // A block this version cannot make is kept as the file gives it.
                KeptItemLoadData_t *kept = keptFromChildren(elements, range, item, kind);
                data->keptItems.append(kept);
                what = QStringLiteral("block %1").arg(kept->blockNo);
            }
        } else if (kind == QLatin1String("LibraryIOConnector")) {
            data->libConnectors.append(connectorFromChildren(item));
            data->libConnectors.last()->keptElements = unread();
            what = QStringLiteral("a block-pack connector");
        } else if (kind == QLatin1String("LineLabelWidget")) {
            data->lineLabels.append(lineLabelFromChildren(item));
            data->lineLabels.last()->keptElements = unread();
            what = QStringLiteral("a line label");
        } else if (kind == QLatin1String("BlockPackBlock")) {
            if (BlockLoadData_t *pack = blockPackFromChildren(item)) {
                pack->keptElements = unread();
                data->blockPacks.append(pack);
                what = QStringLiteral("block pack %1").arg(pack->blockNo());
            }
        } else if (kind == QLatin1String("BlockGroupWidItem")) {
            data->groupRects.append(groupFromChildren(item));
            data->groupRects.last()->keptElements = unread();
            what = QStringLiteral("a block group");
        } else if (kind == QLatin1String("Arrow")) {
            data->arrows.append(arrowFromChildren(item));
            data->arrows.last()->keptElements = unread();
            what = QStringLiteral("a link");
        } else if (kind == QLatin1String("TextItem")) {
            data->textItems.append(textFromChildren(item));
            data->textItems.last()->keptElements = unread();
            what = QStringLiteral("a text item");
        } else {
            // An item of a kind this version does not read.
            data->keptItems.append(keptFromChildren(elements, range, item, kind));
            what = QStringLiteral("an item");
        }
        // Texts such as "a link" stand for all items of the kind and are listed once, while blocks
        // and packs are told apart by their number.
        if (t_droppedCharacters && !what.isEmpty() && !repaired.contains(what))
            repaired.append(what);
    }
    t_droppedCharacters = 0;
    if (!repaired.isEmpty()) {
        const QString name = t_loadingName.isEmpty() ? QStringLiteral("A diagram") : QFileInfo(t_loadingName).fileName();
        report(QStringLiteral("%1: characters a diagram file cannot carry were removed from %2.")
                   .arg(name, repaired.join(QStringLiteral(", "))));
    }
    return data;
}

} // namespace

void KvoFileProcessor::setOutputReporter(ErrorReporter reporter)
{
    // An empty function turns the reporting off again, since report tests for one before calling
    // it.
    outputReporter() = std::move(reporter);
}

// Writes to the device when one is given and to fileName otherwise. The name also counts with a
// device, because it decides whether the rules for block packs apply. The device is closed at the
// end but stays the caller's.
bool KvoFileProcessor::saveFileData(const QString &fileName, ProjectData *data, QIODevice *device,
                                    QString *errorText)
{
    if (!data)
        return false;
    // A pack that no diagram could place is not written over one that can be. The
    // reason goes to a caller that asks for it, which tells it once.
    const bool subroutineRule = fileName.contains(QLatin1String(".skvo")) && violatesSubroutineRule(data);
    // The rule about forbidden items goes first and has its own numbered message. blockPackRefusal
    // is asked when that rule holds and the name ends in .skvo; an empty result lets the save go
    // on.
    QString refused = subroutineRule ? OutputMessage::errorText(14)
                      : fileName.endsWith(QLatin1String(".skvo")) ? blockPackRefusal(*data, fileName)
                                                                  : QString();
    if (!refused.isEmpty()) {
        if (!refused.endsWith(QLatin1Char('.')))
            refused += QLatin1Char('.');
        // The reason goes one way only: to the caller that supplied errorText, or else to the user
        // from here. Doing both would show it twice.
        if (errorText)
            *errorText = refused;
        else if (subroutineRule)
            OutputMessage::errorMessage(14); // its own sentence is the reason
        else
            report(refused);
        return false;
    }
    EventLogger::logData("Saving file.");

    UnwritableText unwritable;
    // From here on the element writers note a character they cannot write in the local variable
    // above. There is no return before the pointer is cleared below, and it must stay so, or the
    // pointer would outlive the variable.
    t_unwritable = &unwritable;
    t_currentBlockNo = -1;
    QByteArray bytes;
    // The whole document is built before a file or device is opened, so a failure in the writers
    // leaves an existing file as it was.
    const bool written = diagramBytes(data, &bytes);
    bool saved = false;
    QString notWritten;
    if (device) {
        if (!device->isOpen())
            device->open(QIODevice::WriteOnly | QIODevice::Text);
        // If the document could not be built nothing is written, but the device is closed all the
        // same. A short write counts as a failure.
        saved = written && device->write(bytes) == bytes.size();
        device->close();
    } else if (written) {
        // The old file stays in place until the new one is complete.
        QSaveFile file(fileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            // commit() does not notice a failure of the last buffered write: flush first.
            if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
                file.cancelWriting();
            else
                saved = file.commit();
        }
        // Covers a failed open, a failed write and a failed commit alike. The text is taken while
        // the file object still exists.
        if (!saved)
            notWritten = file.errorString();
    }
    t_unwritable = nullptr;
    t_currentBlockNo = -1;

    if (!saved) {
        // The caller names the file: the reason it is given does not name it again.
        if (unwritable.found) {
            // The unwritable character is reported ahead of any file error. A caller gets the
            // sentence with "it" in place of the file name, and the message reported from here
            // names the file.
            if (errorText)
                *errorText = unwritableMessage(QString(), unwritable);
            report(unwritableMessage(fileName, unwritable));
        } else if (errorText) {
            *errorText = notWritten.isEmpty()
                             ? QStringLiteral("it could not be written.")
                             : QStringLiteral("it could not be written (%1).").arg(withoutPath(notWritten, fileName));
        }
        return false;
    }

    EventLogger::logData("Saving finished.");
    data->isSaved = true;
    return true;
}

namespace {
// The elements of a document as a list of tokens: a start tag with its attributes in
// order, a text that is not only blanks, an end tag. Elements of the ignored names are
// left out; false when the document is not well-formed.
bool elementTokens(const QByteArray &document, const QStringList &ignored, QStringList *tokens)
{
    QXmlStreamReader xml(document);
    // Prefixes are taken as part of the name, so a prefix that the document does not declare is
    // not an error.
    xml.setNamespaceProcessing(false);
    QString text;
    // Text arrives in pieces, for instance plain text followed by a CDATA section. They are joined
    // until a tag, comment or instruction comes and then become one token, so the way a text was
    // split does not matter.
    const auto flushText = [&] {
        if (!text.trimmed().isEmpty())
            tokens->append(QLatin1Char('=') + text);
        text.clear();
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            flushText();
            const QString name = xml.qualifiedName().toString();
            if (ignored.contains(name)) {
                xml.skipCurrentElement();
                break;
            }
            // The first characters keep the kinds of token apart. An element a with attribute x of
            // 1 and the text hi gives the three tokens "<a x=1", "=hi" and "/a".
            QString token = QLatin1Char('<') + name;
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                token += QLatin1Char(' ') + attribute.qualifiedName() + QLatin1Char('=') + attribute.value();
            tokens->append(token);
            break;
        }
        case QXmlStreamReader::Characters: text += xml.text(); break;
        case QXmlStreamReader::EndElement:
            flushText();
            tokens->append(QLatin1Char('/') + xml.qualifiedName());
            break;
        case QXmlStreamReader::Comment:
            flushText();
            tokens->append(QStringLiteral("<!--") + xml.text());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            flushText();
            tokens->append(QStringLiteral("<?") + xml.processingInstructionTarget() + QLatin1Char(' ')
                           + xml.processingInstructionData());
            break;
        // The XML declaration gives no token, so documents that differ in nothing else compare as
        // equal.
        default: break;
        }
    }
    return !xml.hasError();
}
} // namespace

// A document that is not well-formed equals nothing, not even itself, because its token list does
// not count. The order of attributes matters, since it is part of the start tag's token.
bool KvoFileProcessor::sameElements(const QByteArray &one, const QByteArray &other, const QStringList &ignored)
{
    QStringList oneTokens;
    QStringList otherTokens;
    return elementTokens(one, ignored, &oneTokens) && elementTokens(other, ignored, &otherTokens)
           && oneTokens == otherTokens;
}

SceneLoadData_t *KvoFileProcessor::sceneDataFromXML(const QDomElement &scene)
{
    return readDomItem(scene, sceneFromChildren);
}

QList<int> KvoFileProcessor::deviceDataFromXML(const QDomElement &devicesInfo)
{
    return readDomItem(devicesInfo, devicesFromChildren);
}

namespace {

SceneLoadData_t *sceneFromChildren(const ChildElements &children)
{
    auto *record = new SceneLoadData_t;
    record->sceneRectWidth = toTruncatedInt(children.text("SceneRectWidth"));
    record->sceneRectHeight = toTruncatedInt(children.text("SceneRectHeight"));
    record->itemCount = toInt(children.text("ItemCount"));
    return record;
}

QList<int> devicesFromChildren(const ChildElements &children)
{
    QList<int> codes;
    // A damaged count must not make the reader run away; no project has this many models.
    constexpr int maxDevices = 65535;
    // A negative or unreadable count runs no loop and gives an empty list.
    const int count = qMin(toTruncatedInt(children.rawText("NumberOfDevices")), maxDevices);
    for (int i = 0; i < count; ++i) {
        // A missing DeviceModel entry still appends 0, so the position in the list goes on
        // matching the number in the element's name.
        const ChildElement *model = children.find(QStringLiteral("DeviceModel") + QString::number(i));
        codes.append(toInt(model ? textOf(*model) : QString()));
    }
    return codes;
}

} // namespace

bool KvoFileProcessor::getBit(quint16 word, int bit)
{
    // Bit numbers outside 0 to 15 read as off here and are ignored in setBit, so a shift by a bad
    // amount cannot happen.
    if (bit < 0 || bit > 15)
        return false;
    return (word >> bit) & 1u;
}

void KvoFileProcessor::setBit(quint16 &word, int bit, bool on)
{
    if (bit < 0 || bit > 15)
        return;
    const quint16 mask = quint16(1u << bit);
    word = on ? quint16(word | mask) : quint16(word & ~mask);
}

// ---------------------------------------------------------------------------
// Blocks

void KvoFileProcessor::baseItemToXML(QXmlStreamWriter &xml, BlockLoadData_t *block)
{
    writeBlock(xml, block);
}

namespace {

template<typename Writer>
void writeBlock(Writer &xml, BlockLoadData_t *block)
{
    // A block without a record is written with zeros for its type, options and number; its
    // parameters are left out further down.
    const FBlock_t head = block->fblock ? *block->fblock : FBlock_t{0, 0, 0};
    t_currentBlockNo = head.blockNo;
    xml.writeStartElement(QStringLiteral("Item"));
    KeptPlacer kept(block->keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("BaseItem"));
    writeUNumber(xml, "BlockType", head.fbdType);
    writeText(xml, "customBlockName", block->customBlockName);
    // The reader tests whether the element is there and not what it says, so a block that is not
    // adjustable must write none at all.
    if (block->adjustable)
        writeText(xml, "Adjustable", QStringLiteral("true"));
    writeNumber(xml, "BlockCategory", block->blockCategory);
    writeUNumber(xml, "Options", head.options);
    writeNumber(xml, "LcdMenuDurum", block->lcdMenuDurum);
    // All four settings are left out when alfa is zero, and a block loaded from such a file keeps
    // the default settings.
    if (block->ainConfig.alfa != 0.0f && isAnalogueInputType(head.fbdType)) {
        writeText(xml, "ainConfig.Alfa", floatText(block->ainConfig.alfa));
        writeUNumber(xml, "ainConfig.MeanSize", block->ainConfig.meanSize);
        writeUNumber(xml, "ainConfig.Offset", block->ainConfig.offset);
        writeUNumber(xml, "ainConfig.Options", block->ainConfig.options);
    }
    if (block->fblock)
        writeParams(xml, block);
    writeText(xml, "ItemName", block->storedItemName());
    writeNumber(xml, "ContactCoilType", block->contactCoilType);
    writeUNumber(xml, "FunctionNo", head.blockNo);
    writeNumber(xml, "LocalBlockNo", block->localBlockNo);
    writeText(xml, "Notes", block->notes);
    writeText(xml, "LineDescription", block->lineDescription);
    writeNumber(xml, "CcBlock_number", block->ccBlockNumber);
    QString ccInputs;
    // Each number is closed by a semicolon, so 3 and 7 give "3;7;". The reader skips the empty
    // part behind the last one.
    for (qint32 input : qAsConst(block->ccInputs))
        ccInputs += QString::number(input) + QLatin1Char(';');
    writeText(xml, "CcInputs", ccInputs);
    writeNumber(xml, "ItemPosX", block->itemPosX);
    writeNumber(xml, "ItemPosY", block->itemPosY);
    // Has to come before the end tag, or the elements still to be placed would land outside the
    // item.
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

BlockLoadData_t *KvoFileProcessor::baseItemFromXML(const QDomElement &item, bool unused)
{
    Q_UNUSED(unused)
    return readDomItem(item, blockFromChildren);
}

namespace {

// Returns null for a block that cannot be made, and releases the record if it already exists;
// diagramFromElements then keeps the item as the file gave it. The general fields are read first,
// then the record is made and filled, and last the BlockLoadData_t that takes the record over.
BlockLoadData_t *blockFromChildren(const ChildElements &children)
{

    const int type = toInt(children.text("BlockType"));
    int category = toInt(children.text("BlockCategory"));
    // The analogue register was filed under other categories by older versions.
    if (type == 42)
        category = AnalogRegisterCategory;

    const qint32 posX = toTruncatedInt(children.text("ItemPosX"));
    const qint32 posY = toTruncatedInt(children.text("ItemPosY"));
    const quint16 options = children.text("Options").toUShort();
    const qint32 lcdMenuDurum = toInt(children.text("LcdMenuDurum"));
    const QString itemName = simplified(children.text("ItemName"));
    qint32 contactCoilType = toInt(children.text("ContactCoilType"));
    // Values outside 0 to 4 are replaced by 0, so later code can rely on this range.
    if (contactCoilType < 0 || contactCoilType > 4)
        contactCoilType = 0;
    const int blockNo = toInt(children.text("FunctionNo"));
    const qint32 localBlockNo = toInt(children.text("LocalBlockNo"));
    const QString notes = children.text("Notes");
    const QString lineDescription = children.text("LineDescription");
    // A missing element has to be told apart from the number 0, which is what toInt would give for
    // it.
    const qint32 ccBlockNumber = children.has("CcBlock_number") ? toInt(children.text("CcBlock_number")) : -1;
    const QString ccInputsText = children.text("CcInputs");
    const QString customBlockName = children.text("customBlockName");
    const bool adjustable = children.has("Adjustable");

    BlockLoadData_t::AinConfig ain;
    if (children.has("ainConfig.Alfa")) {
        ain.alfa = floatOfText(children.text("ainConfig.Alfa"));
        ain.meanSize = children.has("ainConfig.MeanSize") ? quint16(toShort(children.text("ainConfig.MeanSize")))
                                                          : quint16(128);
        ain.offset = quint8(toShort(children.text("ainConfig.Offset")));
        ain.options = quint8(toShort(children.text("ainConfig.Options")));
    }

    EventLogger::logData(EventLogger::LoadingBlockNumber, blockNo);

    // Tested before a record is asked for, because the parameter offsets make sense for a category
    // with a known layout only.
    if (!BlockLayout::hasLayout(category)) {
        noteUndefinedCategory(blockNo, category);
        return nullptr;
    }
    FBlock_t *fblock = nullptr;
    quint16 *inputs = nullptr;
    quint16 *outputs = nullptr;
    if (!BlockRecords::initGateData(category, &fblock, &inputs, &outputs, false))
        return nullptr;

    QString blockText;
    readParams(children, fblock, category, type, &blockText, localBlockNo);
    // These categories do have a layout, so the block is still made and the message is all that
    // differs.
    if (category == 37 || category == 49 || category == 70)
        noteUndefinedCategory(blockNo, category);

    // The header is set after readParams, so the block's number, type and options are the ones
    // read from their own elements, whatever the parameter rows stored.
    fblock->options = options;
    fblock->fbdType = quint16(type);
    fblock->blockNo = quint16(blockNo);

    // The type's outputs own the numbers from the block number on; the category's
    // further output slots stay free (state or parameters of some types), as in a
    // block the editor places.
    quint8 inputCount = 0;
    quint8 outputCount = 0;
    BlockRecords::getBlockIOCount(category, inputCount, outputCount);
    // The type's own count applies while the type lies inside the table; otherwise the category's
    // count stands. The smaller of the two limits the loop.
    const int typeOutputs = type >= 0 && type < FbdTypeCount ? vFbdCommonDefTable[type].outputCount : outputCount;
    // A block with number 12 and two outputs gets 12 and 13.
    for (int i = 0; i < qMin(int(outputCount), typeOutputs); ++i)
        outputs[i] = quint16(blockNo + i);

    // Must come after the loop above: the truth table lies in output slot 2, and an output number
    // written later would overwrite it.
    if (type == CustomGateType && (category == 2 || category == 12) && fits(category, TruthTableOffset, 2))
        FBlockField::writeU16(fblock, TruthTableOffset, quint16(toInt(children.text("tableData"))));

    const GenericGateData *gate = GateConfigReader::instance()->getGenericGateDataByFbdtype(type);
    if (!gate) {
        // The record does not belong to a block yet, so it has to be released here by hand.
        BlockRecords::releaseFbdBlock(fblock);
        return nullptr;
    }

    auto *block = new BlockLoadData_t;
    // From here on the block holds the record. There is no failing return below this point.
    block->fblock = fblock;
    block->blockText = blockText;
    block->lcdMenuDurum = lcdMenuDurum;
    block->customBlockName = customBlockName;
    block->itemName = itemName;
    block->notes = notes;
    block->lineDescription = lineDescription;
    block->ccBlockNumber = ccBlockNumber;
    block->localBlockNo = localBlockNo;
    block->contactCoilType = contactCoilType;
    block->adjustable = adjustable;
    block->blockCategory = category;
    block->itemPosX = posX;
    block->itemPosY = posY;
    block->outputType = gate->outputType;
    block->baseItem = nullptr;
    block->viewsReady = false;
    // The settings were read for whatever type the block has, but they are taken over for analogue
    // inputs alone.
    if (isAnalogueInputType(type))
        block->ainConfig = ain;
    // Run-time and aging-member values are always retentive.
    if (type == 79 || type == 114)
        BlockRecords::setOptionBit(fblock, FBlockOptRetentive, true);

    // Empty parts are skipped, so the closing semicolon adds no extra 0 at the end.
    const QStringList parts = ccInputsText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        block->ccInputs.append(toInt(part));

    EventLogger::logData("Loading Block Done...");
    return block;
}

} // namespace

// ---------------------------------------------------------------------------
// Other items

void KvoFileProcessor::linelabelItemToXML(QXmlStreamWriter &xml, const LLabelLoadData_t *label)
{
    writeLineLabel(xml, label);
}

namespace {

template<typename Writer>
void writeLineLabel(Writer &xml, const LLabelLoadData_t *label)
{
    xml.writeStartElement(QStringLiteral("Item"));
    KeptPlacer kept(label->keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("LineLabelWidget"));
    writeNumber(xml, "LineLabelId", label->lineLabelId);
    writeNumber(xml, "ParentBitemFuncNo", label->parentBlockNo);
    writeNumber(xml, "ItemPosX", label->itemPosX);
    writeNumber(xml, "ItemPosY", label->itemPosY);
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

LLabelLoadData_t *KvoFileProcessor::linelabelItemFromXML(const QDomElement &item)
{
    return readDomItem(item, lineLabelFromChildren);
}

namespace {

LLabelLoadData_t *lineLabelFromChildren(const ChildElements &children)
{
    // Missing elements give 0 in all four fields, since toInt and toTruncatedInt turn an empty
    // text into 0.
    auto *label = new LLabelLoadData_t;
    label->lineLabelId = toInt(children.text("LineLabelId"));
    label->parentBlockNo = toInt(children.text("ParentBitemFuncNo"));
    label->itemPosX = toTruncatedInt(children.text("ItemPosX"));
    label->itemPosY = toTruncatedInt(children.text("ItemPosY"));
    return label;
}

} // namespace

void KvoFileProcessor::lioItemToXML(QXmlStreamWriter &xml, const LibIOConnectorLoadData_t *connector)
{
    writeConnector(xml, connector);
}

namespace {

template<typename Writer>
void writeConnector(Writer &xml, const LibIOConnectorLoadData_t *connector)
{
    xml.writeStartElement(QStringLiteral("Item"));
    KeptPlacer kept(connector->keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("LibraryIOConnector"));
    writeNumber(xml, "ItemPosX", connector->itemPosX);
    writeNumber(xml, "ItemPosY", connector->itemPosY);
    writeNumber(xml, "LibConnectorType", connector->connectorType);
    // Eight elements are written whatever the length of the lists: value gives an empty name and
    // false past their end.
    for (int pin = 0; pin < 8; ++pin) {
        xml.writeEmptyElement(QStringLiteral("Connection") + QString::number(pin));
        // The name is an attribute and does not pass through writeText, so it has to be checked
        // here.
        noteUnwritable("Connection", connector->connectionNames.value(pin));
        xml.writeAttribute(QStringLiteral("name"), connector->connectionNames.value(pin));
        xml.writeAttribute(QStringLiteral("isConnected"),
                           connector->connectedFlags.value(pin) ? QStringLiteral("1") : QStringLiteral("0"));
        if (t_placer) {
            // QLatin1String only points at the bytes, so they need a variable that lives through
            // the call.
            const QByteArray name = "Connection" + QByteArray::number(pin);
            placeKeptAfter(xml, QLatin1String(name));
        }
    }
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

LibIOConnectorLoadData_t *KvoFileProcessor::lioItemFromXML(const QDomElement &item)
{
    return readDomItem(item, connectorFromChildren);
}

namespace {

LibIOConnectorLoadData_t *connectorFromChildren(const ChildElements &children)
{
    auto *connector = new LibIOConnectorLoadData_t;
    connector->itemPosX = toTruncatedInt(children.text("ItemPosX"));
    connector->itemPosY = toTruncatedInt(children.text("ItemPosY"));
    connector->connectorType = toInt(children.text("LibConnectorType"));
    connector->blockType = toInt(children.text("BlockType"));
    connector->connectedCount = 0;
    // Both lists get exactly eight entries, so a pin's number can serve as the index. A missing
    // element counts as an unconnected pin without a name.
    for (int pin = 0; pin < 8; ++pin) {
        const ChildElement *e = children.find(QStringLiteral("Connection") + QString::number(pin));
        const QString name = e ? carriableText(e->attributes.value(QLatin1String("name")).toString()) : QString();
        const bool connected = e && toFlag(e->attributes.value(QLatin1String("isConnected")).toString());
        connector->connectionNames.append(name);
        connector->connectedFlags.append(connected);
        if (connected)
            ++connector->connectedCount;
    }
    return connector;
}

} // namespace

void KvoFileProcessor::blockPackItemToXML(QXmlStreamWriter &xml, const BlockLoadData_t *block)
{
    writeBlockPack(xml, block);
}

namespace {

// The elements the block-pack reader takes; the name and the pins come from the pack file.
template<typename Writer>
void writeBlockPack(Writer &xml, const BlockLoadData_t *block)
{
    xml.writeStartElement(QStringLiteral("Item"));
    KeptPlacer kept(block->keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("BlockPackBlock"));
    writeNumber(xml, "BlockType", block->blockType());
    writeNumber(xml, "FunctionNo", block->blockNo());
    writeNumber(xml, "LocalBlockNo", block->localBlockNo);
    writeText(xml, "SubRoutineName", block->subRoutineName);
    writeNumber(xml, "ItemPosX", block->itemPosX);
    writeNumber(xml, "ItemPosY", block->itemPosY);
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

BlockLoadData_t *KvoFileProcessor::blockPackItemFromXML(const QDomElement &item)
{
    return readDomItem(item, blockPackFromChildren);
}

namespace {

BlockLoadData_t *blockPackFromChildren(const ChildElements &children)
{
    constexpr int subroutineCategory = 37;
    constexpr int subroutineIo = 4;

    auto *block = new BlockLoadData_t;
    block->blockCategory = subroutineCategory;
    // The compiled record is made here; binding the views never allocates one.
    if (!BlockRecords::initGateData(subroutineCategory, &block->fblock, &block->inputs, &block->outputs, false)) {
        // The record was not made, so the block is all there is to give back.
        delete block;
        return nullptr;
    }
    // initGateData has set the input and output pointers of this block directly, unlike in
    // blockFromChildren, where they are locals and the flag stays false.
    block->viewsReady = true;
    // Type and number are cut to 16 bits, the width of the record's fields: 65537 would become 1.
    block->fblock->fbdType = quint16(toInt(children.text("BlockType")));
    block->fblock->blockNo = quint16(toInt(children.text("FunctionNo")));
    block->outputType = subroutineIo;
    block->localBlockNo = toInt(children.text("LocalBlockNo"));
    block->itemPosX = toTruncatedInt(children.text("ItemPosX"));
    block->itemPosY = toTruncatedInt(children.text("ItemPosY"));
    block->subRoutineName = children.text("SubRoutineName");
    QString baseName = block->subRoutineName;
    baseName.remove(QStringLiteral(".skvo"));
    // Built from the file name and the local number: "Pump.skvo" with local number 3 gives
    // "Pump3". It is worked out at each load, and writeBlockPack does not save it.
    block->customBlockName = baseName + QString::number(block->localBlockNo);
    block->lcdMenuDurum = 0;
    block->baseItem = nullptr;
    return block;
}

} // namespace

void KvoFileProcessor::blockGRectToXML(QXmlStreamWriter &xml, const BlockGroupRectLoadData_t *group)
{
    writeGroup(xml, group);
}

namespace {

template<typename Writer>
void writeGroup(Writer &xml, const BlockGroupRectLoadData_t *group)
{
    xml.writeStartElement(QStringLiteral("Item"));
    KeptPlacer kept(group->keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("BlockGroupWidItem"));
    writeNumber(xml, "ItemPosX", group->itemPosX);
    writeNumber(xml, "ItemPosY", group->itemPosY);
    // The header may run over several lines and hold markup characters, which a CDATA section
    // carries as they are.
    writeCData(xml, "HeaderText", group->headerText);
    writeText(xml, "Color", group->color);
    writeFlag(xml, "ViewType", group->viewType);
    writeNumber(xml, "Width", group->width);
    writeNumber(xml, "Height", group->height);
    writeFlag(xml, "Selectable", group->selectable);
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

BlockGroupRectLoadData_t *KvoFileProcessor::blockGRectFromXML(const QDomElement &item)
{
    return readDomItem(item, groupFromChildren);
}

namespace {

BlockGroupRectLoadData_t *groupFromChildren(const ChildElements &children)
{
    // Missing elements leave empty texts, zeros and false flags; nothing here makes the reader
    // fail.
    auto *group = new BlockGroupRectLoadData_t;
    group->itemPosX = toTruncatedInt(children.text("ItemPosX"));
    group->itemPosY = toTruncatedInt(children.text("ItemPosY"));
    group->headerText = children.text("HeaderText");
    group->color = children.text("Color");
    group->viewType = toFlag(children.text("ViewType"));
    group->width = toInt(children.text("Width"));
    group->height = toInt(children.text("Height"));
    group->selectable = toFlag(children.text("Selectable"));
    return group;
}

} // namespace

void KvoFileProcessor::textItemToXML(QXmlStreamWriter &xml, const TextItemLoadData_t *text)
{
    writeTextItem(xml, text);
}

namespace {

template<typename Writer>
void writeTextItem(Writer &xml, const TextItemLoadData_t *text)
{
    xml.writeStartElement(QStringLiteral("Item"));
    KeptPlacer kept(text->keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("TextItem"));
    writeCData(xml, "ItemText", text->itemText);
    writeText(xml, "TextColor", text->textColor);
    writeNumber(xml, "TextSize", text->textSize);
    writeFlag(xml, "DrawPaper", text->drawPaper);
    writeFlag(xml, "IsBold", text->isBold);
    writeText(xml, "SvgElement", text->svgElement);
    writeNumber(xml, "Width", text->width);
    writeNumber(xml, "Height", text->height);
    writeNumber(xml, "ItemPosX", text->itemPosX);
    writeNumber(xml, "ItemPosY", text->itemPosY);
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

TextItemLoadData_t *KvoFileProcessor::textItemFromXML(const QDomElement &item)
{
    return readDomItem(item, textFromChildren);
}

namespace {

TextItemLoadData_t *textFromChildren(const ChildElements &children)
{
    auto *text = new TextItemLoadData_t;
    text->itemText = children.text("ItemText");
    text->textColor = children.text("TextColor");
    // An empty or missing colour becomes black, and the next save writes it out.
    if (text->textColor.isEmpty())
        text->textColor = QStringLiteral("#000000");
    text->textSize = toInt(children.text("TextSize"));
    text->drawPaper = toFlag(children.text("DrawPaper"));
    text->isBold = toFlag(children.text("IsBold"));
    text->svgElement = children.text("SvgElement");
    text->itemPosX = toTruncatedInt(children.text("ItemPosX"));
    text->itemPosY = toTruncatedInt(children.text("ItemPosY"));

    // Presence is noted apart from the value, so a width of 0 that the file states is respected
    // and a missing one is measured below.
    const bool hasWidth = children.has("Width");
    const bool hasHeight = children.has("Height");
    text->width = toInt(children.text("Width"));
    text->height = toInt(children.text("Height"));
    // Texts of older documents get a size measured from their font.
    if ((!hasWidth || !hasHeight) && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Fonts need a QGuiApplication. Without one this part is skipped and a missing size stays
        // 0.
        QFont font = QGuiApplication::font();
        font.setFamily(QStringLiteral("Arial"));
        font.setStyleHint(QFont::Decorative, QFont::PreferDefault);
        // QFont expects a point size above zero, so other values leave the application's default
        // size. Size and weight must be set before the metrics are taken, since both change the
        // result.
        if (text->textSize > 0)
            font.setPointSize(text->textSize);
        font.setBold(text->isBold);
        const QFontMetrics metrics(font);
        // Twice the text's width, but 800 at most: an advance of 150 gives 300, and one of 500
        // gives 800.
        if (!hasWidth)
            text->width = qMin(2 * metrics.horizontalAdvance(text->itemText), 800);
        // Four line heights: an ascent of 12 and a descent of 4 give 64.
        if (!hasHeight)
            text->height = 4 * (metrics.ascent() + metrics.descent());
    }
    return text;
}

} // namespace

void KvoFileProcessor::arrowItemToXML(QXmlStreamWriter &xml, ArrowLoadData_t *arrow)
{
    writeArrow(xml, arrow);
}

namespace {

template<typename Writer>
void writeArrow(Writer &xml, ArrowLoadData_t *arrow)
{
    xml.writeStartElement(QStringLiteral("Item"));
    // A pack end's pin and connection are read only beside its pack's number: once the
    // link names its pack, ones a file gave without the number are no longer the link's,
    // and written back they would be read as its own.
    const auto superseded = [arrow](const KeptElement &element) {
        const auto at = [&element](qint32 pack, const PackEndElements &end) {
            return pack != -1 && (element.name == QLatin1String(end.index) || element.name == QLatin1String(end.connection));
        };
        return at(arrow->startSubBlockNo, StartPackEnd) || at(arrow->endSubBlockNo, EndPackEnd);
    };
    KeptElements &keptElements = arrow->keptElements;
    // Changes the arrow itself and not a copy, which is one reason why the writer takes it without
    // const. It has to happen before the placer below takes its reference to the list.
    keptElements.erase(std::remove_if(keptElements.begin(), keptElements.end(), superseded), keptElements.end());
    KeptPlacer kept(keptElements);
    kept.after(xml, QLatin1String());
    writeText(xml, "ItemType", QStringLiteral("Arrow"));
    // The number -1 stands for no pack at this end. Pin and connection are written inside this
    // test, just as the reader takes them only when the pack's number is present.
    if (arrow->startSubBlockNo != -1) {
        writeNumber(xml, StartPackEnd.pack, arrow->startSubBlockNo);
        writeUNumber(xml, StartPackEnd.index, arrow->startSubIndexNo);
        writeConnection(xml, StartPackEnd.connection, arrow->startSubConnection, arrow->startSubConnectionTexts);
    }
    if (arrow->endSubBlockNo != -1) {
        writeNumber(xml, EndPackEnd.pack, arrow->endSubBlockNo);
        writeUNumber(xml, EndPackEnd.index, arrow->endSubIndexNo);
        writeConnection(xml, EndPackEnd.connection, arrow->endSubConnection, arrow->endSubConnectionTexts);
    }
    writeNumber(xml, "StartLineLabelId", arrow->startLLID);
    writeNumber(xml, "StartItemBlockNo", arrow->startItemNo);
    writeNumber(xml, "EndItemBlockNo", arrow->endItemNo);
    writeUNumber(xml, "InpConnectPoint", arrow->endIndexNo);
    writeUNumber(xml, "OutConnectPoint", arrow->startIndexNo);

    if (arrow->hasRoute) {
        if (arrow->arrowItem && routeReader) {
            // The drawn path is the route: rebuild the stored lists from it.
            const QList<KvoFileProcessor::RouteStep> steps = routeReader(arrow->arrowItem);
            // The stored lists are brought in line with the file being written, so a later save
            // without the drawn arrow gives the same route. The lists keep the length as a double,
            // while the file gets it rounded to float.
            arrow->routeDx.clear();
            arrow->routeDy.clear();
            for (const KvoFileProcessor::RouteStep &step : steps) {
                xml.writeEmptyElement(QStringLiteral("segment"));
                xml.writeAttribute(QStringLiteral("orientation"), step.horizontal ? QStringLiteral("horizontal")
                                                                                  : QStringLiteral("vertical"));
                xml.writeAttribute(QStringLiteral("length"), floatText(float(step.length)));
                arrow->routeDx.append(step.horizontal ? step.length : 0.0);
                arrow->routeDy.append(step.horizontal ? 0.0 : step.length);
            }
        } else {
            // No drawn path (no editor open): the stored route stays as it is.
            writeStoredRoute(xml, arrow);
        }
        // Called once behind the last segment. Calling it for each segment would put the kept
        // elements behind the first one and split the route.
        placeKeptAfter(xml, QLatin1String("segment"));
    }
    kept.rest(xml);
    xml.writeEndElement();
}

} // namespace

ArrowLoadData_t *KvoFileProcessor::arrowItemFromXML(const QDomElement &item)
{
    return readDomItem(item, arrowFromChildren);
}

namespace {

// A pack end's connection, 0 to 7; -1 when the file does not give one; UnreadableConnection,
// with the texts given, when the element names none or is given twice.
qint32 connectionOf(const ChildElements &children, bool atPack, const char *name, QStringList *texts)
{
    // Returns without marking the element, so a connection given without its pack's number counts
    // as unread and is kept. writeArrow removes it once the link names a pack at that end.
    if (!atPack)
        return -1;
    QStringList given;
    // Walks the children itself, because find would show the first element of the name and hide a
    // second one. All of them are marked as used, since their texts are stored in the arrow when
    // they cannot be read.
    for (const ChildElement &e : children)
        if (sameName(e.name, QLatin1String(name))) {
            e.used = true;
            given.append(carriableText(textOf(e)));
        }
    if (given.isEmpty())
        return -1;
    bool ok = false;
    // Exactly one text counts. " 3 " gives 3; "8", "x" and a pair such as "1" and "2" end as
    // UnreadableConnection, with the texts kept.
    const int connection = given.size() == 1 ? given.first().trimmed().toInt(&ok) : -1;
    if (ok && connection >= 0 && connection < 8)
        return connection;
    *texts = given;
    return ArrowLoadData_t::UnreadableConnection;
}

ArrowLoadData_t *arrowFromChildren(const ChildElements &children)
{
    auto *arrow = new ArrowLoadData_t;
    // Number, pin and connection hang together: without the pack's element the other two are not
    // even looked up, so that unreadChildren can keep them.
    const bool hasStartSub = children.has(StartPackEnd.pack);
    const bool hasEndSub = children.has(EndPackEnd.pack);
    arrow->startSubBlockNo = hasStartSub ? toInt(children.text(StartPackEnd.pack)) : -1;
    arrow->startSubIndexNo = hasStartSub ? children.text(StartPackEnd.index).toUInt() : 0;
    arrow->endSubBlockNo = hasEndSub ? toInt(children.text(EndPackEnd.pack)) : -1;
    arrow->endSubIndexNo = hasEndSub ? children.text(EndPackEnd.index).toUInt() : 0;
    arrow->startSubConnection =
        connectionOf(children, hasStartSub, StartPackEnd.connection, &arrow->startSubConnectionTexts);
    arrow->endSubConnection = connectionOf(children, hasEndSub, EndPackEnd.connection, &arrow->endSubConnectionTexts);
    arrow->startLLID = children.has("StartLineLabelId") ? toInt(children.text("StartLineLabelId")) : -1;
    arrow->startItemNo = toInt(children.text("StartItemBlockNo"));
    arrow->endItemNo = toInt(children.text("EndItemBlockNo"));
    arrow->endIndexNo = children.text("InpConnectPoint").toUInt();
    arrow->startIndexNo = children.text("OutConnectPoint").toUInt();

    // The kind is a sum of 1 for a pack at the end, 2 for a line label at the start and 4 for a
    // pack at the start. Two packs give 5, a label to a pack gives 3. A start that names both a
    // pack and a label does not follow the sum and is 0.
    if (arrow->startSubBlockNo != -1 && arrow->startLLID != -1) {
        arrow->connectionKind = 0;
    } else {
        arrow->connectionKind = (arrow->endSubBlockNo != -1 ? 1 : 0) + (arrow->startLLID != -1 ? 2 : 0)
                                + (arrow->startSubBlockNo != -1 ? 4 : 0);
    }

    QList<double> dx;
    QList<double> dy;
    // Walks over all children because a route has many segments of one name. Those without a
    // readable length are passed over and not marked as used.
    for (const ChildElement &e : children) {
        if (!sameName(e.name, QLatin1String("segment")) || !e.attributes.hasAttribute(QLatin1String("length")))
            continue;
        bool ok = false;
        const double length = e.attributes.value(QLatin1String("length")).toDouble(&ok);
        if (!ok)
            continue;
        e.used = true;
        // Any orientation other than "horizontal" counts as vertical. One of the two parts is 0,
        // so both lists grow together and stay the same length.
        const bool horizontal = e.attributes.value(QLatin1String("orientation")) == QLatin1String("horizontal");
        dx.append(horizontal ? length : 0.0);
        dy.append(horizontal ? 0.0 : length);
    }
    arrow->hasRoute = !dx.isEmpty();
    if (arrow->hasRoute) {
        arrow->routeDx = dx;
        arrow->routeDy = dy;
    }
    return arrow;
}

} // namespace

namespace {

KeptItemLoadData_t *keptFromChildren(const DiagramElements &elements, DiagramElements::Range range,
                                     const ChildElements &children, const QString &kind)
{
    auto *kept = new KeptItemLoadData_t;
    kept->kind = kind;
    // Takes all children, not just the unread ones, since nothing else of the item is stored. An
    // empty domChildren shows that the plain reader made the elements, which are then parsed from
    // their source; otherwise the DOM element at the same index is used.
    for (int i = range.begin; i < range.begin + range.count; ++i)
        kept->elements.append(elements.domChildren.isEmpty() ? keptElementOf(elements, elements.children.at(i).source)
                                                             : keptElementOf(elements.domChildren.at(i),
                                                                             elements.attributeOrder));
    if (kept->isBlock()) {
        // Cut to 16 bits as in the record of a block that could be made, so 65541 becomes 5 and
        // the numbers of both sorts can be compared.
        kept->blockNo = int(quint16(toInt(children.text("FunctionNo"))));
        kept->blockType = toInt(children.text("BlockType"));
        kept->category = toInt(children.text("BlockCategory"));
        kept->itemPosX = toTruncatedInt(children.text("ItemPosX"));
        kept->itemPosY = toTruncatedInt(children.text("ItemPosY"));
    }
    return kept;
}

template<typename Writer>
void writeKeptItem(Writer &xml, const KeptItemLoadData_t *kept)
{
    // The fields read in keptFromChildren are not written here. The file gets the element list
    // alone, so changing the position or number in the record has no effect on it.
    xml.writeStartElement(QStringLiteral("Item"));
    for (const KeptElement &element : kept->elements)
        writeKeptElement(xml, element);
    xml.writeEndElement();
}

// Text pieces and child elements as a kept element holds them: a text beside child
// elements is kept unless it is only the blanks between them.
class KeptContent
{
public:
    explicit KeptContent(KeptElement *element) : m_element(element) {}
    void addText(const QString &text) { m_text += text; }
    void addChild(KeptElement child)
    {
        // The text collected so far stood before this child, so it has to go into the list first.
        flushText();
        m_element->children.append(std::move(child));
    }
    void finish()
    {
        // Without child elements the whole text counts, blanks included, so an element holding a
        // single blank keeps it.
        if (m_element->children.isEmpty())
            m_element->text = carriableText(m_text);
        else
            flushText();
    }

private:
    void flushText()
    {
        // Text of blanks alone beside child elements is dropped. Other text becomes a child
        // without a name, the form that writeKeptElement writes back as characters.
        if (!m_text.trimmed().isEmpty()) {
            KeptElement piece;
            piece.text = carriableText(m_text);
            m_element->children.append(piece);
        }
        m_text.clear();
    }

    KeptElement *m_element;
    QString m_text;
};

// Reads the element the reader stands at (its start tag just read) up to its end tag.
KeptElement keptElementRead(QXmlStreamReader &xml)
{
    KeptElement element;
    element.name = xml.qualifiedName().toString();
    for (const QXmlStreamAttribute &attribute : xml.attributes())
        element.attributes.append({attribute.qualifiedName().toString(), carriableText(attribute.value().toString())});
    KeptContent content(&element);
    // Child elements are read by the recursive call up to their own end tags, so an end tag met in
    // this loop is the element's own.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            content.addChild(keptElementRead(xml));
        else if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference)
            content.addText(xml.text().toString());
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    content.finish();
    return element;
}

KeptElement keptElementOf(const DiagramElements &elements, QStringView source)
{
    // The plain reader took the element whole: a stream reader must read it alike.
    QXmlStreamReader xml(source.toString());
    // The source is a fragment, so a prefix declared further up in the document is unknown here.
    // Without namespace processing it is read as part of the name.
    xml.setNamespaceProcessing(false);
    KeptElement element;
    if (xml.readNextStartElement())
        element = keptElementRead(xml);
    if (xml.hasError() && elements.refusal.isEmpty()) {
        // Where the stream reader stopped, in the document.
        const int line = lineAt(elements.document, source.data()) + int(xml.lineNumber()) - 1;
        const QChar *lineStart = source.data();
        while (lineStart > elements.document.constData() && lineStart[-1] != QLatin1Char('\n'))
            --lineStart;
        const int column = int(xml.columnNumber()) + (xml.lineNumber() == 1 ? int(source.data() - lineStart) : 0);
        elements.refusal = notValidXml(line, column, xml.errorString());
    }
    return element;
}

KeptElement keptElementOf(const QDomElement &dom, const AttributeOrder &order)
{
    KeptElement element;
    element.name = dom.tagName();
    const QDomNamedNodeMap attributes = dom.attributes();
    QStringList names = attributes.count() > 1 ? order.of(dom) : QStringList();
    // Covers a single attribute, where order does not matter, a missing text and an element that
    // was not found. The names then come from the map, so that no attribute is lost.
    if (names.size() != attributes.count()) {
        names.clear();
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.item(i).toAttr().name());
    }
    for (const QString &name : qAsConst(names))
        element.attributes.append({name, carriableText(dom.attribute(name))});
    KeptContent content(&element);
    for (QDomNode node = dom.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement())
            content.addChild(keptElementOf(node.toElement(), order));
        else if (node.isText()) // CDATA sections too
            content.addText(node.nodeValue());
    }
    content.finish();
    return element;
}

KeptElements unreadChildren(const DiagramElements &elements, DiagramElements::Range range)
{
    KeptElements kept;
    // To be called after the reader of the item, since it goes by the used flags. The order of the
    // children is the file's, so the last used one met is the element that an unread one followed.
    const ChildElement *first = elements.children.constData() + range.begin;
    const ChildElement *end = first + range.count;
    QStringView after;
    for (const ChildElement *child = first; child != end; ++child) {
        if (child->used) {
            after = child->name;
            continue;
        }
        // A second element of a name the reader took: the first stands.
        if (std::any_of(first, end, [child](const ChildElement &e) { return e.used && e.name == child->name; }))
            continue;
        const int at = int(child - elements.children.constData());
        KeptElement element = elements.domChildren.isEmpty()
                                  ? keptElementOf(elements, child->source)
                                  : keptElementOf(elements.domChildren.at(at), elements.attributeOrder);
        // Empty when no read element came before it; KeptPlacer writes such an element right
        // behind the start tag of its parent.
        element.after = after.toString();
        kept.append(element);
    }
    return kept;
}

} // namespace

void KvoFileProcessor::setRouteReader(RouteReader reader)
{
    routeReader = reader;
}

// ---------------------------------------------------------------------------
// Strings file

QString KvoFileProcessor::stringsFileName(const QString &fileName)
{
    // "plant.kvopro" becomes "plant.kvstr". A name without the project ending just gets the new
    // one added.
    QString name = fileName;
    name.remove(QStringLiteral(".kvopro"));
    return name + QStringLiteral(".kvstr");
}

bool KvoFileProcessor::loadStringsTable(const QString &fileName, QStringList &strings, QString *errorText)
{
    QString ignored;
    // Lets the code below assign the reason without testing for null each time.
    QString &why = errorText ? *errorText : ignored;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "dosya acilamadi";
        why = QStringLiteral("it cannot be opened (%1)").arg(file.errorString());
        return false;
    }
    // Read as the diagrams are: line ends and characters beyond 16 bits come out right.
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!parseKeepingBlankTexts(file.readAll(), &document, &message, &line, &column)) {
        why = QStringLiteral("it is not valid XML (line %1, column %2): %3").arg(line).arg(column).arg(message);
        return false;
    }

    // Filled on the side and handed over at the very end, so a failure leaves the caller's list as
    // it was. Entries that the file does not give stay "NULL", and the table always has
    // StringsTableSize entries.
    QStringList table;
    table.reserve(StringsTableSize);
    for (int i = 0; i < StringsTableSize; ++i)
        table.append(QStringLiteral("NULL"));
    QList<int> repaired;
    const QString tag = QStringLiteral("IndexElement");
    const QDomElement root = document.documentElement();
    const QString indexName = QStringLiteral("IndexNo");
    for (QDomElement e = root.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
        t_droppedCharacters = 0;
        // An entry that names no index would take another's place: the file is not read.
        if (!e.hasAttribute(indexName)) {
            why = QStringLiteral("its IndexElement on line %1 has no IndexNo").arg(e.lineNumber());
            return false;
        }
        bool isNumber = false;
        // Read as 64 bits so that a whole number too large for an int still counts as a number. It
        // is then passed over by the range test below and does not refuse the file.
        const qint64 number = e.attribute(indexName).toLongLong(&isNumber);
        if (!isNumber) {
            why = QStringLiteral("its IndexElement on line %1 has the IndexNo \"%2\", which is not a whole number")
                      .arg(QString::number(e.lineNumber()), e.attribute(indexName));
            return false;
        }
        if (number >= 0 && number < StringsTableSize) {
            const int index = int(number);
            // When two entries name the same index the later one stands.
            table[index] = carriableText(e.attribute(QStringLiteral("String")));
            if (t_droppedCharacters && !repaired.contains(index))
                repaired.append(index);
        }
    }
    t_droppedCharacters = 0;
    if (!repaired.isEmpty()) {
        QStringList indexes;
        for (int index : qAsConst(repaired))
            indexes.append(QString::number(index));
        report(QStringLiteral("%1: characters a strings file cannot carry were removed from string %2.")
                   .arg(QFileInfo(fileName).fileName(), indexes.join(QStringLiteral(", "))));
    }
    strings = table;
    return true;
}

bool KvoFileProcessor::saveStringsTable(const QString &fileName, const QStringList *strings)
{
    // The name goes through stringsFileName here, so the project's file name is expected, while
    // loadStringsTable opens exactly the name it is given.
    QSaveFile file(stringsFileName(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("StringsFile"));
    // A null list still writes a valid document whose root holds no entries.
    if (strings) {
        for (int i = 0; i < strings->size(); ++i) {
            xml.writeEmptyElement(QStringLiteral("IndexElement"));
            xml.writeAttribute(QStringLiteral("IndexNo"), QString::number(i));
            xml.writeAttribute(QStringLiteral("String"), strings->at(i));
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // commit() does not notice a failure of the last buffered write: flush first.
    if (xml.hasError() || !file.flush() || file.error() != QFileDevice::NoError) {
        // Leaves the existing file in place. Up to commit the new content lives in a temporary
        // file, so a half-written table does not replace the old one.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
