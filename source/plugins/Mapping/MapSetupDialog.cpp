/*
 * Edits which information items the status places and the information bar show, and the timeout of
 * the status items. init copies the stored ids and the timeout from the preferences into the
 * widgets and fills a tree with the items of the active plugins. The Set Item buttons then move
 * the id selected in the tree into a place, changing the form's own copy. OK writes that copy
 * back, hides the items of the active plugins and asks the System plugin to update its displays,
 * while Cancel leaves the preferences alone. Ids travel in the item data of the list and tree
 * rows, not in their texts.
 */
#include "plugins/Mapping/MapSetupDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/InfoItem.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kIdRole = Qt::UserRole;
// Seconds by combo box index; 0 stands for "Never". The order must match the captions in
// languageChange, and the default index 3 must stay the 30 second entry, which init and onOkClick
// also use as their fallback.
const int kTimeouts[] = {0, 10, 20, 30, 60};
constexpr int kDefaultTimeoutIndex = 3;

// Pointers to the preference members by status place, so that init and onOkClick can loop over the
// places: index 0 is m_infoSlot1, index 4 is m_infoSlot5.
CPreferencesEntry<int> CPreferences::* const kSlotPreferences[MapSetupDialog::kStatusPlaces] = {
    &CPreferences::m_infoSlot1, &CPreferences::m_infoSlot2, &CPreferences::m_infoSlot3,
    &CPreferences::m_infoSlot4, &CPreferences::m_infoSlot5};

// Looks the stored seconds up among the choices offered. 20 gives index 2; a value not in the
// table, such as 45, gives index 3, and OK would then store 30.
int TimeoutIndex(int seconds)
{
    for (int i = 0; i < 5; ++i)
        if (kTimeouts[i] == seconds)
            return i;
    return kDefaultTimeoutIndex;
}

QComboBox* Combo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setDuplicatesEnabled(false);
    box->setFont(kFontHelvetica16);
    return box;
}

QLineEdit* ReadOnlyLine(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    line->setGeometry(geometry);
    line->setFont(kFontHelvetica16);
    line->setReadOnly(true);
    line->setFocusPolicy(Qt::NoFocus);
    return line;
}

} // namespace

MapSetupDialog::MapSetupDialog(CPluginManager* plugins, QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "MapSetupDialog", true), m_pPlugins(plugins)
{
    m_pPresetLabel = FormWidgets::Label(this, QString(), "presetLabel", QRect(16, 48, 95, 32));
    m_pPreset = Combo(this, "preset", QRect(112, 40, 100, 45));
    // The entries are added empty because languageChange replaces the texts of existing entries;
    // their number must agree with the caption table there. The same holds for the timeout entries
    // below.
    for (int i = 0; i < 4; ++i)
        m_pPreset->addItem(QString());
    m_pTimeoutLabel = FormWidgets::Label(this, QString(), "textLabelTimeout", QRect(16, 104, 95, 32));
    m_pTimeout = Combo(this, "comboBoxTimeout", QRect(112, 96, 118, 45));
    for (int i = 0; i < 5; ++i)
        m_pTimeout->addItem(QString());
    // The two information-bar places wide enough for the longest item name
    // an active plugin offers, as the status places are, each with its
    // button under its middle, clear of the timeout.
    m_pInfoBar1 = ReadOnlyLine(this, "infoBar1", QRect(224, 40, 200, 32));
    m_pInfoBar2 = ReadOnlyLine(this, "infoBar2", QRect(432, 40, 200, 32));
    m_pSetInfoBar1 = FormWidgets::Button(this, QString(), "setInfoBarButton1", QRect(276, 88, 96, 48));
    m_pSetInfoBar2 = FormWidgets::Button(this, QString(), "setInfoBarButton2", QRect(484, 88, 96, 48));
    m_pItemsLabel = FormWidgets::Label(this, QString(), "infoItemsLabel", QRect(336, 147, 224, 32));
    m_pSlots = new QListWidget(this);
    m_pSlots->setObjectName("infoSlots");
    // The five places as wide as the longest item name an active plugin
    // offers ("P Vertical Error Estimate").
    m_pSlots->setGeometry(8, 184, 228, 160);
    m_pSlots->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_pSlots->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pSlots->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pSlots->setFont(kFontHelvetica16);
    m_pSlots->setFocusPolicy(Qt::NoFocus);
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName("pixmapLabel3");
    m_pPicture->setGeometry(236, 184, 16, 160);
    m_pPicture->setPixmap(Pictures::Load("tab_image.png"));
    m_pPicture->setScaledContents(true);
    m_pSetItem = FormWidgets::Button(this, QString(), "setItemButton", QRect(256, 184, 90, 48));
    m_pItems = new QTreeWidget(this);
    m_pItems->setObjectName("infoItems");
    m_pItems->setGeometry(350, 184, 278, 225);
    m_pItems->setColumnCount(1);
    m_pItems->setFont(kFontHelvetica16);
    m_pItems->setFocusPolicy(Qt::NoFocus);
    m_pCancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    // Needs all the labelled widgets to exist, and init in turn needs the list and tree, so both
    // calls come after the widgets are built.
    languageChange();
    connect(m_pSetItem, &QPushButton::clicked, this, &MapSetupDialog::onSetItemClick);
    connect(m_pOk, &QPushButton::clicked, this, &MapSetupDialog::onOkClick);
    connect(m_pCancel, &QPushButton::clicked, this, &MapSetupDialog::onCancelClick);
    connect(m_pSetInfoBar1, &QPushButton::clicked, this, &MapSetupDialog::onSetInfoBar1Click);
    connect(m_pSetInfoBar2, &QPushButton::clicked, this, &MapSetupDialog::onSetInfoBar2Click);
    init();
}

