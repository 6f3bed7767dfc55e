/*
 * Loads a workbook from a zip package or from built-in parts, and saves it by patching the XML it
 * came from. Loading follows the relationships from package to workbook to sheets and shared
 * strings; sheet cells wait until ensureParsed asks for them. Saving collects changed parts by
 * name, then writes the package again with those parts swapped in and the others carried over. The
 * patch helpers return an empty array on failure, and save gives up on it unless the sheet
 * concerned has no edits. Saving does not update the loaded parts, so a later save starts from
 * them again.
 */
#include "xlsx/documentprivate.h"

#include "xlsx/xmlpatcher.h"
#include "xlsx/xmltext.h"
#include "xlsx/zipwriter.h"

#include <QHash>
#include <QXmlStreamReader>

namespace QXlsx {

namespace {

const QString contentTypesPart = QStringLiteral("[Content_Types].xml");

// Shared strings have no entry here because a new workbook has no such part; save adds the part,
// its content type and its relationship together when text is first stored.
const char newContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char newPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// The sheet's rId1 must match the worksheet entry in newWorkbookRels, or loadParts finds no part
// for the sheet.
const char newWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView activeTab=\"0\"/></bookViews>"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";

// Targets are relative to the folder of the workbook part, so worksheets/sheet1.xml means
// xl/worksheets/sheet1.xml.
const char newWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

// tabSelected agrees with activeTab 0 in newWorkbook; both have to name the same sheet.
const char newSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<dimension ref=\"A1\"/>"
    "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/>"
    "<sheetData/>"
    "</worksheet>";

// Cells without a style index use entry 0 of cellXfs, so at least one entry is needed. Spreadsheet
// programs reserve the first two fills for none and gray125.
const char newStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// Matches the id by local name and the presence of a namespace, because the prefix is a free
// choice of the writing program. An attribute without a prefix has no namespace and so does not
// match.
bool isRelationshipId(const QXmlStreamAttribute &attribute)
{
    return attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty();
}

} // namespace

// Looks in the built-in parts first and then in the package, so loading and saving need not know
// where the workbook came from. Built-in names are compared exactly.
bool DocumentPrivate::readPart(const QString &name, QByteArray *out) const
{
    for (const auto &part : m_generated) {
        if (part.first == name) {
            *out = part.second;
            return true;
        }
    }
    return package.isOpen() && package.read(name, out);
}

void DocumentPrivate::createNew()
{
    // The built-in parts go through the same loadParts as a file would. Their order here is the
    // order save writes them in, with the content types first.
    m_generated = {
        {contentTypesPart, QByteArray(newContentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(newPackageRels)},
        {QStringLiteral("xl/workbook.xml"), QByteArray(newWorkbook)},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(newWorkbookRels)},
        {QStringLiteral("xl/styles.xml"), QByteArray(newStyles)},
        {QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(newSheet)},
    };
    valid = loadParts();
}

bool DocumentPrivate::load(const QByteArray &data)
{
    valid = package.open(data) && loadParts();
    if (!valid) {
        // loadParts may fail after adding sheets; clearing them keeps a half-loaded workbook from
        // showing sheet names.
        sheets.clear();
        current = 0;
    }
    return valid;
}

// Fills the sheet list, relationships, shared strings and active tab from the parts. Returns false
// when the workbook, its relationships or a listed shared string part cannot be used; a sheet that
// cannot be resolved does not fail the load.
bool DocumentPrivate::loadParts()
{
    sheets.clear();
    QByteArray xml;

    m_workbookPart.clear();
    Relationships packageRels;
    if (readPart(QStringLiteral("_rels/.rels"), &xml) && packageRels.parse(xml)) {
        if (const Relationships::Item *item = packageRels.findByKind(QStringLiteral("officeDocument")))
            m_workbookPart = Relationships::resolve(QString(), item->target);
    }
    // Covers package relationships that are absent, unreadable or point above the package root, by
    // trying the customary location.
    if (m_workbookPart.isEmpty())
        m_workbookPart = QStringLiteral("xl/workbook.xml");
    if (!readPart(m_workbookPart, &xml))
        return false;

    // Sheets in workbook order, and the active tab.
    QVector<QPair<QString, QString>> sheetIds;
    {
        QXmlStreamReader reader(xml);
        int depth = 0;
        bool sawRoot = false;
        bool inSheets = false;
        bool inBookViews = false;
        bool sawView = false;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::DTD)
                return false;
            if (token == QXmlStreamReader::EndElement) {
                // Depth still counts the element being closed, so 2 means a direct child of the
                // root has ended.
                if (depth == 2)
                    inSheets = inBookViews = false;
                --depth;
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            const QStringRef name = reader.name();
            if (depth == 1) {
                if (name != QLatin1String("workbook"))
                    return false;
                sawRoot = true;
            } else if (depth == 2) {
                inSheets = name == QLatin1String("sheets");
                inBookViews = name == QLatin1String("bookViews");
                // skipCurrentElement also consumes the end tag, so the EndElement branch will not
                // see it and depth has to be lowered here. The same holds for the skips below.
                if (!inSheets && !inBookViews)
                    reader.skipCurrentElement(), --depth;
            } else if (depth == 3 && inSheets && name == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute &a : reader.attributes()) {
                    if (isRelationshipId(a))
                        id = a.value().toString();
                }
                // Entries without a relationship id are kept with an empty one, so that positions
                // still match the tab numbers.
                sheetIds.append({reader.attributes().value(QLatin1String("name")).toString(), id});
                reader.skipCurrentElement(), --depth;
            } else if (depth == 3 && inBookViews && name == QLatin1String("workbookView") && !sawView) {
                sawView = true;
                // The first view decides the active tab, and patchedWorkbook changes that same
                // view. A missing or malformed number reads as 0.
                m_activeTab = reader.attributes().value(QLatin1String("activeTab")).toInt();
                reader.skipCurrentElement(), --depth;
            } else {
                reader.skipCurrentElement(), --depth;
            }
        }
        if (reader.hasError() || !sawRoot || sheetIds.isEmpty())
            return false;
    }

    m_workbookRelsPart = Relationships::relsPathOf(m_workbookPart);
    if (!readPart(m_workbookRelsPart, &xml) || !m_workbookRels.parse(xml))
        return false;
    const QString folder = Relationships::folderOf(m_workbookPart);
    for (const auto &entry : sheetIds) {
        // Each entry gets a Sheet even if its relationship is missing or external. Dropping one
        // would shift the indexes that activeTab and current refer to.
        Sheet sheet;
        sheet.name = entry.first;
        if (const Relationships::Item *item = m_workbookRels.findById(entry.second)) {
            if (!item->external) {
                sheet.part = Relationships::resolve(folder, item->target);
                // The leading slash keeps chart sheets out: a type ending in /chartsheet stays
                // listed by name, but its cells are not read or patched.
                sheet.isWorksheet = item->type.endsWith(QLatin1String("/worksheet"));
            }
        }
        sheets.push_back(std::move(sheet));
    }

    m_sharedStringsPart.clear();
    strings = SharedStrings();
    if (const Relationships::Item *item = m_workbookRels.findByKind(QStringLiteral("sharedStrings"))) {
        m_sharedStringsPart = Relationships::resolve(folder, item->target);
        // Cells refer to shared strings by index, so a listed table that cannot be read fails the
        // load instead of leaving text cells without text.
        if (m_sharedStringsPart.isEmpty() || !readPart(m_sharedStringsPart, &xml) || !strings.parse(xml))
            return false;
    }

    // The corrected value is also what save compares with current. With 3 sheets an activeTab of 5
    // becomes 0, and saving without selecting another sheet counts as no change.
    if (m_activeTab < 0 || m_activeTab >= int(sheets.size()))
        m_activeTab = 0;
    current = m_activeTab;
    return true;
}

