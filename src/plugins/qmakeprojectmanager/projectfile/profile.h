#pragma once

#include <QString>

// One parsed file or text block: the token string plus its name. Reference
// counted; deref() destroys the block when the last reference goes.
class ProFile
{
public:
    explicit ProFile(const QString &fileName);

    void ref();
    void deref();
    int refCount() const;

    const QString &fileName() const { return m_fileName; }
    const QString &directoryName() const { return m_directoryName; }

    // The token string; the unit after its last one is always 0.
    const QString &tokens() const { return m_tokens; }
    QString *tokensRef() { return &m_tokens; }
    const ushort *tokenPtr() const { return reinterpret_cast<const ushort *>(m_tokens.constData()); }

    bool isOk() const { return m_ok; }
    // The block is not ok: why, at which line. The first reason given is kept.
    void giveUp(const QString &reason, int line)
    {
        if (m_ok) {
            m_failure = reason;
            m_failureLine = line;
        }
        m_ok = false;
    }
    const QString &failure() const { return m_failure; }
    int failureLine() const { return m_failureLine; }
    bool isHostBuild() const { return m_hostBuild; }
    void setHostBuild(bool hostBuild) { m_hostBuild = hostBuild; }

private:
    ~ProFile() = default;

    int m_refCount = 1;
    QString m_tokens;
    QString m_fileName;
    QString m_directoryName;
    bool m_ok = true;
    QString m_failure;
    int m_failureLine = 0;
    bool m_hostBuild = false;
};
