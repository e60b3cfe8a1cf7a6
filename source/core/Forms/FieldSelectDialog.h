#ifndef CORE_FORMS_FIELDSELECTDIALOG_H
#define CORE_FORMS_FIELDSELECTDIALOG_H

// "Field Selection": the driver chooses, or makes, the client, farm, field
// and event to open. The field object's select-field operation fills the
// four lists, runs the form and opens what the lists name when it is
// accepted (the form itself never opens a field). New names become folders
// on the card, trimmed and checked as the field checks folder names first.
// GUI thread.

#include "core/Bus/MessagingProtocol.h"
#include "core/Forms/LevelRows.h"
#include "core/GUI/BaseDialog.h"

#include <QStringList>

class CField;
class Keyboard;
class QComboBox;
class QLabel;
class QPushButton;
struct SFieldSelection;

class CFieldSelectDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // field: whose listings fill the lists below a choice; null takes the
    // system's field object.
    explicit CFieldSelectDialog(QWidget* parent = nullptr, const char* name = nullptr, CField* field = nullptr);

    // Runs the form over a selection: its lists and preselected entries in,
    // the four chosen texts out. False when the driver cancelled.
    static bool Choose(SFieldSelection& selection);
    // Makes the form the field object's chooser.
    static void Install();
    // The notification box of a field the working set does not let open,
    // with the product-control plugin's state text; a later one replaces it.
    static constexpr int kWorkingSetRefusalId = 58445;
    static SThreadedMessagePtr WorkingSetRefusal(const QString& stateText);

    QComboBox* List(int level) const { return m_rows.lists[level]; }
    QPushButton* NewButton(int level) const { return m_rows.buttons[level]; }
    QString CurrentName(int level) const;

    enum { eClient = 0, eFarm, eField, eEvent, eLevelCount };

public slots:
    void LoadClientList(const QStringList& names);
    void LoadFarmList(QStringList& names);
    void LoadFieldList(const QStringList& names);
    void LoadEventList(const QStringList& names);

    void ClientNameSelect_activated(const QString& name);
    void FarmNameSelect_activated(const QString& name);
    void FieldNameSelect_activated(const QString& name);
    void pushButtonNewClient_clicked();
    void pushButtonNewFarm_clicked();
    void pushButtonNewField_clicked();
    void pushButtonNewEvent_clicked();
    void pushButtonRKEventAttributes_clicked();
    void pushButtonVarietySetup_clicked();
    void pushButtonOk_clicked();
    void pushButtonCancel_clicked();
    void languageChange();

    void UpdateButtons();
    void UpdateImplement();

private:
    void init();
    void Load(int level, const QStringList& names);
    void NewName(int level);
    // The card folder of the current names down to the level (real path).
    QString LevelPath(int level) const;

    CField* m_pField = nullptr;
    Keyboard* m_pKeyboard = nullptr;
    SLevelRows m_rows;
    QPushButton* m_pEventAttributes = nullptr;
    QPushButton* m_pVarieties = nullptr;
    QLabel* m_pImplementLabel = nullptr;
    QLabel* m_pImplementValue = nullptr;
    QLabel* m_pWhyNotOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
