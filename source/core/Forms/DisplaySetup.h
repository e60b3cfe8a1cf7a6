#ifndef CORE_FORMS_DISPLAYSETUP_H
#define CORE_FORMS_DISPLAYSETUP_H

// The display's own settings page, opened modally by the System plugin's
// Setup and the configuration screen's Display Setup: the display language,
// the units system and the keyboard layout; the forms for the data
// dictionary, sounds, lightbar, status items, time zone, map and guidance;
// and saving the configuration files to the data card, restoring them from
// it, or restoring the factory defaults (the last two end in a shut-down).
//
// Saved copies never include the password group: the card is removable.
// A restore takes only the known configuration files, checks that each
// parses, and replaces them together, so a bad card leaves the settings as
// they were.

#include "core/GUI/BaseDialog.h"

#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class DisplaySetup : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kLanguageCount = 11;

    explicit DisplaySetup(QWidget* parent = nullptr, const char* name = nullptr);

    // The status item and map forms live with the Mapping plugin, above
    // this layer: the program installs what runs them (the status item form
    // gets this form as its parent). Null leaves the button doing nothing.
    typedef std::function<void(QWidget* parent)> FormRunner;
    static void SetMapFormRunners(FormRunner statusItems, FormRunner mapping);

    // What the form asks of the system object and the application, above
    // this layer; the program installs them. A missing call does nothing
    // (setLanguage then refuses).
    struct SSystemCalls
    {
        std::function<void()> stopSystem;
        std::function<void()> saveConfiguration;
        std::function<void()> loadConfiguration;
        // Only the steering-controller plugin stays active.
        std::function<void()> resetPluginActivation;
        // Loads and installs the translation and stores the language.
        std::function<bool(int language)> setLanguage;
        // Ends the program in order through the signal thread.
        std::function<void()> endProgram;
        // The hopper test is armed or running.
        std::function<bool()> hopperTestActive;
        // The display units have just changed: whatever shows them (the
        // plugins' information items) is shown again in the new ones.
        std::function<void()> displayUnitsChanged;
    };
    static void SetSystemCalls(const SSystemCalls& calls);

    static const char* LanguageName(int language);

    // Makes the units system (0 metric, 1 feet and inches, 2 decimal feet)
    // the display's: the stored preference, the number formatting and the
    // system's units converter, as OK does for the chosen row; then tells
    // the system (SSystemCalls::displayUnitsChanged), so that every
    // information item shows its value in the new units at once.
    static void SetDisplayUnits(int units);

    int PreferencesCount() const { return m_preferencesCount; }
    int PreferencesSavedCount() const { return m_preferencesSavedCount; }
    const QStringList& PreferencesFiles() const { return m_preferences; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

public slots:
    void onOkClick();
    void onCancelClick();
    void onRestoreDefaultSettingsClick();
    void onSaveSettingsClick();
    void onRestoreSettingsClick();
    void onLightbarSetupClick();
    void loadSettings();
    void show();
    void onMapSetupClick();
    void onTimeSetupClick();
    void mappingScreenButton_clicked();
    void soundsButton_clicked();
    void dataDictionaryButton_clicked();
    void guidanceScreenButton_clicked();
    void languageChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Prepare();
    bool FieldIsOpen() const;
    // Copies the saved files into the configuration folder: all or none.
    bool RestoreFiles();

    QLabel* m_pLanguageLabel;
    QListWidget* m_pLanguage;
    QLabel* m_pUnitsLabel;
    QListWidget* m_pUnits;
    QLabel* m_pKeyboardLabel;
    QListWidget* m_pKeyboard;
    QLabel* m_pSettingsLabel;
    QPushButton* m_pDefault;
    QPushButton* m_pSave;
    QPushButton* m_pRestore;
    QPushButton* m_pTimezone;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QList<QPushButton*> m_formButtons;

    QString m_preferencesPath;
    QString m_preferencesSavedPath;
    QStringList m_preferences;
    QStringList m_preferencesSaved;
    int m_preferencesCount = 0;
    int m_preferencesSavedCount = 0;
    bool m_prepared = false;
};

#endif
