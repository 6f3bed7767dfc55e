#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QByteArray;
class QDomDocument;
class QDomElement;
class QIODevice;
class QXmlStreamWriter;

class ConductorSegment;
class ProjectData;
struct ArrowLoadData_t;
struct BlockGroupRectLoadData_t;
struct BlockLoadData_t;
struct LibIOConnectorLoadData_t;
struct LLabelLoadData_t;
struct SceneLoadData_t;
struct TextItemLoadData_t;

// Reader and writer of the diagram files (".kvo", ".skvo") and of the strings
// file (".kvstr"). Stateless: every operation is static.
class KvoFileProcessor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A block stored under a category without layout (not loaded) or under
    // 37, 49 or 70 (loaded): "IO Error on block :%1 . Undefined category :%2".
    struct LoadMessage
    {
        QString diagram; // the name given to loadFileData, or empty
        int blockNo;
        int category;
        QString text() const;
    };
    using LoadMessages = QList<LoadMessage>;

    // Diagram document. loadFileData returns a new diagram owned by the caller,
    // or null when the bytes are not well-formed XML or hold two device lists,
    // item lists or scenes (of which a save could make the other one count);
    // errorText then tells where and why. Characters that XML cannot carry are dropped from the text
    // fields (so the diagram stays saveable) and the items that lost some are
    // named once to the output reporter, under diagramName.
    // With messages given, the load messages are appended there and nothing is
    // shown: the way to read on a worker thread, the caller showing them later
    // with showLoadMessages. Without, the GUI thread shows each at once and a
    // worker thread hands it to the GUI thread.
    static ProjectData *loadFileData(const QByteArray &data, QString *errorText = nullptr,
                                     const QString &diagramName = QString(), LoadMessages *messages = nullptr);
    // GUI thread: one box holding every message, each under its diagram's name.
    static void showLoadMessages(const LoadMessages &messages);
    // Parses the document as loadFileData does when its fast reader refuses it
    // (a document type, another encoding, CR line ends, control characters):
    // line ends read as line feeds and every character reference decoded. False
    // with errorText set as loadFileData sets it when it is not well-formed.
    static bool parseDocument(const QByteArray &data, QDomDocument *document, QString *errorText = nullptr);
    // Null for a document loadFileData refuses.
    static ProjectData *loadXmlData(const QDomDocument &document);
    static ProjectData *readDiagramData(const QDomElement &root);

    // Writes the diagram to the named file (device null) or into the device.
    // A ".skvo" diagram holding physical I/O, line labels or block packs is
    // refused with error 14. A failed file save keeps the old file.
    // A text field holding a character that XML cannot carry fails the save with
    // a message naming the diagram, block and field (in errorText and to the
    // save error reporter).
    static bool saveFileData(const QString &fileName, ProjectData *data, QIODevice *device = nullptr,
                             QString *errorText = nullptr);

    using ErrorReporter = std::function<void(const QString &)>;
    // Where failed saves and text dropped while loading are told (the Output pane in the IDE).
    static void setOutputReporter(ErrorReporter reporter);

    // Whether two diagram documents hold the same elements, in the same order, with the
    // same attributes in the same order, the same texts (the blanks between elements
    // aside) and the same comments, elements of the names ignored left out of both.
    // False as well when either is not well-formed: nothing was compared.
    static bool sameElements(const QByteArray &one, const QByteArray &other, const QStringList &ignored = {});

    static SceneLoadData_t *sceneDataFromXML(const QDomElement &scene);
    static QList<int> deviceDataFromXML(const QDomElement &devicesInfo);

    // Bits 0-15 of a 16-bit word; higher bit numbers read false and change nothing.
    static bool getBit(quint16 word, int bit);
    static void setBit(quint16 &word, int bit, bool on);

    // Block items.
    static void baseItemToXML(QXmlStreamWriter &xml, BlockLoadData_t *block);
    static BlockLoadData_t *baseItemFromXML(const QDomElement &item, bool unused = false);

    // The other items.
    static void linelabelItemToXML(QXmlStreamWriter &xml, const LLabelLoadData_t *label);
    static LLabelLoadData_t *linelabelItemFromXML(const QDomElement &item);
    static void lioItemToXML(QXmlStreamWriter &xml, const LibIOConnectorLoadData_t *connector);
    static LibIOConnectorLoadData_t *lioItemFromXML(const QDomElement &item);
    static void blockPackItemToXML(QXmlStreamWriter &xml, const BlockLoadData_t *block);
    static BlockLoadData_t *blockPackItemFromXML(const QDomElement &item);
    static void blockGRectToXML(QXmlStreamWriter &xml, const BlockGroupRectLoadData_t *group);
    static BlockGroupRectLoadData_t *blockGRectFromXML(const QDomElement &item);
    static void textItemToXML(QXmlStreamWriter &xml, const TextItemLoadData_t *text);
    static TextItemLoadData_t *textItemFromXML(const QDomElement &item);
    static void arrowItemToXML(QXmlStreamWriter &xml, ArrowLoadData_t *arrow);
    static ArrowLoadData_t *arrowItemFromXML(const QDomElement &item);

    // The drawn path of a link belongs to the diagram editor, which installs a
    // reader for it: it walks the segment chain from the first segment and
    // returns one step per segment. Without a reader, or for a link with no
    // drawn path, the writer keeps the stored route.
    struct RouteStep
    {
        bool horizontal;
        double length;
    };
    using RouteReader = QList<RouteStep> (*)(const ConductorSegment *first);
    static void setRouteReader(RouteReader reader);

    // Strings file: always 256 entries after a successful load ("NULL" marks
    // an unused one). The written name is the given one without ".kvopro",
    // followed by ".kvstr". A file that cannot be opened or read, or with an
    // entry whose IndexNo is absent or no whole number, is not loaded (strings
    // unchanged); errorText then says why, as a clause about the file ("it ...",
    // "its ...").
    static bool loadStringsTable(const QString &fileName, QStringList &strings, QString *errorText = nullptr);
    static bool saveStringsTable(const QString &fileName, const QStringList *strings);
    static QString stringsFileName(const QString &fileName);

    static constexpr int StringsTableSize = 256;
};
