#include "plugins/PDControl/MaterialSetupDialog.h"

#include "plugins/PDControl/AlarmsSetupDialog.h"
#include "plugins/PDControl/ApplicationRateSetupDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/SetupFormParts.h"

#include "core/GUI/Keyboard.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/StringEdit.h"
#include "core/GUI/UnitsTranslation.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CMaterialSetupDialog", text);
}

QString TrGeneral(const char* text)
{
    return QCoreApplication::translate("@default", text);
}

constexpr const char* kDefaultName = "New Material";

} // namespace

CMaterialSetupDialog::CMaterialSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CMaterialSetupDialog", true)
{
    using namespace setupform;
    setFixedSize(640, 480);
    const int top = kTitleHeight + 8;
    materialList = new QListWidget(this);
    materialList->setObjectName("materialList");
    materialList->setGeometry(10, top, 260, 310);
    materialList->setIconSize(QSize(24, 24));
    newMaterialButton = Button(this, "newMaterialButton", 10, top + 318, 125, 50);
    deleteMaterialButton = Button(this, "deleteMaterialButton", 145, top + 318, 125, 50);
    nameLabel = Label(this, "nameLabel", 285, top, 80, 36);
    materialName = new CStringEdit(this, "materialName");
    materialName->setGeometry(365, top, 265, 36);
    // Operator-typed text: never read as markup.
    materialName->setTextFormat(Qt::PlainText);
    typeLabel = Label(this, "typeLabel", 285, top + 46, 80, 36);
    materialType = new QComboBox(this);
    materialType->setObjectName("materialType");
    materialType->setEditable(false);
    materialType->setGeometry(365, top + 46, 265, 36);
    appRateButton = Button(this, "appRateButton", 285, top + 96, 345, 50);
    alarmsButton = Button(this, "alarmsButton", 285, top + 152, 345, 50);
    materialInfoFrame = new QFrame(this);
    materialInfoFrame->setObjectName("materialInfoFrame");
    materialInfoFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    materialInfoFrame->setGeometry(285, top + 212, 345, 98);
    custom1Label = Label(materialInfoFrame, "custom1Label", 6, 4, 333, 28);
    custom1Label->setTextFormat(Qt::PlainText);
    custom2Label = Label(materialInfoFrame, "custom2Label", 6, 34, 333, 28);
    custom3Label = Label(materialInfoFrame, "custom3Label", 6, 64, 333, 28);
    okButton = Button(this, "okButton", 510, 420, 120, 50);

    connect(okButton, &QPushButton::clicked, this, &CMaterialSetupDialog::onOkClick);
    connect(newMaterialButton, &QPushButton::clicked, this, &CMaterialSetupDialog::onNewClick);
    connect(deleteMaterialButton, &QPushButton::clicked, this, &CMaterialSetupDialog::onDeleteClick);
    connect(materialList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!m_refilling)
            onMaterialSelect(item);
    });
    connect(materialName, &CStringEdit::stringChanged, this, &CMaterialSetupDialog::onNameEdit);
    connect(materialType, QOverload<int>::of(&QComboBox::activated), this, &CMaterialSetupDialog::onTypeSelect);
    connect(appRateButton, &QPushButton::clicked, this, &CMaterialSetupDialog::onAppRatesClick);
    connect(alarmsButton, &QPushButton::clicked, this, &CMaterialSetupDialog::onAlarmsClick);
    languageChange();
    init();
}

CMaterialSetupDialog::~CMaterialSetupDialog()
{
    destroy();
}

void CMaterialSetupDialog::languageChange()
{
    setWindowTitle(Tr("Material Setup"));
    newMaterialButton->setText(Tr("New"));
    deleteMaterialButton->setText(Tr("Delete"));
    nameLabel->setText(Tr("Name"));
    typeLabel->setText(Tr("Type"));
    materialType->clear();
    for (const char* type : {"Planter", "Liquid Flow", "Granular Seed", "Granular Fertilizer", "Anhydrous"})
        materialType->addItem(Tr(type));
    appRateButton->setText(Tr("Application Rates"));
    alarmsButton->setText(Tr("Alarms"));
    custom1Label->setText(Tr("Default Target Rate: "));
    custom2Label->setText(Tr("Custom Label 2"));
    custom3Label->setText(Tr("Custom Label 3"));
    okButton->setText(Tr("OK"));
}

void CMaterialSetupDialog::init()
{
    SetTitle("Material Setup");
    if (Keyboard* keyboard = materialName->GetKeyboard())
        keyboard->SetTitle(Tr("Enter material name"));
    custom1Label->setText(Tr("Default Target Rate:"));
    onMaterialSelect(nullptr);
    m_materialDeleted = false;
}

