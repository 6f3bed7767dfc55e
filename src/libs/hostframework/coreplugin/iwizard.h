#pragma once

#include "coreplugin/id.h"

#include <QIcon>
#include <QObject>
#include <QVariantMap>

class QWidget;

namespace Core {

// An entry of File > New File or Project...: it asks its questions and makes files.
class IWizard : public QObject
{
    Q_OBJECT
public:
    enum WizardKind { FileWizard = 1, ClassWizard = 2, ProjectWizard = 4 };

    explicit IWizard(QObject *parent = nullptr) : QObject(parent) {}

    Id id() const { return m_id; }
    void setId(Id id) { m_id = id; }
    WizardKind kind() const { return m_kind; }
    void setWizardKind(WizardKind kind) { m_kind = kind; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    QString description() const { return m_description; }
    void setDescription(const QString &text) { m_description = text; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    QString category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    QString displayCategory() const { return m_displayCategory; }
    void setDisplayCategory(const QString &name) { m_displayCategory = name; }

    virtual void runWizard(const QString &path, QWidget *parent, const QString &platform,
                           const QVariantMap &variables) = 0;

    // The pooled wizards ordered by category; wizards that share an id are all kept.
    static QList<IWizard *> allWizards();

private:
    Id m_id;
    WizardKind m_kind = FileWizard;
    QIcon m_icon;
    QString m_description;
    QString m_displayName;
    QString m_category;
    QString m_displayCategory;
};

} // namespace Core