void MapSetupDialog::languageChange()
{
    setWindowTitle(tr("Map Setup Dialog"));
    m_pPresetLabel->setText(tr("Preset:"));
    const char* const presets[] = {"Default", "Variable Rate", "Gradeon", "Custom"};
    for (int i = 0; i < 4; ++i)
        m_pPreset->setItemText(i, tr(presets[i]));
    m_pTimeoutLabel->setText(tr("Timeout:"));
    const char* const timeouts[] = {"Never", "10 seconds", "20 seconds", "30 seconds", "60 seconds"};
    for (int i = 0; i < 5; ++i)
        m_pTimeout->setItemText(i, tr(timeouts[i]));
    m_pSetInfoBar1->setText(tr("^ Set Item"));
    m_pSetInfoBar2->setText(tr("^ Set Item"));
    m_pItemsLabel->setText(tr("Info Items"));
    m_pSetItem->setText(tr("<- Set Item"));
    m_pItems->setHeaderLabels(QStringList{tr("Column 1")});
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
}

CInfoItem* MapSetupDialog::FindItem(CPluginManager* plugins, int id)
{
    // Negative ids are turned away before the shift, so the "no item" and "blank" markers never
    // reach the plugin lookup.
    if (!plugins || id < 0)
        return nullptr;
    // The upper 16 bits choose the plugin and the lower 16 the item: id 65538 is 1 << 16 | 2, item
    // 2 of the plugin of type 1.
    CPlugin* plugin = plugins->findPlugin(id >> 16);
    return plugin ? plugin->infoItems().GetItem(static_cast<int>(static_cast<unsigned>(id) & 0xFFFFu)) : nullptr;
}

QString MapSetupDialog::ItemName(int id) const
{
    // A place always reads as what it holds: the blank row's name, or
    // "Empty" for no item (or one no active plugin has), never nothing.
    if (id == kBlank)
        return tr("(blank)");
    const CInfoItem* item = FindItem(m_pPlugins, id);
    return item ? item->GetName() : tr("Empty");
}

void MapSetupDialog::init()
{
    SetTitle(tr("Select Status Items"));
    setFixedSize(640, 480);
    move(0, 0);
    m_pItems->header()->hide();
    m_pItems->header()->setStretchLastSection(true);
    m_pItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The rows must exist before the stored ids are loaded, since loadInfoSlot ignores an index
    // beyond the rows of the list.
    for (int i = 0; i < kStatusPlaces; ++i) {
        auto* entry = new QListWidgetItem(tr("Empty"), m_pSlots);
        entry->setData(kIdRole, kNoItem);
    }
    for (int i = 0; i < kStatusPlaces; ++i)
        loadInfoSlot(i, g_pPreferences ? (g_pPreferences->*kSlotPreferences[i]).Get() : kNoItem);
    m_pInfoBar1->setText(tr("Empty"));
    m_pInfoBar2->setText(tr("Empty"));
    loadInfoBar1Slot(g_pPreferences ? g_pPreferences->m_infoBarSlot1.Get() : kNoItem);
    loadInfoBar2Slot(g_pPreferences ? g_pPreferences->m_infoBarSlot2.Get() : kNoItem);
    m_pTimeout->setCurrentIndex(TimeoutIndex(g_pPreferences ? g_pPreferences->m_statusItemsTimeout.Get() : 30));

    if (m_pPlugins) {
        for (CPlugin* plugin : m_pPlugins->getPlugins()) {
            if (!plugin || !plugin->isActive() || plugin->infoItems().Count() == 0)
                continue;
            auto* row = new QTreeWidgetItem(m_pItems, QStringList{plugin->name(0)});
            // A plugin's row carries the plugin type and its children their item index.
            // GetSelectedItemId joins the two into an id, so both must be set here.
            row->setData(0, kIdRole, plugin->type());
            // A plugin's row is a heading and names no item, so it cannot be selected.
            row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
            const CInfoItemList& items = plugin->infoItems();
            for (int i = 0; i < items.Count(); ++i) {
                auto* child = new QTreeWidgetItem(row, QStringList{items.GetItem(i)->GetName()});
                // The index is stored with the row because the sort below changes the order of the
                // rows; the row's position would no longer tell which item it is.
                child->setData(0, kIdRole, i);
            }
            row->setExpanded(true);
        }
    }
    // Sorting comes before the "(blank)" row is added, which keeps that row at the bottom whatever
    // the item names are.
    m_pItems->sortItems(0, Qt::AscendingOrder);
    auto* blank = new QTreeWidgetItem(m_pItems, QStringList{tr("(blank)")});
    blank->setData(0, kIdRole, kBlank);
    m_pSlots->setCurrentRow(0);
    m_pPreset->setCurrentIndex(GetPresetIndex());
    m_pPresetLabel->hide();
    m_pPreset->hide();
}