ConfigItem* CMaterialSetupDialog::Material(int index) const
{
    return m_materials && index >= 0 ? m_materials->getChild(index) : nullptr;
}

void CMaterialSetupDialog::setMaterialsNode(ConfigItem* materials)
{
    m_materials = materials;
    reloadConfig();
    m_materialDeleted = false;
    SelectRow(0);
    updateButtons();
}

void CMaterialSetupDialog::SelectRow(int row)
{
    if (row >= 0 && row < materialList->count()) {
        m_refilling = true;
        materialList->setCurrentRow(row);
        m_refilling = false;
        onMaterialSelect(materialList->item(row));
    }
}

void CMaterialSetupDialog::reloadConfig()
{
    m_refilling = true;
    materialList->clear();
    const int count = m_materials ? m_materials->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        ConfigItem* material = m_materials->getChild(i);
        const int type = material->getInt("type", 0);
        const QString name = QString::fromStdString(material->getString("name", kDefaultName));
        materialList->addItem(new QListWidgetItem(QIcon(CMaterial::GetTypeIcon(type)), name));
    }
    m_refilling = false;
}

double CMaterialSetupDialog::defaultTargetRate(int index)
{
    ConfigItem* material = Material(index);
    if (!material)
        return -1.0;
    int preset = material->getItem("rates.defaultPreset", true)->getIntValue();
    ConfigItem* presets = material->getItem("rates.presets", true);
    if (preset < 0 || preset >= presets->getChildCount())
        preset = 0;
    ConfigItem* chosen = presets->getChild(preset);
    return chosen ? chosen->getDoubleValue() : -1.0;
}

void CMaterialSetupDialog::ShowDefaultRate(int index)
{
    const int kind = CApplicationRateSetupDialog::RateKind(materialType->currentIndex());
    const double rate = defaultTargetRate(index);
    const QString value = rate < 0.0 ? Tr("None") : CUnitsTranslation().FormatValue(rate, kind, 2);
    custom1Label->setText(QStringLiteral("Default Target Rate: ") + value);
    custom1Label->setEnabled(true);
    custom1Label->show();
}

void CMaterialSetupDialog::onMaterialSelect(QListWidgetItem* item)
{
    if (item) {
        saveMaterialToConfig();
        materialName->setEnabled(true);
        materialType->setEnabled(true);
        const int row = materialList->row(item);
        if (ConfigItem* material = Material(row)) {
            materialName->setText(QString::fromStdString(material->getString("name", kDefaultName)));
            materialType->setCurrentIndex(material->getInt("type", 0));
        }
        appRateButton->setEnabled(true);
        ShowDefaultRate(row);
        deleteMaterialButton->setEnabled(true);
        m_currentIndex = row;
        updateButtons();
    } else {
        materialName->setEnabled(false);
        materialType->setEnabled(false);
        m_currentIndex = -1;
        appRateButton->setEnabled(false);
        alarmsButton->setEnabled(false);
        custom1Label->hide();
        custom2Label->hide();
        custom3Label->hide();
        deleteMaterialButton->setEnabled(false);
    }
}

void CMaterialSetupDialog::saveMaterialToConfig()
{
    ConfigItem* material = Material(m_currentIndex);
    if (!material)
        return;
    material->setString("name", materialName->text());
    material->setInt("type", materialType->currentIndex());
}

void CMaterialSetupDialog::updateButtons()
{
    newMaterialButton->setEnabled(materialList->count() < kMaxMaterials);
    alarmsButton->show();
    alarmsButton->setEnabled(materialList->currentItem() && materialList->currentItem()->isSelected());
}

void CMaterialSetupDialog::onNameEdit(const QString& text)
{
    const int row = materialList->currentRow();
    ConfigItem* material = Material(row);
    if (!material)
        return;
    material->setString("name", text);
    reloadConfig();
    SelectRow(row);
}

void CMaterialSetupDialog::onTypeSelect(int type)
{
    const int row = materialList->currentRow();
    ConfigItem* material = Material(row);
    if (!material)
        return;
    material->setInt("type", type);
    reloadConfig();
    SelectRow(row);
}

