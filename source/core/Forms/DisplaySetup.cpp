#include "core/Forms/DisplaySetup.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/SystemControl.h"
#include "core/ConfigGroups/ConfigGroups.h"
#include "core/Forms/DataDictionarySetup.h"
#include "core/Forms/GuidanceSetup.h"
#include "core/Forms/LightbarSettingsDialog.h"
#include "core/Forms/SoundsDialog.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/RootWindowServices.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "platform/Paths.h"
#include "utilities/Configuration.h"
#include "utilities/FileUtilities.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <mutex>

namespace {

// Sub-types of the settings-changed message (type 17).
constexpr int kDisplaySettingsChanged = 1;
constexpr int kDisplayUnitsChanged = 3;

const char kConfigFolder[] = "/opt/Dravolt/Velcora/etc/";
const char kSavedFolder[] = "/mnt/cardext/Tillnav/Diagnostics/Preferences/";
const char kPasswordGroup[] = "Password";
// Staged copies of a restore wait under this suffix until all are in.
const char kStagedSuffix[] = ".restoring";

const char* const kLanguages[DisplaySetup::kLanguageCount] = {
    QT_TRANSLATE_NOOP("DisplaySetup", "English"),   QT_TRANSLATE_NOOP("DisplaySetup", "Spanish"),
    QT_TRANSLATE_NOOP("DisplaySetup", "Portuguese"), QT_TRANSLATE_NOOP("DisplaySetup", "French"),
    QT_TRANSLATE_NOOP("DisplaySetup", "German"),    QT_TRANSLATE_NOOP("DisplaySetup", "Dutch"),
    QT_TRANSLATE_NOOP("DisplaySetup", "Swedish"),   QT_TRANSLATE_NOOP("DisplaySetup", "Danish"),
    QT_TRANSLATE_NOOP("DisplaySetup", "Norwegian"), QT_TRANSLATE_NOOP("DisplaySetup", "Czech"),
    QT_TRANSLATE_NOOP("DisplaySetup", "Italian"),
};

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

DisplaySetup::SSystemCalls& SystemCalls()
{
    static DisplaySetup::SSystemCalls calls;
    return calls;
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

template <typename F> void Call(const F& call)
{
    if (call)
        call();
}

bool HopperTestActive()
{
    return SystemCalls().hopperTestActive && SystemCalls().hopperTestActive();
}

// The bare file name of a configuration group in the configuration folder,
// or empty when the group lives elsewhere.
QString ConfigFolderFileOf(int row)
{
    const QString file = QString::fromLatin1(kConfigGroups[row].file);
    const QString folder = QString::fromLatin1(kConfigFolder);
    if (!file.startsWith(folder) || file.mid(folder.size()).contains('/'))
        return QString();
    return file.mid(folder.size());
}

// The password group's file: never copied to or from the card.
bool IsPasswordFile(const QString& name)
{
    const int row = FindConfigGroupRow(kPasswordGroup);
    return row >= 0 && name == ConfigFolderFileOf(row);
}

bool IsKnownConfigFile(const QString& name)
{
    for (int row = 0; row < kConfigGroupCount; ++row) {
        if (!kConfigGroups[row].onDataCard && name == ConfigFolderFileOf(row))
            return true;
    }
    return false;
}

// Bare names of the non-empty "*.xml" files of the folder.
QStringList ListXml(const QString& folder)
{
    QStringList names;
    QList<int> sizes;
    ListFilesInDirectory(folder, names, QStringLiteral("*.xml"), &sizes, false);
    QStringList kept;
    for (int i = 0; i < names.size(); ++i) {
        if (i < sizes.size() && sizes[i] > 0 && QFileInfo(folder + names[i]).isFile())
            kept << names[i];
    }
    return kept;
}

} // namespace

void DisplaySetup::SetMapFormRunners(FormRunner statusItems, FormRunner mapping)
{
    std::lock_guard<std::mutex> guard(RunnerLock());
    StatusItemsRunner() = std::move(statusItems);
    MappingRunner() = std::move(mapping);
}

void DisplaySetup::SetSystemCalls(const SSystemCalls& calls)
{
    SystemCalls() = calls;
}

const char* DisplaySetup::LanguageName(int language)
{
    return language >= 0 && language < kLanguageCount ? kLanguages[language] : kLanguages[0];
}

DisplaySetup::DisplaySetup(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "DisplaySetup", true)
{
    setGeometry(0, 0, 640, 480);
    setFixedSize(640, 480);

    const QFont font = kFontHelvetica16;
    auto label = [this, &font](const char* objectName, QRect geometry) {
        auto* widget = FormWidgets::Placed<QLabel>(this, QString::fromLatin1(objectName), geometry);
        widget->setFont(font);
        return widget;
    };
    auto list = [this, &font](const char* objectName, QRect geometry) {
        auto* widget = FormWidgets::Placed<QListWidget>(this, QString::fromLatin1(objectName), geometry);
        widget->setFont(font);
        return widget;
    };
    m_pLanguageLabel = label("languageLabel", QRect(30, 48, 160, 24));
    m_pLanguage = list("language", QRect(30, 72, 129, 300));
    m_pUnitsLabel = label("displayUnitsLabel", QRect(244, 48, 160, 24));
    m_pUnits = list("displayUnits", QRect(244, 72, 129, 100));
    m_pKeyboardLabel = label("keyboardLayoutLabel", QRect(244, 176, 160, 24));
    m_pKeyboard = list("keyboardLayout", QRect(244, 200, 129, 72));
    m_pSettingsLabel = label("settingsLabel", QRect(244, 386, 160, 24));
    m_pSettingsLabel->setAlignment(Qt::AlignCenter);

    struct SButton
    {
        const char* name;
        QRect geometry;
        void (DisplaySetup::*slot)();
        bool ownFont;
    };
    const SButton buttons[] = {
        {"defaultSettingsButton", QRect(170, 420, 90, 48), &DisplaySetup::onRestoreDefaultSettingsClick, true},
        {"saveSettingsButton", QRect(275, 420, 90, 48), &DisplaySetup::onSaveSettingsClick, true},
        {"restoreSettingsButton", QRect(380, 420, 90, 48), &DisplaySetup::onRestoreSettingsClick, true},
        {"dataDictionaryButton", QRect(244, 290, 128, 48), &DisplaySetup::dataDictionaryButton_clicked, false},
        {"soundsButton", QRect(464, 108, 128, 48), &DisplaySetup::soundsButton_clicked, true},
        {"lightbarButton", QRect(464, 48, 128, 48), &DisplaySetup::onLightbarSetupClick, true},
        {"statusItemsButton", QRect(464, 224, 128, 48), &DisplaySetup::onMapSetupClick, true},
        {"timezoneButton", QRect(464, 168, 128, 48), &DisplaySetup::onTimeSetupClick, true},
        {"mappingScreenButton", QRect(464, 280, 128, 48), &DisplaySetup::mappingScreenButton_clicked, true},
        {"guidanceScreenButton", QRect(464, 336, 128, 48), &DisplaySetup::guidanceScreenButton_clicked, false},
        {"cancelButton", QRect(10, 420, 128, 48), &DisplaySetup::onCancelClick, true},
        {"okButton", QRect(500, 420, 128, 48), &DisplaySetup::onOkClick, true},
    };
    for (const SButton& entry : buttons) {
        QPushButton* button = FormWidgets::Button(this, QString(), entry.name, entry.geometry);
        if (entry.ownFont)
            button->setFont(font);
        else
            button->setFont(this->font());
        connect(button, &QPushButton::clicked, this, entry.slot);
        m_formButtons << button;
    }
    m_pDefault = m_formButtons[0];
    m_pSave = m_formButtons[1];
    m_pRestore = m_formButtons[2];
    m_pTimezone = m_formButtons[7];
    m_pCancel = m_formButtons[10];
    m_pOk = m_formButtons[11];

    languageChange();
    SetTitle(tr("Display Setup"));
    if (parent)
        move(parent->window()->mapToGlobal(QPoint(0, 0)));
    Prepare();
}

void DisplaySetup::languageChange()
{
    setWindowTitle(tr("Display Setup"));
    m_pLanguageLabel->setText(tr("Language"));
    m_pUnitsLabel->setText(tr("Display Units"));
    m_pKeyboardLabel->setText(tr("Keyboard Layout"));
    m_pSettingsLabel->setText(tr("Settings"));
    const char* const captions[] = {
        QT_TR_NOOP("Default"),  QT_TR_NOOP("Save"),   QT_TR_NOOP("Restore"),      QT_TR_NOOP("Data Dictionary"),
        QT_TR_NOOP("Sounds"),   QT_TR_NOOP("Lightbar"), QT_TR_NOOP("Status Items"), QT_TR_NOOP("Timezone"),
        QT_TR_NOOP("Map"),      QT_TR_NOOP("Guidance"), QT_TR_NOOP("Cancel"),       QT_TR_NOOP("OK"),
    };
    for (int i = 0; i < m_formButtons.size(); ++i)
        m_formButtons[i]->setText(tr(captions[i]));

    const int language = m_pLanguage->currentRow();
    const int units = m_pUnits->currentRow();
    const int keyboard = m_pKeyboard->currentRow();
    m_pLanguage->clear();
    for (const char* name : kLanguages)
        m_pLanguage->addItem(tr(name));
    m_pUnits->clear();
    m_pUnits->addItems({tr("Metric"), tr("Feet and Inches"), tr("Decimal Feet")});
    m_pKeyboard->clear();
    m_pKeyboard->addItems({tr("ABCDEF"), tr("QWERTY")});
    m_pLanguage->setCurrentRow(language);
    m_pUnits->setCurrentRow(units);
    m_pKeyboard->setCurrentRow(keyboard);
}

bool DisplaySetup::FieldIsOpen() const
{
    return GuiServices::OpenField().m_bOpen;
}

void DisplaySetup::loadSettings()
{
    const bool fieldDefined = GuiServices::AppState() == eFieldDefined;
    m_pDefault->setEnabled(!fieldDefined);
    m_pRestore->setEnabled(!fieldDefined);
    if (!g_pPreferences)
        return;
    m_pUnits->setCurrentRow(g_pPreferences->m_globalSettingsUnits.Get());
    m_pKeyboard->setCurrentRow(g_pPreferences->m_qwertyKeyboard.Get() ? 1 : 0);
    m_pLanguage->setCurrentRow(g_pPreferences->m_language.Get());
}

void DisplaySetup::Prepare()
{
    m_prepared = true;
    loadSettings();
    const bool fieldOpen = FieldIsOpen();
    m_pTimezone->setEnabled(!fieldOpen);
    m_pDefault->setEnabled(!fieldOpen);

    m_preferencesPath = Platform::Path(kConfigFolder);
    m_preferences = ListXml(m_preferencesPath);
    m_preferencesCount = m_preferences.size();
    if (m_preferencesCount == 0)
        m_pSave->setEnabled(false);

    m_preferencesSavedPath = Platform::Path(kSavedFolder);
    m_preferencesSaved = ListXml(m_preferencesSavedPath);
    m_preferencesSavedCount = m_preferencesSaved.size();
    if (m_preferencesSavedCount == 0 || fieldOpen)
        m_pRestore->setEnabled(false);
}

void DisplaySetup::show()
{
    Prepare();
    CBaseDialog::show();
}

void DisplaySetup::showEvent(QShowEvent* event)
{
    // The lists are made once per showing, whichever way it is shown.
    if (!m_prepared)
        Prepare();
    CBaseDialog::showEvent(event);
}

void DisplaySetup::SetDisplayUnits(int units)
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_globalSettingsUnits.Set(units);
    SetNumberFormatUnits(g_pPreferences->m_globalSettingsUnits.Get());
    if (CUnitsConverter* converter = PreferenceAccess::UnitsConverter())
        PreferenceAccess::ApplyUnitsPreference(*converter);
    Call(SystemCalls().displayUnitsChanged);
}

