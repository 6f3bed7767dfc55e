#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QDomDocument;
class QDomElement;

// Converts one diagram of the older device architecture for the newer one: the
// block numbers it stores move into the newer numbering bands and the diagram
// is stamped with format version "3.0.1". Every other element, attribute and
// text stays as it is.
class KvoFileProcessor : public QObject
{
    Q_OBJECT
public:
    explicit KvoFileProcessor(QObject *parent = nullptr);
    ~KvoFileProcessor() override;

    // Below 1056 unchanged; 1056-1343 to 3000-3287 (word); 1344-1503 to
    // 5000-5159 (float); from 1504 to 6000 on (long).
    static int convertBlockNo(int number);
    // Parses the whole diagram, converts it and writes it to targetPath; false
    // for XML that does not parse (nothing written) or a target that cannot be written.
    static bool convertFile(const QByteArray &data, const QString &targetPath);

    static void updateDiagramVersion(QDomElement *root, QDomDocument *document);
    static void processBaseItem(QDomElement *item, QDomDocument *document);
    static void processLineLabel(QDomElement *item, QDomDocument *document);
    static void processArrowItem(QDomElement *item, QDomDocument *document);
};
