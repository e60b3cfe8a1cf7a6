#ifndef TESTS_PLUGINS_GDDESIGN_SURVEYBOXES_H
#define TESTS_PLUGINS_GDDESIGN_SURVEYBOXES_H

// The notification boxes the survey plugin put on the bus, as a probe saw them.

#include "GuiHarness.h"

#include "core/Bus/MessagingProtocol.h"

#include <QStringList>

// The headings of the boxes shown with an id, in order.
inline QStringList ShownBoxes(GuiHarness::BusProbe& probe, int id)
{
    probe.Flush();
    QStringList texts;
    for (const GuiHarness::BusProbe::Received& r :
         probe.Of(SMessageBoxDataMessage::eMessageType, SMessageBoxDataMessage::eShow)) {
        auto* box = static_cast<const SMessageBoxDataMessage*>(r.message.get());
        if (box->m_pRequest && box->m_pRequest->m_nRequestId == id)
            texts << box->m_pRequest->m_Heading;
    }
    return texts;
}

#endif
