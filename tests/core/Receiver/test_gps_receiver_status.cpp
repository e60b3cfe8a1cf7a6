// The binary receiver's status text names the receiver model from the
// product id (and, for one product, the machine id) that the receiver
// reports; a receiver that reports no name of its own is named after its
// model. Each row connects the receiver thread to a scripted receiver that
// identifies itself with that row's ids.

#include "GPSReceiver.h"
#include "NMEAProcessingThread.h"
#include "ScriptedKOLPPeer.h"

#include <ostream>

using namespace ReceiverTest;

namespace {

struct SModelRow
{
    int productId;
    int machineId;
    const char* name;
};

void PrintTo(const SModelRow& row, std::ostream* out)
{
    *out << "product " << row.productId << " machine " << row.machineId << " \"" << row.name << "\"";
}

// The maker's model names as the display shows them.
const SModelRow kRows[] = {
    {1, 96, "Dravolt SR-1 Sensor"},
    {2, 96, "Dravolt SR-2 Sensor"},
    {3, 96, "Dravolt SR-3 Sensor"},
    {5, 96, "Dravolt DG-12"},
    {7, 96, "Dravolt DG-14"},
    {7, 65, "Dravolt DG-14 Marine"},
    {8, 96, "Dravolt DG-16"},
    {10, 96, "Dravolt DG-16"},
    {11, 96, "Dravolt Terra 10"},
    {15, 96, "Dravolt DG-20 Beacon"},
    {18, 96, "Dravolt DG-20 Beacon"},
    {20, 96, "Dravolt DG-22"},
    {26, 96, "Dravolt Terra 30"},
    {28, 96, "Dravolt DG-24"},
    {29, 96, "Dravolt DG-24"},
    {30, 96, "Dravolt Terra 32"},
    {31, 96, "Dravolt Terra 34"},
    {50, 96, "Dravolt AgStar 100"},
    {51, 96, "Dravolt AgStar 150"},
    {52, 96, "Dravolt AgStar 110"},
    {53, 96, "Dravolt AgStar 120"},
    {54, 96, "Dravolt AgStar 120"},
    {55, 96, "Dravolt AgStar 130"},
    {56, 96, "Dravolt AgStar 130"},
    {57, 96, "Dravolt AgStar 160"},
    {60, 96, "Dravolt Velcora Dome"},
    {100, 96, "Dravolt Field Base 1"},
    {102, 96, "Dravolt Field Base 2"},
    {110, 96, "Dravolt AgStar 200"},
    {120, 96, "Dravolt AgStar 200"},
    // Products the display does not know.
    {4, 96, "Unknown GPS Receiver mID 96 pID 4"},
    {0, 65, "Unknown GPS Receiver mID 65 pID 0"},
    {255, 96, "Unknown GPS Receiver mID 96 pID 255"},
};

class ReceiverModelNameTest : public ScriptedKOLPFixture, public ::testing::WithParamInterface<SModelRow>
{
};

std::string RowName(const ::testing::TestParamInfo<SModelRow>& info)
{
    return "product" + std::to_string(info.param.productId) + "_machine" + std::to_string(info.param.machineId);
}

} // namespace

TEST(ReceiverModelNames, EveryProductOfTheTableHasItsNameAndOthersTheFallback)
{
    for (const SModelRow& row : kRows)
        EXPECT_EQ(CGPSReceiver::GetModelName(row.machineId, row.productId), row.name) << row.productId;
    // The machine id selects a variant of product 7 only.
    EXPECT_EQ(CGPSReceiver::GetModelName(65, 50), "Dravolt AgStar 100");
    EXPECT_EQ(CGPSReceiver::GetModelName(-1, -1), "Unknown GPS Receiver mID -1 pID -1");
}

TEST_P(ReceiverModelNameTest, TheStatusTextNamesTheReportedModel)
{
    const SModelRow row = GetParam();
    SKOLPScript script;
    script.productId = row.productId;
    script.machineId = row.machineId;
    script.name = ""; // the receiver reports no name of its own
    m_scripted.SetScript(script);

    CNMEAProcessingThread nmea(3);
    nmea.StartProcessing();
    CGPSReceiver receiver(3, nullptr, &nmea);
    EXPECT_EQ(receiver.GetStatusText(false), "Connecting to Receiver ...");
    m_port->SetDataReceiver(nullptr);
    receiver.SetPortThread(m_port);
    receiver.StartProcessing();
    ASSERT_TRUE(WaitFor([&] { return m_scripted.configurations.load() >= 1; }, 30000)) << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));

    const std::string name = row.name;
    const QString status = receiver.GetStatusText(false);
    EXPECT_TRUE(status.startsWith(QString::fromStdString("GPS Receiver: " + name + "<br>      Version:  4.20")))
        << status.toStdString();
    const QString ident = receiver.GetStatusText(true);
    const std::string ids = " (Machine ID " + std::to_string(row.machineId) + " Product " + std::to_string(row.productId) + ")";
    EXPECT_TRUE(ident.startsWith(QString::fromStdString("GPS Receiver:  " + name + ids + "<br>Corrections: ")))
        << ident.toStdString();
    EXPECT_EQ(receiver.ConfigurationInfo().m_ReceiverName, name.substr(0, 31));

    receiver.EndProcessing();
    nmea.EndProcessing();
    m_port->SetDataReceiver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReceiverModelNameTest, ::testing::ValuesIn(kRows), RowName);
