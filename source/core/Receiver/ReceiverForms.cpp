/*
 * Runs the two receiver forms as modal dialogs set up from a plugin's request. Each runner builds
 * its form on the stack, passes the request's settings on and returns the result of exec().
 * Install() registers both runners and Uninstall() replaces them with null.
 */
#include "core/Receiver/ReceiverForms.h"

#include "core/Receiver/GPSConfig.h"
#include "core/Receiver/GPSReceiverSettingsDialog.h"
#include "core/Receiver/GPSStatusDialog.h"

namespace ReceiverForms {

int RunReceiverSettings(const SReceiverSettingsFormRequest& request)
{
    // Declared before the form and so destroyed after it: the pointer given to the form stays
    // valid for the form's whole life.
    CGPSConfig config(request.m_pGPSNode);
    CGPSReceiverSettingsDialog form;
    form.setPurpose(request.m_Purpose, request.m_CaptionKind);
    form.addSteerlineReceiverType(request.m_bSteerlineReceiverType);
    form.setGPSConfig(request.m_pGPSNode ? &config : nullptr);
    form.setPortSelectionEnabled(request.m_bPortSelection);
    // Zero or less leaves the form's own channel limit untouched.
    if (request.m_MaxRadioChannels > 0)
        form.setMaxRadioChannels(request.m_MaxRadioChannels);
    form.showNmeaOutputButton(request.m_bNmeaOutputButton);
    return form.exec();
}

int RunGPSStatus(const SGPSStatusFormRequest& request)
{
    CGPSStatusDialog form;
    form.setCaptionPrefix(request.m_CaptionPrefix);
    form.setController(request.m_pController);
    form.setPositionSource(request.m_PositionSource);
    return form.exec();
}

void Install()
{
    ReceiverFormServices::SetReceiverSettingsRunner(&RunReceiverSettings);
    ReceiverFormServices::SetGPSStatusRunner(&RunGPSStatus);
}

void Uninstall()
{
    ReceiverFormServices::SetReceiverSettingsRunner(nullptr);
    ReceiverFormServices::SetGPSStatusRunner(nullptr);
}

} // namespace ReceiverForms
