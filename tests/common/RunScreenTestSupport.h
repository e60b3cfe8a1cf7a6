#ifndef TESTS_RUNSCREENTESTSUPPORT_H
#define TESTS_RUNSCREENTESTSUPPORT_H

// A shown 640 x 480 run screen with its two maps over a field, for tests
// that link the map library: the status pictures it loads are written
// first, and the plane's origin is set (the caller clears it).

#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Map/RunScreenMap.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/RunScreen.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"

#include "GuiHarness.h"

#include <memory>

namespace RunScreenTestSupport {

// False when the pictures could not be written.
inline bool OpenRunScreen(CField& field, std::unique_ptr<CGUISubscriber>& subscriber, CRunScreen*& screen,
                          CRunScreenMap*& map)
{
    if (!GuiHarness::InstallPictures({"red_led.png", "grey_led.png", "green_led.png", "orange_led.png"}))
        return false;
    FPL_ltp_set_origin(LLAPoint{-33.86, 151.20, 40.0});
    subscriber = std::make_unique<CGUISubscriber>();
    screen = new CRunScreen(nullptr, subscriber.get());
    map = new CRunScreenMap(screen, &field);
    screen->resize(640, 480);
    GuiHarness::ShowFrameless(screen);
    return true;
}

} // namespace RunScreenTestSupport

#endif
