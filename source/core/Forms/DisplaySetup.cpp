#include "core/Forms/DisplaySetup.h"

#include "core/Forms/DataDictionarySetup.h"
#include "core/Forms/GuidanceSetup.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/Forms/SoundsDialog.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindowServices.h"

#include <QPushButton>

#include <mutex>

namespace {

std::mutex& RunnerLock()
{
    static std::mutex lock;
    return lock;
}

DisplaySetup::FormRunner& StatusItemsRunner()
{
    static DisplaySetup::FormRunner runner;
    return runner;
}

DisplaySetup::FormRunner& MappingRunner()
{
    static DisplaySetup::FormRunner runner;
    return runner;
}

void Run(DisplaySetup::FormRunner& which, QWidget* parent)
{
    DisplaySetup::FormRunner runner;
    {
        std::lock_guard<std::mutex> guard(RunnerLock());
        runner = which;
    }
    if (runner)
        runner(parent);
}

} // namespace

void DisplaySetup::SetMapFormRunners(FormRunner statusItems, FormRunner mapping)
{
    std::lock_guard<std::mutex> guard(RunnerLock());
    StatusItemsRunner() = std::move(statusItems);
    MappingRunner() = std::move(mapping);
}

DisplaySetup::DisplaySetup(QWidget* parent) : CBaseDialog(parent, "DisplaySetup", true)
{
    setFixedSize(640, 480);
    SetTitle(tr("Display Setup"));
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    m_pCancel->setGeometry(10, 420, 128, 48);
    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pOk->setGeometry(500, 420, 128, 48);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

    struct SButton
    {
        const char* text;
        const char* name;
        QRect geometry;
        void (DisplaySetup::*slot)();
    };
    const SButton buttons[] = {
        {QT_TR_NOOP("Lightbar"), "lightbarButton", QRect(464, 48, 128, 48), &DisplaySetup::onLightbarSetupClick},
        {QT_TR_NOOP("Sounds"), "soundsButton", QRect(464, 108, 128, 48), &DisplaySetup::soundsButton_clicked},
        {QT_TR_NOOP("Timezone"), "timezoneButton", QRect(464, 168, 128, 48), &DisplaySetup::onTimeSetupClick},
        {QT_TR_NOOP("Data Dictionary"), "dataDictionaryButton", QRect(244, 290, 128, 48),
         &DisplaySetup::dataDictionaryButton_clicked},
        {QT_TR_NOOP("Status Items"), "statusItemsButton", QRect(464, 224, 128, 48), &DisplaySetup::onMapSetupClick},
        {QT_TR_NOOP("Map"), "mappingScreenButton", QRect(464, 280, 128, 48),
         &DisplaySetup::mappingScreenButton_clicked},
        {QT_TR_NOOP("Guidance"), "guidanceScreenButton", QRect(464, 336, 128, 48),
         &DisplaySetup::guidanceScreenButton_clicked},
    };
    for (const SButton& entry : buttons) {
        QPushButton* button = FormWidgets::Button(this, tr(entry.text), entry.name, entry.geometry);
        connect(button, &QPushButton::clicked, this, entry.slot);
        if (entry.slot == &DisplaySetup::onTimeSetupClick)
            button->setEnabled(GuiServices::Field() == nullptr);
    }
}

void DisplaySetup::dataDictionaryButton_clicked()
{
    CDataDictionarySetup form(nullptr);
    form.exec();
}

void DisplaySetup::soundsButton_clicked()
{
    SoundsDialog form(nullptr);
    form.exec();
}

void DisplaySetup::onLightbarSetupClick()
{
    CLightbarSettingsDialog form(nullptr);
    form.exec();
}

void DisplaySetup::onTimeSetupClick()
{
    if (GuiServices::Field()) {
        CMessageBox::WarningCustom(this, tr("A field is open: time settings cannot be changed."), tr("OK"),
                                   QString());
        return;
    }
    RootServices::RunTimeSetup();
}

void DisplaySetup::onMapSetupClick()
{
    Run(StatusItemsRunner(), this);
}

void DisplaySetup::mappingScreenButton_clicked()
{
    Run(MappingRunner(), nullptr);
}

void DisplaySetup::guidanceScreenButton_clicked()
{
    GuidanceSetup form(nullptr);
    form.exec();
}
