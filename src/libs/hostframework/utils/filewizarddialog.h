#pragma once

#include <QWizard>

class QLineEdit;

namespace Utils {

// The one-page wizard of a standard file wizard: the new file's base name and folder.
class FileWizardDialog : public QWizard
{
    Q_OBJECT
public:
    explicit FileWizardDialog(QWidget *parent = nullptr);

    QString fileName() const;
    QString path() const;
    void setFileName(const QString &name);
    void setPath(const QString &path);

private:
    QLineEdit *m_name;
    QLineEdit *m_path;
};

} // namespace Utils
