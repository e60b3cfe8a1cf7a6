#include "plugins/GDControl/GradeonPlugin.h"

#include "core/Field/Field.h"

CGradeonPlugin::CGradeonPlugin(bool tandemOrDual) : CPlugin(tandemOrDual ? "Tandem/Dual" : "Gradeon", tandemOrDual ? 9 : 8, QPixmap())
{
}

void CGradeonPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}

void CGradeonPlugin::fieldOpened()
{
    m_pGradeonSystem = m_pField ? m_pField->AttachGradeonSystem() : nullptr;
}

void CGradeonPlugin::fieldClosing()
{
    m_pGradeonSystem = nullptr;
}
