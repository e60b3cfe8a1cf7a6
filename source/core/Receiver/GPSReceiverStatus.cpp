// The binary receiver's status text (the GPS status form and the plugins'
// status pages) and the names of its models and correction sources.

#include "core/Receiver/GPSReceiver.h"

#include "core/Receiver/GPSConfig.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

namespace {

// Looks texts up in the "CGPSReceiver" context. The functions here share that context, so a text
// moved to another one would lose its existing translations.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGPSReceiver", text);
}

// Starts each added line of the full status. The GPS status form keeps a break only when it is
// spelled exactly "<br>"; any other tag would appear there as text.
const char kIndent[] = "<br>      ";

// The products the display knows by the product id they report; a row with
// a machine id other than -1 is the variant of that product with that
// machine id and comes before the product's general row. Each is named
// after the maker and its ids, untranslated.
struct SModelRow
{
    int productId;
    int machineId;
};

const SModelRow kKnownModels[] = {
    {1, -1},   {2, -1},   {3, -1},   {5, -1},   {7, 65},  {7, -1},   {8, -1},   {10, -1},  {11, -1},
    {15, -1},  {18, -1},  {20, -1},  {26, -1},  {28, -1}, {29, -1},  {30, -1},  {31, -1},  {50, -1},
    {51, -1},  {52, -1},  {53, -1},  {54, -1},  {55, -1}, {56, -1},  {57, -1},  {60, -1},  {100, -1},
    {102, -1}, {110, -1}, {120, -1},
};

} // namespace

// The first matching row wins, which is why the order of the table matters. Product 7 with machine
// 65 matches {7, 65} and the name ends in "7-65"; product 7 with machine 12 skips that row and
// ends in "7" by {7, -1}. Product 4 has no row and gives the unknown text with both ids. The
// arguments come machine first, whereas a row holds the product first.
QString CGPSReceiver::GetModelName(int machineId, int productId)
{
    for (const SModelRow& row : kKnownModels) {
        if (row.productId != productId || (row.machineId != -1 && row.machineId != machineId))
            continue;
        QString name = QStringLiteral("%1 receiver %2").arg(QLatin1String(ReceiverRecords::kMakerName)).arg(productId);
        if (row.machineId != -1)
            name += QStringLiteral("-%1").arg(row.machineId);
        return name;
    }
    return Tr("Unknown GPS Receiver") + " mID " + QString::number(machineId) + " pID " + QString::number(productId);
}

// Codes 6 and 8 share one name, and so do -1 and 65535, so a name cannot be turned back into its
// code.
QString CGPSReceiver::CorrectionSourceName(int code)
{
    switch (code) {
    case -2: return Tr("No Correction");
    case -1: return Tr("not yet known");
    case 0: return Tr("Beacon Channel 0");
    case 1: return Tr("Beacon Channel 1");
    case 2: return Tr("External RTCM");
    case 3: return Tr("Racal Landstar satellite service");
    case 4: return Tr("OmniSTAR satellite service (VBS)");
    case 5: return Tr("WAAS");
    case 6: return Tr("OmniSTAR HP/XP");
    case 7: return Tr("RTK");
    case 8: return Tr("OmniSTAR HP/XP");
    case 65535: return Tr("not yet known");
    // A code without a case is logged and asserted before the fallback text is returned, so a new
    // code needs its own case here first.
    default:
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "UNKNOWN GPS CORRECTION TYPE");
        return Tr("not yet known");
    }
}