// Parses a sheet on first access and remembers the outcome. A failure is stored as -1, so an
// unreadable sheet is not tried again on each cell access.
bool DocumentPrivate::ensureParsed(int index)
{
    if (index < 0 || index >= int(sheets.size()))
        return false;
    Sheet &sheet = sheets.at(std::size_t(index));
    if (sheet.state == 0) {
        QByteArray xml;
        sheet.state = sheet.isWorksheet && readPart(sheet.part, &xml) && sheet.cells.parse(xml) ? 1 : -1;
    }
    return sheet.state == 1;
}

// Adds one empty element as the last child of the root and returns the new XML, or an empty array
// on failure. Text outside the edit keeps its bytes, because the reader is used to find positions
// and not to write the document again.
QByteArray DocumentPrivate::appendToRoot(const QByteArray &xml, const QByteArray &localName, const QByteArray &attributes)
{
    XmlPatcher patcher(xml);
    QXmlStreamReader reader(xml);
    int depth = 0;
    qint64 rootStart = -1;
    qint64 rootTagEnd = -1;
    QByteArray prefix;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return QByteArray();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth == 1) {
                rootTagEnd = patcher.tagEnd(reader);
                if (rootTagEnd < 0)
                    return QByteArray();
                rootStart = patcher.tagStart(rootTagEnd);
                // The new element takes the root's prefix so that it falls in the same namespace
                // as its siblings.
                if (!reader.prefix().isEmpty())
                    prefix = reader.prefix().toUtf8() + ':';
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The test uses the depth before the decrement, so 1 is the end of the root itself.
            if (depth-- == 1) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                const QByteArray element = '<' + prefix + localName + ' ' + attributes + "/>";
                // A self-closing root reports its start and end at the same tag, so both offsets
                // are equal and there is no end tag to insert before.
                if (end == rootTagEnd) {
                    // <Root .../> becomes <Root ...>element</Root>
                    QByteArray open = xml.mid(int(rootStart), int(rootTagEnd - rootStart));
                    // Removes the slash and the closing bracket, then any spaces before them, so
                    // that the tag can be closed again as an opening one.
                    open.chop(2);
                    while (open.endsWith(' '))
                        open.chop(1);
                    patcher.replace(rootStart, rootTagEnd,
                                    open + '>' + element + "</" + reader.qualifiedName().toUtf8() + '>');
                } else {
                    patcher.insert(patcher.tagStart(end), element);
                }
            }
        }
    }
    if (reader.hasError() || !patcher.hasEdits())
        return QByteArray();
    return patcher.result();
}

