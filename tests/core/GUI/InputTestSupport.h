#ifndef TESTS_CORE_GUI_INPUTTESTSUPPORT_H
#define TESTS_CORE_GUI_INPUTTESTSUPPORT_H

// Support for the tests of the input widgets: a preferences store over a
// configuration tree of its own (the units preference, the keyboard layout)
// with the system's units converter following it.

#include "utilities/Configuration.h"
#include "GuiHarness.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/UnitsConverter.h"


#include <memory>

class CInputTestPreferences
{
public:
    explicit CInputTestPreferences(int unitsSystem = 1)
    {
        s_pRoot = new ConfigItem("root");
        ConfigStore::SHooks hooks;
        hooks.root = &Root;
        hooks.saveGroup = &SaveGroup;
        ConfigStore::Install(hooks);
        m_pPreferences = std::make_unique<CPreferences>();
        SetUnitsSystem(unitsSystem);
        PreferenceAccess::SetUnitsConverter(&m_converter);
    }
    ~CInputTestPreferences()
    {
        PreferenceAccess::SetUnitsConverter(nullptr);
        m_pPreferences.reset();
        ConfigStore::Uninstall();
        delete s_pRoot;
        s_pRoot = nullptr;
    }
    CInputTestPreferences(const CInputTestPreferences&) = delete;
    CInputTestPreferences& operator=(const CInputTestPreferences&) = delete;

    void SetUnitsSystem(int system)
    {
        g_pPreferences->m_globalSettingsUnits.Set(system);
        PreferenceAccess::ApplyUnitsPreference(m_converter);
    }
    void SetQwerty(bool on) { g_pPreferences->m_qwertyKeyboard.Set(on); }
    CUnitsConverter& Converter() { return m_converter; }

private:
    static ConfigItem* Root() { return s_pRoot; }
    static void SaveGroup(const char*) {}

    static inline ConfigItem* s_pRoot = nullptr;
    std::unique_ptr<CPreferences> m_pPreferences;
    CUnitsConverter m_converter{0};
};

// Clicks are posted and delivered as the touch screen delivers them.
using GuiHarness::Click;

#endif
