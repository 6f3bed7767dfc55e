// A diagram file from outside: whatever loads must save, and its save must load
// and save again to the same bytes. The loader's fast reader must agree with the
// DOM reader: the same documents load, into diagrams that save the same.

#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "userprompt/userprompt.h"

#include <QApplication>
#include <QBuffer>
#include <QDomDocument>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray saved(ProjectData *diagram)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!KvoFileProcessor::saveFileData(QStringLiteral("fuzz.kvo"), diagram, &buffer, &error)) {
        fprintf(stderr, "a diagram that loaded does not save: %s\n", qPrintable(error));
        abort();
    }
    return bytes;
}

void release(ProjectData *diagram)
{
    diagram->erase();
    delete diagram;
}

// The document read the way the loader's DOM reader reads it.
ProjectData *loadThroughDom(const QByteArray &data)
{
    QDomDocument document;
    if (!KvoFileProcessor::parseDocument(data, &document))
        return nullptr;
    return KvoFileProcessor::loadXmlData(document);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // The loader's message boxes are widgets: they are recorded, never shown.
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        UserPrompt::startRecording();
        return new QApplication(argc, argv);
    }();
    (void)app;
    if (size > 256 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    ProjectData *first = KvoFileProcessor::loadFileData(input);
    ProjectData *dom = loadThroughDom(input);
    if (!first != !dom) {
        fprintf(stderr, "the loader %s a document that the DOM reader %s\n", first ? "took" : "refused",
                dom ? "takes" : "refuses");
        abort();
    }
    if (!first)
        return 0;
    const QByteArray once = saved(first);
    release(first);
    if (saved(dom) != once) {
        fprintf(stderr, "the loader and the DOM reader read different diagrams\n");
        abort();
    }
    release(dom);
    ProjectData *second = KvoFileProcessor::loadFileData(once);
    if (!second)
        abort(); // our own save must load
    const QByteArray twice = saved(second);
    release(second);
    if (once != twice)
        abort();
    UserPrompt::clearRecorded();
    return 0;
}
