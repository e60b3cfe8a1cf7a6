#ifndef PLUGINS_PDCONTROL_MATERIALSETUPDIALOG_H
#define PLUGINS_PDCONTROL_MATERIALSETUPDIALOG_H

// The material list ("VRMaterials"): new, rename, retype and delete, and for
// the selected material its rates and alarms forms. Channels refer to
// materials by position, so a material a channel uses cannot be deleted and
// the references above a deleted one move down by one, in every working set.
// The form edits the settings tree in place and saves no file.

#include "core/GUI/BaseDialog.h"

class CKelto;
class CStringEdit;
class ConfigItem;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CMaterialSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxMaterials = 16;

    explicit CMaterialSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CMaterialSetupDialog() override;

    void setMaterialsNode(ConfigItem* materials);
    // The running manager, whose model limits the channels checked before a
    // delete (none: all four).
    void setKelto(CKelto* kelto) { m_pKelto = kelto; }
    // The default preset rate of a material; -1.0 when it has no preset.
    double defaultTargetRate(int index);
    void updateButtons();
    bool isMaterialDeleted() const { return m_materialDeleted; }

    // Channel references to a deleted material position: the ones above it
    // move down, the ones to it become none (-1). Every working set.
    static void RenumberChannelMaterials(ConfigItem* workingSets, int deleted);

public slots:
    void onOkClick();
    void onNewClick();
    void onDeleteClick();
    void onMaterialSelect(QListWidgetItem* item);
    void onNameEdit(const QString& text);
    void onTypeSelect(int type);
    void onAppRatesClick();
    void onAlarmsClick();
    void reloadConfig();
    void saveMaterialToConfig();
    void onNumberChange() {}
    void languageChange();

private:
    void init();
    void destroy() {}
    ConfigItem* Material(int index) const;
    void ShowDefaultRate(int index);
    void SelectRow(int row);

    ConfigItem* m_materials = nullptr;
    CKelto* m_pKelto = nullptr;
    int m_currentIndex = -1;
    bool m_materialDeleted = false;
    // Set while the list is refilled: its selection signals are not the
    // operator's.
    bool m_refilling = false;

    QListWidget* materialList = nullptr;
    QPushButton* newMaterialButton = nullptr;
    QPushButton* deleteMaterialButton = nullptr;
    QLabel* nameLabel = nullptr;
    CStringEdit* materialName = nullptr;
    QLabel* typeLabel = nullptr;
    QComboBox* materialType = nullptr;
    QPushButton* appRateButton = nullptr;
    QPushButton* alarmsButton = nullptr;
    QFrame* materialInfoFrame = nullptr;
    QLabel* custom1Label = nullptr;
    QLabel* custom2Label = nullptr;
    QLabel* custom3Label = nullptr;
    QPushButton* okButton = nullptr;
};

#endif
