#ifndef CORE_PRODUCTCONTROLLINK_H
#define CORE_PRODUCTCONTROLLINK_H

// The product-control managers live with their plugin, below the core
// runtime; the controller manager steps them through this link, a
// controller that hands each step on to its manager.

#include "core/PluginControllerLink.h"

class CPDController;

class CPDControllerLink : public CPluginControllerLink<CPDController>
{
public:
    explicit CPDControllerLink(CPDController* controller);

    void PostEvent(QEvent* event) override;
    void SetEventReceiver(QObject* receiver) override;
};

namespace ProductControlServices {

// Installs the plugins' product-controller hooks (PluginServices); the
// system gives the product-control manager its CAN manager.
void Install();
void Uninstall();

} // namespace ProductControlServices

#endif
