/*
 * Hooks the Mapping forms into the toolbar and the display setup by installing callbacks, and
 * takes them out again by setting null ones.
 */
#include "plugins/Mapping/MappingForms.h"

#include "core/Forms/DisplaySetup.h"
#include "core/GUI/GuiServices.h"
#include "plugins/Mapping/GuidanceToolbar.h"
#include "plugins/Mapping/MapSetupDialog.h"
#include "plugins/Mapping/MappingScreen.h"
#include "plugins/Mapping/SwathSetup.h"

namespace MappingForms {

void Install(PluginManagerSource plugins)
{
    CGuidanceToolbar::SetSwathFormRunner([] { return CSwathSetup::Run(GuiServices::Field()); });
    DisplaySetup::SetMapFormRunners(
        [plugins](QWidget* parent) {
            // The manager is asked for when the form opens, not at Install, so a manager created
            // or replaced later is still the one used.
            MapSetupDialog form(plugins ? plugins() : nullptr, parent);
            form.exec();
        },
        [](QWidget*) {
            MappingScreen form;
            form.exec();
        });
}

void Uninstall()
{
    CGuidanceToolbar::SetSwathFormRunner(nullptr);
    DisplaySetup::SetMapFormRunners(nullptr, nullptr);
}

} // namespace MappingForms