void CMaterialSetupDialog::onNewClick()
{
    if (!m_materials)
        return;
    Keyboard keyboard(nullptr, "Keyboard");
    keyboard.SetText(Tr(kDefaultName));
    if (keyboard.exec() != QDialog::Accepted)
        return;
    int type = materialType->currentIndex();
    if (!CMaterial::IsValidType(type))
        type = 0;
    materialName->setText(keyboard.GetText());
    materialType->setCurrentIndex(type);
    auto* material = new ConfigItem("material");
    material->setString("name", materialName->text());
    material->setInt("type", type);
    m_materials->addChild(material);
    reloadConfig();
    // The new record is already written: nothing shown before it is saved
    // over it when it is selected.
    m_currentIndex = -1;
    SelectRow(materialList->count() - 1);
    materialName->setEnabled(true);
    appRateButton->setEnabled(true);
    alarmsButton->setEnabled(true);
    materialType->setEnabled(true);
    updateButtons();
}

void CMaterialSetupDialog::RenumberChannelMaterials(ConfigItem* workingSets, int deleted)
{
    const int sets = workingSets ? workingSets->getChildCount() : 0;
    for (int i = 0; i < sets; ++i) {
        ConfigItem* channels = workingSets->getChild(i)->getItem("channels", false);
        const int count = channels ? channels->getChildCount() : 0;
        for (int c = 0; c < count; ++c) {
            ConfigItem* leaf = channels->getChild(c)->getItem("material", false);
            if (!leaf)
                continue;
            const int material = leaf->getIntValue();
            if (material > deleted) {
                leaf->setIntValue(material - 1);
            } else if (material == deleted) {
                CProgramLog::Log(eLogWarning, "Material %d deleted: channel %d of working set %d now has none",
                                 deleted + 1, c + 1, i + 1);
                leaf->setIntValue(-1);
            }
        }
    }
}

void CMaterialSetupDialog::onDeleteClick()
{
    CKeltoConfig config;
    ConfigItem* channels = config.GetChannelsNode(false);
    const int count = m_pKelto ? std::min(4, m_pKelto->GetChannelCount()) : 4;
    const int selected = materialList->currentRow();
    if (selected < 0 || !Material(selected))
        return;
    if (channels) {
        for (int c = 0; c < count; ++c) {
            ConfigItem* channel = channels->getChild(c);
            ConfigItem* leaf = channel ? channel->getItem("material", false) : nullptr;
            if (leaf && leaf->getIntValue() == selected) {
                CMessageBox::InformationCustom(this, Tr("Cannot delete a material that is assigned to a channel."),
                                               TrGeneral("OK"));
                return;
            }
        }
    }
    QString question = Tr("Are you sure you want to delete the material: %MATERIAL%?");
    question.replace(QLatin1String("%MATERIAL%"), materialList->item(selected)->text());
    if (CMessageBox::QuestionCustom(this, QStringLiteral("<qt>") + question.toHtmlEscaped() + QStringLiteral("</qt>"),
                                    Tr("Yes, Delete"), Tr("No"))
        != 0)
        return;
    const int n = materialList->count();
    appRateButton->setEnabled(false);
    alarmsButton->setEnabled(false);
    custom1Label->setText(Tr("Default Target Rate:"));
    custom1Label->setEnabled(false);
    if (n <= 0)
        return;
    RenumberChannelMaterials(config.GetWorkingSetsNode(), selected);
    m_refilling = true;
    delete materialList->takeItem(selected);
    materialList->clearSelection();
    materialList->setCurrentRow(-1);
    m_refilling = false;
    deleteMaterialButton->setEnabled(false);
    materialName->setText(QString());
    materialName->setEnabled(false);
    materialType->setEnabled(false);
    m_materials->removeChild(m_materials->getChild(selected));
    m_currentIndex = -1;
    updateButtons();
    m_materialDeleted = true;
}

void CMaterialSetupDialog::onAppRatesClick()
{
    const int row = materialList->currentRow();
    ConfigItem* material = Material(row);
    if (!material)
        return;
    {
        CApplicationRateSetupDialog dialog(nullptr);
        dialog.setMaterial(material);
        dialog.exec();
    }
    ShowDefaultRate(row);
}

void CMaterialSetupDialog::onAlarmsClick()
{
    CAlarmsSetupDialog dialog(nullptr);
    QListWidgetItem* item = materialList->currentItem();
    ConfigItem* material = item && item->isSelected() ? Material(materialList->row(item)) : nullptr;
    if (!material) {
        CMessageBox::WarningCustom(this, Tr("No valid material selected."), TrGeneral("OK"));
        return;
    }
    dialog.setMaterial(material);
    dialog.exec();
}

void CMaterialSetupDialog::onOkClick()
{
    saveMaterialToConfig();
    if (m_materialDeleted && materialList->count() > 0 && CKeltoConfig().CountChannelsWithMaterial() != 0)
        CMessageBox::InformationCustom(
            this, Tr("One or more materials were deleted.\n\nPlease review your channel configuration."),
            TrGeneral("OK"));
    accept();
}