void DisplaySetup::onOkClick()
{
    if (g_pPreferences) {
        g_pPreferences->m_qwertyKeyboard.Set(m_pKeyboard->currentRow() != 0);
        SetDisplayUnits(m_pUnits->currentRow());
    }
    Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kDisplayUnitsChanged));
    Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kDisplaySettingsChanged));

    int language = m_pLanguage->currentRow();
    if (language < 0 || language >= kLanguageCount)
        language = 0;
    if (g_pPreferences && language != g_pPreferences->m_language.Get()) {
        QString text = tr("To change the display language to %LANG% you must repower this display.");
        text.replace(QStringLiteral("%LANG%"), tr(kLanguages[language]));
        text += QStringLiteral("\n\n") + tr("Do you wish to change languages?");
        QString yes = tr("Shutdown| And Change");
        yes.replace(QLatin1Char('|'), QLatin1Char('\n'));
        const int answer = CMessageBox::QuestionCustom(this, text, yes, tr("Don't change"));
        if (answer == 0) {
            const auto& setLanguage = SystemCalls().setLanguage;
            if (setLanguage && setLanguage(language))
                Call(SystemCalls().endProgram);
            else
                CProgramLog::Log(eLogWarning, "The display language %d could not be installed", language);
        }
    }
    accept();
}

