// Feeds arbitrary text to the project-file parser, evaluates what it parses and
// makes the writer's edits on it. Files it includes or writes live in the
// virtual file system only; nothing runs.

#include "projectfile/profile.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/profileglobals.h"
#include "projectfile/profilewriter.h"
#include "projectfile/qmakehandler.h"
#include "projectfile/qmakeparser.h"
#include "projectfile/qmakevfs.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

class SilentHandler : public QMakeHandler
{
public:
    void message(int, const QString &, const QString &, int) override {}
    void fileMessage(const QString &) override {}
    void aboutToEval(ProFile *, ProFile *, EvalFileType) override {}
    void doneWithEval(ProFile *) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Keep single inputs small enough that a run measures the code, not the input.
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    ProFileGlobals globals;
    QMakeVfs vfs;
    SilentHandler handler;
    QMakeParser parser(nullptr, &vfs, &handler);
    ProFile *pro = parser.parseText(text, QStringLiteral("/fuzz/project.kvopro"));
    if (!pro)
        return 0;
    ProFileEvaluator evaluator(&globals, &parser, &vfs, &handler);
    evaluator.evaluateProFile(pro);
    evaluator.variableValues(QStringLiteral("KVO_FILES"));
    // The edits the project makes when diagrams are added and removed.
    QStringList lines = text.split(QLatin1Char('\n'));
    ProFileWriter::proFilePutVarValues(pro, &lines, {QStringLiteral("added.kvo")}, QStringLiteral("KVO_FILES"),
                                       ProFileWriter::AppendValues);
    ProFileWriter::proFilePutVarValues(pro, &lines, {QStringLiteral("KV-200")}, QStringLiteral("MAIN_DEVICE"),
                                       ProFileWriter::ReplaceExisting, QStringLiteral("scope"));
    ProFileWriter::proFileRemoveVarValues(pro, &lines, {QStringLiteral("main.kvo")}, {QStringLiteral("KVO_FILES")});
    pro->deref();
    return 0;
}