// Builds one of two texts: the short identification with the port, or the full status. The full
// one needs a machine id of at least 1; the short one merely leaves the model out without it.
QString CGPSReceiver::GetStatusText(bool identification)
{
    // Both ids are read once, so the tests below and the printed text use the same values even if
    // the members change meanwhile.
    const int machine = m_machineId.load();
    const int product = m_productId.load();
    QString text = Tr("GPS Receiver") + ": ";
    const SGPSConfigurationInfo info = ConfigurationInfo();
    const SOmniSubscriptionInfo omni = SubscriptionInfo();
    if (identification) {
        if (machine > 0)
            text += " " + GetModelName(machine, product) + " (" + Tr("Machine ID") + " " + QString::number(machine) + " "
                    + Tr("Product") + " " + QString::number(product) + ")";
        text += "<br>" + Tr("Corrections") + ": " + ReceiverRecords::CorrectionTypeName(info.m_SelectedCorrectionType);
        // The lock spans the null test and both uses of the port thread, up to the return, so that
        // code holding the same mutex cannot change the pointer in between.
        QMutexLocker port(&m_portMutex);
        if (m_pPortThread != nullptr)
            text += "<br>" + Tr("Port") + ": " + GetPortLabel(m_pPortThread->GetPortNumber()) + " "
                    + DescribePortSettings(m_pPortThread->GetPortSettings());
        return text;
    }
    // Replaces the text begun above rather than adding to it.
    if (machine < 1)
        return Tr("Connecting to Receiver ...");
    text += GetModelName(machine, product);
    // Padded to five characters: 1.5 is written as " 1.50".
    text += kIndent + Tr("Version") + ": " + QString::asprintf("%5.2f", m_firmwareVersion.load());
    // The serial number is the receiver's own text: escaped for rich text.
    if (info.m_SerialNumber.size() > 5)
        text += kIndent + Tr("Serial Number") + ": " + QString::fromLatin1(info.m_SerialNumber.c_str()).toHtmlEscaped();
    text += kIndent + Tr("Corrections") + ": " + ReceiverRecords::CorrectionTypeName(info.m_SelectedCorrectionType);
    if (info.m_SelectedCorrectionType == eCorrectionRTK) {
        const int receiverId = m_receiverNetworkId.load();
        // The configured network id goes first and the id reported by the receiver is the
        // fallback, each only within 1 to 250. Configured 0 with reported 17 shows 17; 251 with 0
        // shows "n/a".
        if (info.m_RTKNetworkID >= 1 && info.m_RTKNetworkID <= 250)
            text += QString::asprintf(" (Network ID:%ld)", static_cast<long>(info.m_RTKNetworkID));
        else if (receiverId >= 1 && receiverId <= 250)
            text += QString::asprintf(" (Network ID:%d)", receiverId);
        else
            text += " (" + Tr("n/a") + ")";
    }
    if (info.m_OmniSTARID != 0)
        text += kIndent + Tr("Omni* ID") + ": " + QString::number(info.m_OmniSTARID);
    // Points into the local omni, so it must not outlive this call. With HP/XP selected, a set HP
    // entry is preferred to a set XP entry; with none set, the expiry line is left out.
    const SOmniSubscriptionEntry* entry = nullptr;
    if (info.m_SelectedCorrectionType == eCorrectionOmniSTARVBS && omni.m_Entry[SOmniSubscriptionInfo::eVBS].IsSet())
        entry = &omni.m_Entry[SOmniSubscriptionInfo::eVBS];
    else if (info.m_SelectedCorrectionType == eCorrectionOmniSTARHPXP && omni.m_Entry[SOmniSubscriptionInfo::eHP].IsSet())
        entry = &omni.m_Entry[SOmniSubscriptionInfo::eHP];
    else if (info.m_SelectedCorrectionType == eCorrectionOmniSTARHPXP && omni.m_Entry[SOmniSubscriptionInfo::eXP].IsSet())
        entry = &omni.m_Entry[SOmniSubscriptionInfo::eXP];
    // Month first, two digits each for month and day: month 3 and day 7 give "03/07/" followed by
    // the year.
    if (entry != nullptr)
        text += kIndent + Tr("Expires") + ": " + QString::asprintf("%02d/%02d/%d", entry->m_Month, entry->m_Day, entry->m_Year);
    return text;
}
