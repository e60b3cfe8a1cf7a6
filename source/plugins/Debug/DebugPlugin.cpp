#include "plugins/Debug/DebugPlugin.h"

#include "core/Bus/NavDataMessage.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/Pictures.h"
#include "core/Bus/GPSFix.h"
#include "plugins/Debug/DebugDialog.h"
#include "utilities/Configuration.h"
#include "utilities/NumberFormat.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr double kFixesPerSecond = 5.0;
constexpr double kMetresPerFoot = 0.3048;
// Metres with one decimal at most, feet and inches, or decimal feet.
const CUnitsSystemFormat kSpacingFormat(&kFormatMetres1Dp, &kFormatFeetInches1Dp, &kFormatFeet1Dp,
                                        1.0 / kMetresPerFoot);

// The spacing item's writer (CInfoItem::QuantityWriter), in the display units.
void WriteSpacing(CTextBuilder& out, double metres, int, const void*)
{
    kSpacingFormat.Write(out, metres);
}

} // namespace

CDebugPlugin::CDebugPlugin() : CPlugin("Debug", kPluginType, Pictures::Load(QStringLiteral("debug_icon.png")))
{
    m_pSpacing = new CInfoItem(QCoreApplication::translate("CDebugPlugin", "GPS Position Spacing"));
    m_infoItems.Add(m_pSpacing);
}

CDebugPlugin::~CDebugPlugin()
{
    stop();
}

void CDebugPlugin::start()
{
    int port = kDefaultPort;
    if (m_pConfiguration)
        port = m_pConfiguration->getInt("port", kDefaultPort);
    if (!m_pPort) {
        std::unique_ptr<IAccessoryPort> claimed = AccessoryServices::ClaimPort(port, false);
        if (claimed && claimed->DataReceiver() == nullptr) {
            // Held before the first block can arrive. 9600 baud, 8 data
            // bits, no parity, one stop bit.
            m_pPort = std::move(claimed);
            m_pPort->SetSerialParameters(2, 3, 0, 0);
            m_pPort->SetDataReceiver(this);
        }
    }
    if (m_pGUISubscriber && !m_listening) {
        m_pGUISubscriber->AddGuidanceListener(this);
        m_listening = true;
    }
}

void CDebugPlugin::stop()
{
    if (m_pPort) {
        if (m_pPort->DataReceiver() == this)
            m_pPort->SetDataReceiver(nullptr);
        m_pPort.reset();
    }
    if (m_listening && m_pGUISubscriber)
        m_pGUISubscriber->RemoveGuidanceListener(this);
    m_listening = false;
}

void CDebugPlugin::ReceiveData(const char* data, int count)
{
    // Called on the port thread with the port lock held: the port is not
    // released meanwhile (SetDataReceiver takes the same lock).
    if (m_pPort && data && count > 0)
        m_pPort->Write(data, count);
}

double CDebugPlugin::Spacing(double speedKmh)
{
    return speedKmh / 3.6 / kFixesPerSecond;
}

void CDebugPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!navData || !navData->m_pVehicleGPSData)
        return;
    const double speed = navData->m_pVehicleGPSData->m_Speed;
    if (!std::isfinite(speed) || std::fabs(speed) >= 1e38)
        return; // no speed in this fix: the item keeps its text
    m_pSpacing->SetQuantity(Spacing(std::fabs(speed)), &WriteSpacing);
}

void CDebugPlugin::runDiagnostics(int page)
{
    if (page != 0)
        return;
    DebugDialog form(nullptr, "DebugDialog");
    form.exec();
}