int MapSetupDialog::SlotItem(int index) const
{
    // An index outside the list yields a null entry and so reads as no item.
    const QListWidgetItem* entry = m_pSlots->item(index);
    return entry ? entry->data(kIdRole).toInt() : kNoItem;
}

void MapSetupDialog::loadInfoSlot(int index, int newItem)
{
    if (index < 0 || index >= m_pSlots->count())
        return;
    QListWidgetItem* entry = m_pSlots->item(index);
    entry->setText(ItemName(newItem));
    entry->setData(kIdRole, newItem);
}

void MapSetupDialog::loadInfoBar1Slot(int newItem)
{
    m_InfoBar1Item = newItem;
    m_pInfoBar1->setText(ItemName(newItem));
}

void MapSetupDialog::loadInfoBar2Slot(int newItem)
{
    m_InfoBar2Item = newItem;
    m_pInfoBar2->setText(ItemName(newItem));
}

int MapSetupDialog::GetSelectedItemId() const
{
    const QList<QTreeWidgetItem*> selected = m_pItems->selectedItems();
    if (selected.isEmpty())
        return kNoItem;
    const QTreeWidgetItem* row = selected.front();
    const int id = row->data(0, kIdRole).toInt();
    // Top-level rows are plugin headings, which count as no item, and the "(blank)" row, which is
    // a real choice: it empties a place when set.
    if (!row->parent())
        return id == kBlank ? kBlank : kNoItem;
    return id | (row->parent()->data(0, kIdRole).toInt() << 16);
}

void MapSetupDialog::onSetItemClick()
{
    // With nothing usable selected the place keeps its item. Otherwise the id goes into the
    // current place and the next one becomes current, so that several places can be filled in a
    // row; after the last, (4 + 1) % 5 leads back to place 0.
    const int id = GetSelectedItemId();
    if (id == kNoItem)
        return;
    const int current = m_pSlots->currentRow() < 0 ? 0 : m_pSlots->currentRow();
    loadInfoSlot(current, id);
    m_pSlots->setCurrentRow((current + 1) % kStatusPlaces);
    m_pPreset->setCurrentIndex(GetPresetIndex());
}

void MapSetupDialog::onSetInfoBar1Click()
{
    const int id = GetSelectedItemId();
    if (id != kNoItem)
        loadInfoBar1Slot(id);
}

void MapSetupDialog::onSetInfoBar2Click()
{
    const int id = GetSelectedItemId();
    if (id != kNoItem)
        loadInfoBar2Slot(id);
}

void MapSetupDialog::onOkClick()
{
    // The choices are stored before the System plugin is called below, so that the new ids are
    // already in the preferences when it updates its displays. Without preferences nothing is
    // stored, but the form is still accepted.
    if (g_pPreferences) {
        for (int i = 0; i < kStatusPlaces; ++i)
            (g_pPreferences->*kSlotPreferences[i]).Set(SlotItem(i));
        g_pPreferences->m_infoBarSlot1.Set(m_InfoBar1Item);
        g_pPreferences->m_infoBarSlot2.Set(m_InfoBar2Item);
        const int index = m_pTimeout->currentIndex();
        g_pPreferences->m_statusItemsTimeout.Set(index >= 0 && index < 5 ? kTimeouts[index] : 30);
    }
    if (m_pPlugins) {
        for (CPlugin* plugin : m_pPlugins->getPlugins()) {
            if (!plugin || !plugin->isActive())
                continue;
            CInfoItemList& items = plugin->infoItems();
            // All items of the active plugins are hidden first, so that an item dropped from its
            // place does not stay marked visible.
            for (int i = 0; i < items.Count(); ++i)
                items.GetItem(i)->SetVisible(false);
        }
        // The cast gives null when no plugin of type 0 is found or it is of another class; the
        // update is then left out.
        if (auto* system = dynamic_cast<CSystemPlugin*>(m_pPlugins->findPlugin(0)))
            system->UpdateInfoDisplays();
    }
    accept();
}

void MapSetupDialog::onCancelClick()
{
    reject();
}
