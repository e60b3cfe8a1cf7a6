#ifndef CORE_FORMS_DELETEDATACARDDIALOG_H
#define CORE_FORMS_DELETEDATACARDDIALOG_H

// "Delete Data Card": removes one client, farm, field or event with all it
// holds from the card, every event of every field at once, or formats the
// whole card. Every action asks the administration password first, each
// time. Links are never followed: a link inside a folder is removed as a
// link, and nothing outside the card's data folder is touched. The entries
// of the open field are protected, compared as the card's file system
// compares names (capitals ignored). GUI thread; the work lets window events
// run after each file so that the progress window repaints and Stop works.

#include "core/Forms/LevelRows.h"
#include "core/GUI/BaseDialog.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QProgressDialog;
class QPushButton;

class DeleteDataCardDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum DeleteDataStatus { eDeleteOk = 0, eDeleteCancelled = 1, eDeleteError = 2 };
    enum { eClient = 0, eFarm, eField, eEvent, eLevelCount };

    explicit DeleteDataCardDlg(QWidget* parent = nullptr, const char* name = nullptr);
    ~DeleteDataCardDlg() override;

    QComboBox* List(int level) const { return m_rows.lists[level]; }
    QPushButton* DeleteButton(int level) const { return m_rows.buttons[level]; }
    QPushButton* DeleteAllEventsButton() const { return m_pDeleteAll; }
    QPushButton* FormatButton() const { return m_pFormat; }
    QProgressDialog* Progress() const { return m_pProgress; }

public slots:
    void ClientNameSelect_activated(const QString& name);
    void FarmNameSelect_activated(const QString& name);
    void FieldNameSelect_activated(const QString& name);
    void EventNameSelect_activated(const QString& name);
    void pushButtonDeleteClient_clicked();
    void pushButtonDeleteFarm_clicked();
    void pushButtonDeleteField_clicked();
    void pushButtonDeleteEvent_clicked();
    void buttonDeleteAllEvents_clicked();
    void buttonFormat_clicked();
    void pushButtonOk_clicked();
    void languageChange();

protected:
    // The file progress between two files; tests stop a run from here.
    virtual void FileDone() {}

private:
    void init();
    void FillList(int level, const QString& path);
    void Choose(int level, const QString& name);
    void UpdateButtons();
    void SetControlsEnabled(bool on);
    void StartProgress(const QString& label);
    void EndProgress();
    void CountEntries(const QString& path);
    void DeleteLevel(int level);
    DeleteDataStatus DeleteEntry(int level);
    DeleteDataStatus DeleteFolder(const QString& path);
    // The level's folder is a real folder inside the data folder.
    bool InsideData(const QString& path) const;
    QStringList ListSubfolders(const QString& path) const;

    QString m_names[eLevelCount];
    QString m_paths[eLevelCount];
    SLevelRows m_rows;
    QLabel* m_pWarning = nullptr;
    QPushButton* m_pDeleteAll = nullptr;
    QPushButton* m_pFormat = nullptr;
    QPushButton* m_pOk = nullptr;
    QProgressDialog* m_pProgress = nullptr;
    int m_total = 0;
    int m_done = 0;
};

#endif
