#pragma once

#include "project/core/lumaflwprojectcore.h"

#include <QObject>

// Counts the edits of one project-file key a panel makes (of any key when none is given).
class KeyEdits
{
public:
    explicit KeyEdits(LumaflwProjectCore *core, int key = -1) : m_key(key)
    {
        m_connection = QObject::connect(core, &LumaflwProjectCore::keyEdited, [this](LumaflwProjectCore::ProjectKey edited) {
            if (m_key < 0 || int(edited) == m_key)
                ++m_count;
        });
    }
    KeyEdits(LumaflwProjectCore *core, LumaflwProjectCore::ProjectKey key) : KeyEdits(core, int(key)) {}
    ~KeyEdits() { QObject::disconnect(m_connection); }
    KeyEdits(const KeyEdits &) = delete;
    KeyEdits &operator=(const KeyEdits &) = delete;

    int count() const { return m_count; }

private:
    int m_key;
    int m_count = 0;
    QMetaObject::Connection m_connection;
};
