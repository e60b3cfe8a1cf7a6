#ifndef PLUGINS_MAPPING_MAPSETUPDIALOG_H
#define PLUGINS_MAPPING_MAPSETUPDIALOG_H

// "Select Status Items": which run-screen items fill the five places of the
// status panel and the two of the information bar, and how long status
// items stay up. An item id is the owning plugin's type << 16 | the item's
// index in that plugin's item list; -1 no item, -2 an empty place. The
// choice lives in the form until OK stores it in the "Map" preferences and
// has the System plugin put the items in place. GUI thread.

#include "core/GUI/BaseDialog.h"

class CInfoItem;
class CPluginManager;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class MapSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kStatusPlaces = 5;
    static constexpr int kNoItem = -1;
    static constexpr int kBlank = -2;

    MapSetupDialog(CPluginManager* plugins, QWidget* parent = nullptr, const char* name = nullptr);

    // The id of the selected row of the item tree (-1 none, -2 "(blank)").
    int GetSelectedItemId() const;
    int GetPresetIndex() const { return 0; }
    // The id carried by status place index (0..4).
    int SlotItem(int index) const;
    int InfoBar1Item() const { return m_InfoBar1Item; }
    int InfoBar2Item() const { return m_InfoBar2Item; }
    QTreeWidget* ItemTree() const { return m_pItems; }
    QListWidget* SlotList() const { return m_pSlots; }
    // The item an id names, or null (never for -1 and -2).
    static CInfoItem* FindItem(CPluginManager* plugins, int id);

public slots:
    void onOkClick();
    void onCancelClick();
    void languageChange();
    void loadInfoSlot(int index, int newItem);
    void loadInfoBar1Slot(int newItem);
    void loadInfoBar2Slot(int newItem);
    void onSetItemClick();
    void onSetInfoBar1Click();
    void onSetInfoBar2Click();

private:
    void init();
    QString ItemName(int id) const;

    CPluginManager* m_pPlugins;
    int m_InfoBar1Item = kNoItem;
    int m_InfoBar2Item = kNoItem;
    QLabel* m_pPresetLabel = nullptr;
    QComboBox* m_pPreset = nullptr;
    QLabel* m_pTimeoutLabel = nullptr;
    QComboBox* m_pTimeout = nullptr;
    QLineEdit* m_pInfoBar1 = nullptr;
    QLineEdit* m_pInfoBar2 = nullptr;
    QPushButton* m_pSetInfoBar1 = nullptr;
    QPushButton* m_pSetInfoBar2 = nullptr;
    QLabel* m_pItemsLabel = nullptr;
    QListWidget* m_pSlots = nullptr;
    QLabel* m_pPicture = nullptr;
    QPushButton* m_pSetItem = nullptr;
    QTreeWidget* m_pItems = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
