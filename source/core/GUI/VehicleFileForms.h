#ifndef CORE_GUI_VEHICLEFILEFORMS_H
#define CORE_GUI_VEHICLEFILEFORMS_H

// The two file choices of the edit vehicle form: picking a profile file
// from a card folder (with the model name the highlighted file holds) and
// naming the file a controller's configuration is saved into. Each is made
// without parent, given its folder and pattern, filled, run modally and read.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CSelectVehicleModelDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSelectVehicleModelDialog(QWidget* parent = nullptr, const char* name = nullptr);

    // The folder ends with '/'; the pattern is a name filter ("*.vdb").
    virtual void SetDirectory(const QString& folder) { m_Folder = folder; }
    virtual QString GetFileName() const { return m_FileName; }
    // Lists the folder's matching files by name ignoring case, highlights
    // the first and shows its model.
    virtual void FillFileList();
    virtual void SetFilter(const QString& filter) { m_Filter = filter; }
    // The chosen file's model name, "No File Selected" or "Cannot Open
    // File"; OK only for a file that opens.
    virtual void UpdateModelLabel();

    QListWidget* GetFileList() const { return m_pList; }
    QLabel* GetModelLabel() const { return m_pModel; }
    QPushButton* GetOkButton() const { return m_pOk; }

public slots:
    virtual void onButtonOK() { accept(); }
    virtual void onButtonCancel() { reject(); }
    virtual void onListBoxSelectionChanged(QListWidgetItem* item);
    virtual void languageChange();

private:
    QString m_FileName;
    QString m_Folder;
    QString m_Filter;
    QLabel* m_pHeading;
    QListWidget* m_pList;
    QLabel* m_pSelectedCaption;
    QLabel* m_pModel;
    QPushButton* m_pCancel;
    QPushButton* m_pOk;
};

class CSaveVehicleConfigDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSaveVehicleConfigDialog(QWidget* parent = nullptr, const char* name = nullptr);

    virtual QString GetFileName() const { return m_FileName; }
    virtual void SetDirectory(const QString& folder) { m_Folder = folder; }
    virtual void SetFilter(const QString& filter) { m_Filter = filter; }
    // The folder's matching files, by name ignoring case; none current.
    virtual void FillFileList();
    // Stores the name and shows it in the entry.
    virtual void SetFileName(const QString& name);

    QListWidget* GetFileList() const { return m_pList; }
    CLineEditX* GetNameEdit() const { return m_pNameEdit; }
    QPushButton* GetOkButton() const { return m_pOk; }

public slots:
    virtual void onButtonOK() { accept(); }
    virtual void onButtonCancel() { reject(); }
    // A tapped file's name is taken as it stands.
    virtual void onListBoxSelectionChanged(QListWidgetItem* item);
    // A typed name without ".cfg" gets it appended.
    virtual void onSaveFilenameValueChanged();
    virtual void languageChange();

private:
    QString m_Folder;
    QString m_Filter;
    QString m_FileName;
    QLabel* m_pHeading;
    QListWidget* m_pList;
    QLabel* m_pNameCaption;
    CLineEditX* m_pNameEdit;
    QPushButton* m_pCancel;
    QPushButton* m_pOk;
};

#endif
