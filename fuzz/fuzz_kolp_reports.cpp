// Bad input for the readers of the binary receiver's reports: every packet
// that the assembler cuts out of the input, and the input itself taken as
// one report, goes through the DCX frame search, the report test, the
// remote-screen line reader and every report reader. None may read outside
// the report, and what they find must lie inside it.

#include "libs/records/KOLPPacket.h"
#include "core/Receiver/KOLPReports.h"
#include "utilities/ProgramLog.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Setup {
    Setup()
    {
        CProgramLog::SetLogLevel(-1);
        qInstallMessageHandler(&Quiet);
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadAll(const KOLP::Report& report)
{
    std::size_t dataAt = 0;
    std::size_t dataLength = 0;
    if (KOLP::FindDCXFrame(report.data(), report.size(), dataAt, dataLength))
        Check(dataAt + dataLength + 2 + 2 <= report.size()); // its sum and ETX, then DLE ETX
    KOLP::IsReportIntact(report.data(), report.size());

    KOLP::SScreenLineFields line;
    if (KOLP::ParseScreenLine(report, line))
        Check(std::strlen(line.m_Text) <= 16);

    if (KOLP::IsReceiverInformationIntact(report))
        KOLP::ReadReceiverInformation(report);
    KOLP::ReadReceiverInformation(report);
    for (bool hpxp : {false, true}) {
        const KOLP::SReceiverOptions o = KOLP::ReadOptionsReport(report, hpxp);
        Check(o.name.size() <= 17 && o.serial.size() <= 32 && o.name.size() <= report.size()
              && o.serial.size() <= report.size());
        Check(o.options >= 0);
    }
    KOLP::CorrectionFromDGPSReport(report);
    for (int selected = 0; selected < 10; ++selected) {
        const int correction = KOLP::CorrectionFromCorrectionReport(report, selected);
        Check(correction >= 1 && correction <= 9);
    }
    KOLP::ReadVBSDeactivation(report);
    KOLP::IsOmniSTARVBSReport(report);
    if (KOLP::IsHPXPSubscriptionReport(report))
        KOLP::ReadHPXPSubscription(report);
    KOLP::ReadHPXPSubscription(report);
    int id = 0;
    if (KOLP::ReadDCXNetworkId(report, id))
        Check(id >= 1 && id <= 250);
    int link = 0;
    if (KOLP::ReadRTKLink(report, link))
        Check(link >= 0 && link <= 255);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const size_t count = size > (1u << 16) ? (1u << 16) : size;
    ReadAll(KOLP::Report(data, data + count));
    KOLP::CPacketAssembler assembler;
    assembler.Append(data, count);
    while (assembler.Assemble())
        ReadAll(assembler.Packet());
    return 0;
}
