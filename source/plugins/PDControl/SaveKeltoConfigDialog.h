#ifndef PLUGINS_PDCONTROL_SAVEKELTOCONFIGDIALOG_H
#define PLUGINS_PDCONTROL_SAVEKELTOCONFIGDIALOG_H

// The file choice of the product-control backup and restore: the saved
// configurations of one card folder, a name field, and a summary of the
// file picked (model, serial, modules, materials). In save mode the
// operator types or picks a name (".cfg" is added when the name lacks it,
// and an existing file is replaced only after a question); in restore mode
// a file of the list is picked. Names are plain file names inside the
// folder: a name holding "/" is not taken. Files are removed by the program
// itself, never through a shell.

#include "core/GUI/BaseDialog.h"

#include <QString>

class CLineEditX;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CSaveKeltoConfigDialog : public CBaseDialog
{
    Q_OBJECT

public:
    enum { eModeSave = 1, eModeRestore = 2 };

    explicit CSaveKeltoConfigDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSaveKeltoConfigDialog() override;

    virtual void init();
    virtual QString getFileName() const { return m_fileName; }
    // The folder (real path, with its trailing "/") and the name filter.
    virtual void setFolder(const QString& folder) { m_folder = folder; }
    virtual void setFilter(const QString& filter) { m_filter = filter; }
    virtual void fillList();
    virtual void setFileName(const QString& name);
    virtual void setMode(int mode);
    int mode() const { return m_mode; }

public slots:
    virtual void onButtonOK();
    virtual void onButtonCancel();
    virtual void onListBoxSelectionChanged(QListWidgetItem* item);
    virtual void onSaveFilenameValueChanged();
    virtual void onButtonRemove();

protected:
    virtual void updateButtons();

public slots:
    virtual void languageChange();

private:
    // A name the folder may hold: not empty, no "/", not "." or "..".
    static bool IsPlainName(const QString& name);
    QString PathOf(const QString& name) const { return m_folder + name; }

    QString m_folder;
    QString m_filter;
    QString m_fileName;
    int m_mode = eModeSave;

    QLabel* m_pConfigListLabel = nullptr;
    QListWidget* m_pList = nullptr;
    QLabel* m_pFileNameLabel = nullptr;
    QWidget* m_pNamePlace = nullptr;
    CLineEditX* m_pNameEdit = nullptr;
    QLabel* m_pFileInfo = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pRemove = nullptr;
};

#endif
