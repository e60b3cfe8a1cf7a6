#ifndef CORE_PRODUCTCONTROLLINK_H
#define CORE_PRODUCTCONTROLLINK_H

// The product-control managers live with their plugin, below the core
// runtime; the controller manager steps them through this link, a
// controller that hands each step on to its manager.

#include "core/ControllerManager.h"

class CPDController;

class CPDControllerLink : public CAbstractController
{
public:
    explicit CPDControllerLink(CPDController* controller);

    CPDController* Controller() const { return m_pController; }

    int GetType() override;
    void NewPosition(const SGPSData& fix) override;
    bool Init() override;
    bool Start() override;
    bool Stop() override;
    void Update() override;
    QString GetName() override;
    QString GetStatusText() override;
    bool IsReady() override;
    void PostEvent(QEvent* event) override;
    void SetEventReceiver(QObject* receiver) override;
    int GetKind() override;

private:
    CPDController* m_pController;
};

namespace ProductControlServices {

// Installs the plugins' product-controller hooks (PluginServices); the
// system gives the product-control manager its CAN manager.
void Install();
void Uninstall();

} // namespace ProductControlServices

#endif