QByteArray DocumentPrivate::removeFromRoot(const QByteArray &xml, const QString &attribute, const QString &value)
{
    XmlPatcher patcher(xml);
    QXmlStreamReader reader(xml);
    int depth = 0;
    qint64 start = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return QByteArray();
        if (token == QXmlStreamReader::StartElement) {
            // Depth 2 limits the match to direct children of the root. The start offset is held
            // until the matching end arrives.
            if (++depth == 2 && reader.attributes().value(attribute) == value) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                start = patcher.tagStart(end);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // For a self-closing child the end event follows at once with the same tag end, so the
            // range covers just that tag; otherwise it includes the child's content.
            if (depth-- == 2 && start >= 0) {
                const qint64 end = patcher.tagEnd(reader);
                if (end < 0)
                    return QByteArray();
                patcher.replace(start, end, QByteArray());
                start = -1;
            }
        }
    }
    if (reader.hasError())
        return QByteArray();
    return patcher.result();
}

// Returns the workbook XML with activeTab set to current, either in the first view or in a new
// view placed before the sheet list. Reading stops after that one edit.
QByteArray DocumentPrivate::patchedWorkbook(const QByteArray &xml) const
{
    XmlPatcher patcher(xml);
    QXmlStreamReader reader(xml);
    int depth = 0;
    QByteArray prefix;
    bool inBookViews = false;
    bool done = false;
    const QByteArray activeTab = QByteArray::number(current);
    while (!reader.atEnd() && !done) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            return QByteArray();
        if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                inBookViews = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringRef name = reader.name();
        if (depth == 1) {
            if (!reader.prefix().isEmpty())
                prefix = reader.prefix().toUtf8() + ':';
        } else if (depth == 2 && name == QLatin1String("bookViews")) {
            inBookViews = true;
        } else if (depth == 2 && name == QLatin1String("sheets")) {
            // No view yet: one goes before the sheet list.
            const qint64 end = patcher.tagEnd(reader);
            if (end < 0)
                return QByteArray();
            patcher.insert(patcher.tagStart(end),
                           '<' + prefix + "bookViews><" + prefix + "workbookView activeTab=\"" + activeTab + "\"/></" + prefix + "bookViews>");
            done = true;
        } else if (depth == 3 && inBookViews && name == QLatin1String("workbookView")) {
            const qint64 end = patcher.tagEnd(reader);
            if (end < 0)
                return QByteArray();
            QByteArray tag = '<' + reader.qualifiedName().toUtf8();
            // The reader reports namespace declarations apart from the attributes, so they are
            // copied separately; without them a prefixed attribute in the rebuilt tag could lose
            // its namespace.
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                tag += ns.prefix().isEmpty() ? QByteArray(" xmlns=\"") : " xmlns:" + ns.prefix().toUtf8() + "=\"";
                XmlText::appendEscaped(tag, ns.namespaceUri(), true);
                tag += '"';
            }
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                // The old value is left out because the new one is added below, and a repeated
                // attribute would make the XML malformed.
                if (a.qualifiedName() == QLatin1String("activeTab"))
                    continue;
                tag += ' ' + a.qualifiedName().toUtf8() + "=\"";
                // The reader hands out unescaped values, so they must be escaped again before
                // going back into the tag.
                XmlText::appendEscaped(tag, a.value(), true);
                tag += '"';
            }
            tag += " activeTab=\"" + activeTab + '"';
            // The end offset lies just past the closing bracket, so end - 2 is the character
            // before it: a slash there means the tag closes itself and must go on doing so.
            tag += xml.at(int(end - 2)) == '/' ? "/>" : ">";
            patcher.replace(patcher.tagStart(end), end, tag);
            done = true;
        }
    }
    if (reader.hasError() || !patcher.hasEdits())
        return QByteArray();
    return patcher.result();
}

