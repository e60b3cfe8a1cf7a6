#ifndef CORE_FORMS_DELETEDATACARDDIALOG_H
#define CORE_FORMS_DELETEDATACARDDIALOG_H

// "Delete Data Card": removes one client, farm, field or event with all it
// holds from the card, every event of every field at once, or formats the
// whole card. Every action asks the administration password first, each
// time. Links are never followed: a link inside a folder is removed as a
// link, and nothing outside the card's data folder is touched. The entries
// of the open field are protected, compared as the card's file system
// compares names (capitals ignored). The form lives on the GUI thread; the
// counting and removing run on a worker thread, while the form stays busy
// (its buttons disabled, a second action refused, Close refused) and its
// progress window shows the files done and offers Stop, which the worker
// heeds after the file it is removing.

#include "core/Forms/LevelRows.h"
#include "core/GUI/BaseDialog.h"

#include <QStringList>

#include <atomic>
#include <functional>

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
    // A deletion or formatting is running.
    bool IsBusy() const { return m_bBusy; }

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

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // After each file removed; runs on the worker thread and must touch no
    // widget. Tests hold a run here.
    virtual void FileDone() {}
    // Thread-safe: the driver's Stop as the worker sees it.
    bool StopRequested() const { return m_stop.load(); }
    int FilesDone() const { return m_done.load(); }

private:
    void init();
    void FillList(int level, const QString& path);
    void Choose(int level, const QString& name);
    void UpdateButtons();
    void SetControlsEnabled(bool on);
    void StartProgress(const QString& label);
    void EndProgress();
    // Runs work on the worker thread with the form busy and the progress
    // window following it.
    int RunBusy(const std::function<int()>& work);
    void FollowProgress();
    void DeleteLevel(int level);
    // The list of the level once its folder went or a run ended early.
    void RefreshAfterDelete(int level);

    // Worker thread: disk work only, no widget.
    int CountEntries(const QString& path) const;
    DeleteDataStatus DeleteTree(int level, const QString& path, const QString& name);
    DeleteDataStatus DeleteFolder(const QString& path);
    // The level's folder is a real folder inside the data folder.
    static bool InsideData(const QString& path);
    static QStringList ListSubfolders(const QString& path);

    QString m_names[eLevelCount];
    QString m_paths[eLevelCount];
    SLevelRows m_rows;
    QLabel* m_pWarning = nullptr;
    QPushButton* m_pDeleteAll = nullptr;
    QPushButton* m_pFormat = nullptr;
    QPushButton* m_pOk = nullptr;
    QProgressDialog* m_pProgress = nullptr;
    bool m_bBusy = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_counted{false};
    QString m_deletingLabel;
    std::atomic<int> m_total{0};
    std::atomic<int> m_done{0};
};

#endif
