/*
 * Holds the descriptive data of an options page as plain values and leaves the widget and the
 * saving of settings to subclasses, through three pure virtual methods. The setters emit no
 * signal, so a value changed after it was read is not announced.
 */
#pragma once

#include "coreplugin/id.h"

#include <QIcon>
#include <QObject>

class QWidget;

namespace Core {

// One page of Tools > Options. The page's widget lives from widget() to finish().
class IOptionsPage : public QObject
{
    Q_OBJECT
public:
    explicit IOptionsPage(QObject *parent = nullptr) : QObject(parent) {}

    Id id() const { return m_id; }
    void setId(Id id) { m_id = id; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    Id category() const { return m_category; }
    void setCategory(Id category) { m_category = category; }
    QString displayCategory() const { return m_displayCategory; }
    void setDisplayCategory(const QString &name) { m_displayCategory = name; }
    // Built from the stored path at each call; no icon exists until someone asks.
    QIcon categoryIcon() const { return QIcon(m_categoryIcon); }
    void setCategoryIcon(const QString &path) { m_categoryIcon = path; }

    // Searches the display name only: "edit" finds "Text Editor", and an empty keyword matches
    // every page.
    virtual bool matches(const QString &searchKeyWord) const
    {
        return m_displayName.contains(searchKeyWord, Qt::CaseInsensitive);
    }
    virtual QWidget *widget() = 0;
    virtual void apply() = 0;
    virtual void finish() = 0;

private:
    Id m_id;
    QString m_displayName;
    Id m_category;
    QString m_displayCategory;
    QString m_categoryIcon;
};

} // namespace Core