// Works out the changed, added and dropped parts first and starts the zip after that. Sheets are
// patched before the calculation chain is judged, since patching is what reveals a replaced
// formula.
bool DocumentPrivate::save(QByteArray *out)
{
    if (!valid)
        return false;
    QHash<QString, QByteArray> replaced;
    QVector<QPair<QString, QByteArray>> added;
    QString dropped;
    // Compares with the tab found at loading, so selecting another sheet and then going back
    // counts as no change.
    const bool selectionChanged = current != m_activeTab;
    bool formulaReplaced = false;

    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Sheet &sheet = sheets.at(i);
        if (!sheet.isWorksheet)
            continue;
        Worksheet::Selection selection = Worksheet::Selection::Keep;
        // Each worksheet carries its own selected mark, so a new active sheet means patching the
        // others too, or several tabs could appear selected.
        if (selectionChanged)
            selection = int(i) == current ? Worksheet::Selection::Select : Worksheet::Selection::Unselect;
        if (!sheet.cells.isModified() && selection == Worksheet::Selection::Keep)
            continue;
        QByteArray xml;
        if (!readPart(sheet.part, &xml)) {
            // Losing written cells is an error, while failing to update the selected mark of an
            // untouched sheet is tolerated.
            if (sheet.cells.isModified())
                return false;
            continue;
        }
        bool replacedFormula = false;
        const QByteArray patched = sheet.cells.patched(xml, selection, &replacedFormula);
        formulaReplaced = formulaReplaced || replacedFormula;
        if (patched.isEmpty()) {
            if (sheet.cells.isModified())
                return false;
            continue; // an unreadable sheet nobody wrote to stays as it is
        }
        // Parts that come out the same are not listed, so their entries are copied from the
        // package instead of being written anew.
        if (patched != xml)
            replaced.insert(sheet.part, patched);
    }

    if (selectionChanged) {
        QByteArray xml;
        if (!readPart(m_workbookPart, &xml))
            return false;
        const QByteArray patched = patchedWorkbook(xml);
        if (patched.isEmpty())
            return false;
        replaced.insert(m_workbookPart, patched);
    }

    const Relationships::Item *calcChain = m_workbookRels.findByKind(QStringLiteral("calcChain"));
    if (formulaReplaced && calcChain) {
        // The calculation chain lists formula cells; one that lost its formula
        // makes it wrong, and spreadsheet programs rebuild a missing one.
        QByteArray rels;
        QByteArray types;
        if (!readPart(m_workbookRelsPart, &rels) || !readPart(contentTypesPart, &types))
            return false;
        dropped = Relationships::resolve(Relationships::folderOf(m_workbookPart), calcChain->target);
        rels = removeFromRoot(rels, QStringLiteral("Id"), calcChain->id);
        types = removeFromRoot(types, QStringLiteral("PartName"), QLatin1Char('/') + dropped);
        if (rels.isEmpty() || types.isEmpty())
            return false;
        replaced.insert(m_workbookRelsPart, rels);
        replaced.insert(contentTypesPart, types);
    }

    if (strings.isModified()) {
        const QByteArray xml = strings.patchedXml();
        if (xml.isEmpty())
            return false;
        if (strings.hasPart()) {
            replaced.insert(m_sharedStringsPart, xml);
        } else {
            const QString folder = Relationships::folderOf(m_workbookPart);
            QString target = QStringLiteral("sharedStrings.xml");
            QString part = Relationships::resolve(folder, target);
            // Another part may already use the name without being linked from the workbook, so
            // numbering goes on with sharedStrings2.xml until a name is free.
            for (int n = 2; package.contains(part); ++n) {
                target = QStringLiteral("sharedStrings%1.xml").arg(n);
                part = Relationships::resolve(folder, target);
            }
            added.append({part, xml});

            // The calculation chain step may already have changed these two parts. Reading the
            // originals again would bring back the entries it removed, so they are read just when
            // no replacement exists.
            QByteArray rels = replaced.value(m_workbookRelsPart);
            QByteArray types = replaced.value(contentTypesPart);
            if ((rels.isEmpty() && !readPart(m_workbookRelsPart, &rels))
                || (types.isEmpty() && !readPart(contentTypesPart, &types)))
                return false;
            // A new workbook has two relationships, so the id becomes rId3. The target is relative
            // to the workbook's folder, whereas PartName below starts at the package root.
            QByteArray relAttributes = "Id=\"" + m_workbookRels.unusedId().toUtf8()
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"";
            XmlText::appendEscaped(relAttributes, target, true);
            relAttributes += '"';
            rels = appendToRoot(rels, "Relationship", relAttributes);
            QByteArray typeAttributes = "PartName=\"/";
            XmlText::appendEscaped(typeAttributes, part, true);
            typeAttributes += "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"";
            types = appendToRoot(types, "Override", typeAttributes);
            if (rels.isEmpty() || types.isEmpty())
                return false;
            replaced.insert(m_workbookRelsPart, rels);
            replaced.insert(contentTypesPart, types);
        }
    }

    ZipWriter writer;
    if (package.isOpen()) {
        // Parts are found without regard to case: match them to entries the same way.
        QHash<qint64, QByteArray> byEntry;
        for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
            const qint64 index = package.indexOf(it.key());
            // A changed part without an entry would be lost silently, so the save fails instead.
            if (index < 0)
                return false;
            byEntry.insert(index, it.value());
        }
        // With nothing dropped this is -1, which matches no entry index in the loop.
        const qint64 droppedEntry = dropped.isEmpty() ? -1 : package.indexOf(dropped);
        const QStringList names = package.entryNames();
        // Entries keep their order and their names from the package; those without new data are
        // passed to addCopy.
        for (int i = 0; i < names.size(); ++i) {
            if (i == droppedEntry)
                continue;
            const auto it = byEntry.constFind(i);
            if (it != byEntry.constEnd())
                writer.addData(names.at(i), it.value());
            else
                writer.addCopy(package, i, names.at(i));
        }
    } else {
        // Built-in parts are looked up by exact name, so the names that loadParts resolves must
        // equal those given in createNew.
        for (const auto &part : m_generated)
            writer.addData(part.first, replaced.value(part.first, part.second));
    }
    for (const auto &part : added)
        writer.addData(part.first, part.second);
    return writer.finish(out);
}

} // namespace QXlsx