void DisplaySetup::onCancelClick()
{
    reject();
}

void DisplaySetup::onRestoreDefaultSettingsClick()
{
    const int answer = CMessageBox::Warning(this,
                                            tr("Are you sure you want to restore your default settings?\nNote: System "
                                               "will shutdown and require a restart."),
                                            CMessageBox::eYes, CMessageBox::eNo);
    if (answer != CMessageBox::eYes)
        return;
    if (!HopperTestActive() && g_pPreferences) {
        CProgramLog::Log(9, "Restoring default preferences stopping threads");
        Call(SystemCalls().stopSystem);
        const std::string admin = g_pPreferences->m_admin.Get();
        g_pPreferences->Initialize(true);
        CProgramLog::Log(9, "Restoring default preferences after Initialize()");
        g_pPreferences->m_admin.Set(admin);
        Call(SystemCalls().resetPluginActivation);
        Call(SystemCalls().saveConfiguration);
        SystemControl::RequestShutdown();
    }
    reject();
}

void DisplaySetup::onSaveSettingsClick()
{
    PELVAN_ASSERT(m_preferencesCount != 0);
    if (!IsDirectory(m_preferencesSavedPath))
        QDir().mkpath(m_preferencesSavedPath);
    if (m_preferencesCount < 1)
        return;
    Call(SystemCalls().saveConfiguration);
    bool copied = true;
    for (const QString& name : m_preferences) {
        // The passwords stay on the display: the card is removable.
        if (IsPasswordFile(name))
            continue;
        if (!CopyFile(QFileInfo(m_preferencesPath + name), QFileInfo(m_preferencesSavedPath + name))) {
            copied = false;
            break;
        }
    }
    const QString result = copied ? tr("Saving Preferences/Passwords finished")
                                  : tr("Saving Preferences/Passwords not successful");
    SMessageBoxRequest request(CMessageBox::eInformation, QString(), result, tr("OK"), QString(), QString(), 0, 0);
    Publish(SThreadedMessagePtr(new SMessageBoxDataMessage(request)));
    m_pRestore->setEnabled(copied);
    CProgramLog::Log(5, "%s", qPrintable(result));
}

