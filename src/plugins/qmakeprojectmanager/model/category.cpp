#include "model/category.h"

#include <QMetaEnum>

namespace {

// Exact comparison with the enumerator names (no scoped or combined forms).
int valueOf(const QMetaEnum &meta, const QString &name)
{
    const QByteArray key = name.toUtf8();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (key == meta.key(i))
            return meta.value(i);
    }
    return -1;
}

} // namespace

int Category::ioTypeFromName(const QString &name)
{
    return valueOf(QMetaEnum::fromType<IOType>(), name);
}

int Category::blockCategoryFromName(const QString &name)
{
    return valueOf(QMetaEnum::fromType<BlockCategory>(), name);
}
