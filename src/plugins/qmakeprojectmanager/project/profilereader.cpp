/*
 * Parses and evaluates project files through the shared cache and keeps a reference to each file
 * it records until the reader is destroyed.
 */
#include "project/profilereader.h"

#include "project/profilecachemanager.h"
#include "projectfile/profile.h"

ProFileReader::ProFileReader(ProFileGlobals *globals, QMakeVfs *vfs)
    : ProMessageHandler(true),
      QMakeParser(ProFileCacheManager::instance()->cache(), vfs, this),
      ProFileEvaluator(globals, this, vfs, this)
{
}

ProFileReader::~ProFileReader()
{
    for (ProFile *file : qAsConst(m_proFiles))
        file->deref();
}

void ProFileReader::aboutToEval(ProFile *, ProFile *proFile, EvalFileType type)
{
    // Once a file is ignored, everything nested in it raises the level too, whatever its type, so
    // that each doneWithEval lowers it by one.
    if (m_ignoreLevel > 0 || (type != EvalProjectFile && type != EvalIncludeFile)) {
        ++m_ignoreLevel;
        return;
    }
    if (!proFile || m_includeFileMap.contains(proFile->fileName()))
        return;
    // A file included twice is recorded and referenced once, matching the single deref in the
    // destructor.
    m_includeFileMap.insert(proFile->fileName(), proFile);
    m_proFiles.append(proFile);
    proFile->ref();
}

void ProFileReader::doneWithEval(ProFile *)
{
    if (m_ignoreLevel > 0)
        --m_ignoreLevel;
}

QList<ProFile *> ProFileReader::includeFiles() const
{
    return m_includeFileMap.values();
}

void ProFileReader::setOutputDir(const QString &directory)
{
    m_outputDirectory = directory;
    setOutputDirectory(directory);
}