bool DisplaySetup::RestoreFiles()
{
    struct SStaged
    {
        QString staged;
        QString target;
    };
    QList<SStaged> staged;
    auto discard = [&staged] {
        for (const SStaged& file : staged)
            QFile::remove(file.staged);
    };
    for (const QString& name : m_preferencesSaved) {
        const QString source = m_preferencesSavedPath + name;
        const QString target = m_preferencesPath + name;
        if (IsPasswordFile(name) || !IsKnownConfigFile(name)) {
            CProgramLog::Log(5, "Restore Settings: %s is no configuration file of this display, left out",
                             qPrintable(name));
            continue;
        }
        std::unique_ptr<ConfigItem> node;
        std::string why;
        if (ConfigItem::loadFile(source.toStdString(), node, &why) != ConfigLoadResult::Loaded) {
            CProgramLog::Log(5, "Restore Settings FAILED - %s cannot be read: %s", qPrintable(source), why.c_str());
            discard();
            return false;
        }
        const QString stagedPath = target + QLatin1String(kStagedSuffix);
        staged.append({stagedPath, target});
        if (!CopyFile(QFileInfo(source), QFileInfo(stagedPath))) {
            CProgramLog::Log(5, "Restore Settings FAILED - in = %s  out = %s", qPrintable(source),
                             qPrintable(target));
            discard();
            return false;
        }
    }
    // Every copy is in and checked: now they replace the old files.
    for (const SStaged& file : staged) {
        if (std::rename(QFile::encodeName(file.staged).constData(), QFile::encodeName(file.target).constData()) !=
            0) {
            CProgramLog::Log(5, "Restore Settings FAILED - in = %s  out = %s", qPrintable(file.staged),
                             qPrintable(file.target));
            discard();
            return false;
        }
    }
    return true;
}

void DisplaySetup::onRestoreSettingsClick()
{
    PELVAN_ASSERT(m_preferencesSavedCount != 0);
    const int answer = CMessageBox::Warning(this,
                                            tr("Are you sure you want to restore saved settings?\nNote: System will "
                                               "shutdown and require restarting."),
                                            CMessageBox::eYes, CMessageBox::eNo);
    if (m_preferencesSavedCount < 1 || answer != CMessageBox::eYes)
        return;
    // Random taps of a hopper test must not replace the configuration.
    if (HopperTestActive()) {
        CProgramLog::Log(5, "Restoring Settings skipped: a hopper test is active");
        reject();
        return;
    }
    CProgramLog::Log(5, "Restoring Settings");
    if (!RestoreFiles())
        return;
    Call(SystemCalls().stopSystem);
    Call(SystemCalls().loadConfiguration);
    if (g_pPreferences)
        g_pPreferences->Initialize(false);
    SystemControl::RequestShutdown();
    reject();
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
    // The sub-form shows the highlighted units; the stored ones stay.
    CUnitsTranslation::CPreviewUnits preview(m_pUnits->currentRow());
    CLightbarSettingsDialog form(nullptr);
    form.exec();
}

void DisplaySetup::onTimeSetupClick()
{
    if (FieldIsOpen()) {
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
    CUnitsTranslation::CPreviewUnits preview(m_pUnits->currentRow());
    Run(MappingRunner(), nullptr);
}

void DisplaySetup::guidanceScreenButton_clicked()
{
    GuidanceSetup form(nullptr);
    form.exec();
}
