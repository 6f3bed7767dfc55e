#pragma once

#include "project/promessagehandler.h"
#include "projectfile/profileevaluator.h"
#include "projectfile/qmakeparser.h"

#include <QList>
#include <QMap>

class ProFileGlobals;
class QMakeVfs;

// One evaluation's reader: parser and evaluator in one, recording the project and
// include files it read (not what configuration and feature files pull in).
class ProFileReader : public ProMessageHandler, public QMakeParser, public ProFileEvaluator
{
    Q_OBJECT
public:
    ProFileReader(ProFileGlobals *globals, QMakeVfs *vfs);
    ~ProFileReader() override;

    void aboutToEval(ProFile *parent, ProFile *proFile, EvalFileType type) override;
    void doneWithEval(ProFile *parent) override;
    // The recorded files, in file-name order.
    QList<ProFile *> includeFiles() const;
    // A cumulative reader reports parser errors only.
    void setCumulative(bool on) { setVerbose(!on); }
    QString outputDirectory() const { return m_outputDirectory; }
    void setOutputDir(const QString &directory);

private:
    QMap<QString, ProFile *> m_includeFileMap;
    QList<ProFile *> m_proFiles;
    int m_ignoreLevel = 0;
    QString m_outputDirectory;
};
