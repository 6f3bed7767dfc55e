#pragma once

#include <QHash>
#include <QString>
#include <QStringRef>

#include <cstring>
#include <limits>

class ProFile;
class ProValueList;

// A value of the evaluator: a slice of a shared text, the file it stems from and
// a lazily computed hash.
class ProValue
{
public:
    // The longest text a value can hold: a QString's allocation is counted in int.
    static const int MaxLength = (std::numeric_limits<int>::max() - 64) / int(sizeof(QChar));

    ProValue();
    explicit ProValue(const QString &text);
    ProValue(const QString &text, int offset, int length);
    ProValue(const QString &text, int offset, int length, uint hash);
    explicit ProValue(const char *latin1);
    ProValue(const ProValue &other) = default;
    ProValue &operator=(const ProValue &other) = default;

    // Keys for hash look-ups: the hash is computed at once.
    static ProValue key(const QString &text);
    static ProValue key(const char *latin1);

    int size() const { return m_length; }
    int length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    const QChar *constData() const { return m_text.constData() + m_offset; }
    QChar at(int i) const { return constData()[i]; }

    uint hashValue() const;
    QString toText() const;
    QString toQString() const { return toText(); }
    // Points out at the value's characters without copying (valid while this lives).
    QString &rawText(QString &out) const;
    QStringRef toRef() const { return QStringRef(&m_text, m_offset, m_length); }
    ProValue &setValue(const QString &text);

    ProFile *source() const { return m_source; }
    ProValue &setSource(ProFile *source) { m_source = source; return *this; }
    ProValue &setSource(const ProValue &other) { m_source = other.m_source; return *this; }

    // A result longer than MaxLength leaves the value (and pending) unchanged.
    ProValue &append(const ProValue &other, bool *pending = nullptr);
    ProValue &appendList(const ProValueList &list, bool *pending = nullptr, bool skipEmptyFirst = false);
    // Null when the sum is longer than MaxLength.
    QString operator+(const ProValue &other) const;

    // Makes room for extra characters; returns where the new ones go, or null
    // (nothing changed) when the new length would be negative or past MaxLength.
    QChar *prepareExtend(qint64 extraLength, int thisTarget, int extraTarget);

    ProValue mid(int offset, int length = -1) const;
    bool startsWith(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool endsWith(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool contains(QChar c) const;
    int compare(const QString &text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool equals(const ProValue &other, Qt::CaseSensitivity cs) const;
    int toInt(bool *ok = nullptr, int base = 10) const;

    bool operator==(const ProValue &other) const { return sameText(other.constData(), other.m_length); }
    bool operator!=(const ProValue &other) const { return !(*this == other); }
    bool operator==(const QString &text) const { return sameText(text.constData(), text.size()); }
    bool operator!=(const QString &text) const { return !(*this == text); }
    bool operator==(QLatin1String text) const;
    bool operator!=(QLatin1String text) const { return !(*this == text); }

private:
    // Values compared in look-ups mostly differ in their last characters: those go first.
    bool sameText(const QChar *chars, int length) const
    {
        if (length != m_length)
            return false;
        if (length == 0)
            return true;
        const QChar *own = constData();
        return own[length - 1] == chars[length - 1]
            && std::memcmp(own, chars, size_t(length - 1) * sizeof(QChar)) == 0;
    }

    QString m_text;
    int m_offset = 0;
    int m_length = 0;
    ProFile *m_source = nullptr;
    mutable int m_hash = int(0x80000000);
};

// A text, numbers and a pointer: moved in memory as bytes (lists grow without copies).
Q_DECLARE_TYPEINFO(ProValue, Q_MOVABLE_TYPE);

inline uint qHash(const ProValue &value) { return value.hashValue(); }
inline bool operator==(const QString &text, const ProValue &value) { return value == text; }
