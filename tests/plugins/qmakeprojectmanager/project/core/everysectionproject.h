#pragma once

#include "../../compiler/compilefixture.h"

#include "compiler/kvocompiler.h"
#include "model/deviceconfigreader.h"
#include "model/kvofileprocessor.h"
#include "model/projectdata.h"
#include "model/projectdatatree.h"
#include "project/core/lumaflwprojectcore.h"

#include <QBuffer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <memory>
#include <utility>

// A project of one diagram, main.kvo, on a CPU model whose device runs every section of
// the image, and the texts its fields are tried with.
namespace EverySection {

// A CPU model of the catalogue whose device runs every section of the image.
inline int modelWithEverySection()
{
    const QMap<int, pProductFeature_t *> models = DeviceConfigReader::instance()->getGlobalDeviceFeatures();
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        if (!DeviceConfigReader::isMainDevice(it.value()))
            continue;
        bool all = true;
        for (ImageSection section : KvoCompiler::imageSections())
            all = all && KvoCompiler::deviceHasSection(section, it.value());
        if (all)
            return it.key();
    }
    return CompileFixture::DefaultCpu;
}

// The text of a diagram of a digital input (block 5, labelled inputLabel when given) and
// a digital output (block 40).
inline QByteArray inputAndOutputDiagram(const QString &inputLabel = QString())
{
    ProjectData diagram;
    BlockLoadData_t *input = CompileFixture::makeBlock(28, 5);
    if (!inputLabel.isNull())
        input->lineDescription = inputLabel;
    diagram.addBlock(input);
    diagram.addBlock(CompileFixture::makeBlock(29, 40));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    KvoFileProcessor::saveFileData(QStringLiteral("main.kvo"), &diagram, &buffer);
    diagram.erase();
    return buffer.data();
}

// A text of `length` characters of Latin-1, the first of them beyond ASCII.
inline QString latin1Text(int length)
{
    const QString letters = QStringLiteral("\u00c4bcdefghijklmnopqrstuvwxyz\u00d60123456789");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(letters.at(i % letters.size()));
    return text;
}

// `count` bytes as two hexadecimal digits each, apart.
inline QString hexBytes(int count)
{
    QStringList pieces;
    for (int i = 0; i < count; ++i)
        pieces << QStringLiteral("%1").arg((i * 37 + 11) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return pieces.join(QLatin1Char(' '));
}

// The project in a folder of its own (p.kvopro listing main.kvo), which the test fills
// before open() opens it as a user opens it; its Output kept as the pane shows it.
class Project
{
public:
    QString projectFile() const { return m_dir.filePath(QStringLiteral("p.kvopro")); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    LumaflwProjectCore &core() const { return *m_core; }
    QStringList output() const { return m_output; }
    void clearOutput() { m_output.clear(); }
    QStringList takeOutput() { return std::exchange(m_output, {}); }
    // The device image of the format, or empty when Build refused.
    QByteArray build(int format)
    {
        m_core->setFirmwareMajor(quint8(format));
        return m_core->buildImage() ? m_core->deviceImage() : QByteArray();
    }

protected:
    void open()
    {
        m_core = std::make_unique<LumaflwProjectCore>(projectFile());
        m_core->projectTree()->mainDeviceCode = modelWithEverySection();
        QObject::connect(m_core.get(), &LumaflwProjectCore::outputLine, [this](const QString &line) {
            m_output.append(QTextDocumentFragment::fromHtml(line).toPlainText());
        });
        m_core->syncProjectData({filePath(QStringLiteral("main.kvo"))}, {}, nullptr);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LumaflwProjectCore> m_core;
    QStringList m_output;
};

} // namespace EverySection
