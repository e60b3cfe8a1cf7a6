#ifndef CORE_FORMS_FIELDMANAGEMENT_H
#define CORE_FORMS_FIELDMANAGEMENT_H

// The data management screen: two trees side by side, the display's
// internal backup on the left and the data card on the right, each listing
// the kinds of record-keeping data it holds (fields by client, farm and
// field; implements; varieties; prescriptions; the data dictionary; AB
// lines; steering vehicle files; feature dictionaries). The selected entry
// is copied to the other side; the backup can be cleared and the card's
// deletion form is reached from here. Copies never follow links, copies
// into the backup check its free space first, and while a field is being
// made or is open nothing that the running field uses is replaced on the
// card. GUI thread.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageMap.h"

#include <cstdint>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FieldManagement : public CMainWindow
{
    Q_OBJECT

public:
    // The ids of the top-level entries.
    enum { eABLines = 0, eDataDictionary = 1, ePrescriptions = 2, eImplements = 3, eVarieties = 4, eFeatures = 5,
           eSteerline = 6, eFields = 7 };
    // Room kept free in the internal backup beyond a copy's size: the
    // configuration shares its flash.
    static constexpr std::uint64_t kBackupReserveBytes = 4u * 1024u * 1024u;

    explicit FieldManagement(QWidget* parent, const char* name = nullptr);

    QTreeWidget* InternalTree() const { return m_pInternalTree; }
    QTreeWidget* ExternalTree() const { return m_pExternalTree; }
    QPushButton* CopyButton() const { return m_pCopy; }
    QPushButton* ClearInternalButton() const { return m_pClearInternal; }
    QPushButton* ClearExternalButton() const { return m_pClearExternal; }

    // The two roots (real paths, no trailing '/').
    static QString InternalRoot();
    static QString ExternalRoot();

public slots:
    virtual void OnHardwareEvent(SThreadedMessagePtr message);
    virtual void updateTrees();
    virtual void onExternalDataSelect();
    virtual void onInternalDataSelect();
    virtual void onCopyClick();
    virtual void onClearInternalClick();
    virtual void onClearExternalClick();
    // Locks the buttons the driver may not use now (after the screen is shown).
    virtual void updateButtonLocks();
    virtual void languageChange();
    virtual void ShowBusy();
    virtual void HideBusy();

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    static const TMessageMapEntry<FieldManagement> kMessageMap[1];

    void FillTree(QTreeWidget* tree, const QString& root);

    // What a copy does, settled on the GUI thread from the selected entry.
    struct SCopyPlan
    {
        int id = -1;           // the category
        bool category = true;  // a whole category, else one client, farm or field
        bool toCard = false;
        QString from, to;      // the two roots
        QString source;        // the client, farm or field folder
    };
    enum ECopyResult { eCopyDone = 0, eCopyFailed = 1, eCopyNoRoom = 2 };
    // False with the reason for the driver when the copy is refused.
    bool PlanCopy(QTreeWidgetItem* item, bool toCard, SCopyPlan& plan, QString& reason) const;
    // The file work of a copy: runs on a worker thread.
    static ECopyResult RunCopy(const SCopyPlan& plan);
    static bool CopyCategory(int id, const QString& from, const QString& to);
    static bool RoomInBackup(std::uint64_t bytes);
    void UpdateCopyEnabled();
    void SetCopyEnabled(bool on);

    QTreeWidget* m_pInternalTree = nullptr;
    QTreeWidget* m_pExternalTree = nullptr;
    QLabel* m_pInternalHeading = nullptr;
    QLabel* m_pExternalHeading = nullptr;
    QLabel* m_pInternalIcon = nullptr;
    QLabel* m_pExternalIcon = nullptr;
    QPushButton* m_pCopy = nullptr;
    QLabel* m_pBusyInternal = nullptr;
    QLabel* m_pBusyExternal = nullptr;
    QPushButton* m_pClearInternal = nullptr;
    QPushButton* m_pClearExternal = nullptr;
    bool m_bDoorShut = true;
    bool m_bBusy = false;
    bool m_bCopyWasEnabled = false;
    bool m_bClearInternalWasEnabled = false;
    bool m_bClearExternalWasEnabled = false;
};

#endif
