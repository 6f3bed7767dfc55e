#pragma once

#include "texteditor/texteditorconstants.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

namespace TextEditor {

// A highlighter whose formats are chosen by text style: category i of a subclass
// is the i-th style handed to setTextFormatCategories.
class SyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit SyntaxHighlighter(QObject *parent = nullptr);

    void setTextFormatCategories(const QVector<TextStyle> &categories);
    QTextCharFormat formatForCategory(int category) const;
    // The host's colour scheme.
    static QTextCharFormat formatForStyle(TextStyle style);

protected:
    // Gives every run of white space in the text the format.
    void applyFormatToSpaces(const QString &text, const QTextCharFormat &format);

private:
    QVector<QTextCharFormat> m_formats;
};

// Makes the highlighter of the text editors for its mime types.
class IHighlighterFactory : public QObject
{
    Q_OBJECT
public:
    explicit IHighlighterFactory(QObject *parent = nullptr) : QObject(parent) {}
    virtual SyntaxHighlighter *createHighlighter() const = 0;

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QStringList mimeTypes() const { return m_mimeTypes; }
    void setMimeTypes(const QStringList &types) { m_mimeTypes = types; }
    void addMimeType(const QString &type) { m_mimeTypes.append(type); }

private:
    QString m_id;
    QStringList m_mimeTypes;
};

} // namespace TextEditor
