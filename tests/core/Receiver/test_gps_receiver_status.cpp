// The binary receiver's status text names the receiver model from the
// product id (and, for one product, the machine id) that the receiver
// reports; a receiver that reports no name of its own is named after its
// model, and a serial number of its own is escaped in the rich text. Each
// row connects the receiver thread to a scripted receiver that identifies
// itself with that row's ids.

#include "core/Receiver/GPSReceiver.h"
#include "core/Receiver/NMEAProcessingThread.h"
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

// The known models as the display names them: the maker and the product id
// (and, for the one variant told by its machine id, that id too), never a
// model name of a real product.
const SModelRow kRows[] = {
    {1, 96, "Dravolt receiver 1"},
    {2, 96, "Dravolt receiver 2"},
    {3, 96, "Dravolt receiver 3"},
    {5, 96, "Dravolt receiver 5"},
    {7, 96, "Dravolt receiver 7"},
    {7, 65, "Dravolt receiver 7-65"},
    {8, 96, "Dravolt receiver 8"},
    {10, 96, "Dravolt receiver 10"},
    {11, 96, "Dravolt receiver 11"},
    {15, 96, "Dravolt receiver 15"},
    {18, 96, "Dravolt receiver 18"},
    {20, 96, "Dravolt receiver 20"},
    {26, 96, "Dravolt receiver 26"},
    {28, 96, "Dravolt receiver 28"},
    {29, 96, "Dravolt receiver 29"},
    {30, 96, "Dravolt receiver 30"},
    {31, 96, "Dravolt receiver 31"},
    {50, 96, "Dravolt receiver 50"},
    {51, 96, "Dravolt receiver 51"},
    {52, 96, "Dravolt receiver 52"},
    {53, 96, "Dravolt receiver 53"},
    {54, 96, "Dravolt receiver 54"},
    {55, 96, "Dravolt receiver 55"},
    {56, 96, "Dravolt receiver 56"},
    {57, 96, "Dravolt receiver 57"},
    {60, 96, "Dravolt receiver 60"},
    {100, 96, "Dravolt receiver 100"},
    {102, 96, "Dravolt receiver 102"},
    {110, 96, "Dravolt receiver 110"},
    {120, 96, "Dravolt receiver 120"},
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
    EXPECT_EQ(CGPSReceiver::GetModelName(65, 50), "Dravolt receiver 50");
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

    BoundReceiver bound;
    CGPSReceiver& receiver = bound.receiver;
    EXPECT_EQ(receiver.GetStatusText(false), "Connecting to Receiver ...");
    bound.Bind(m_port);
    ASSERT_TRUE(WaitFor([&] { return receiver.GetConfigurationRuns() >= 1; }, 30000)) << Log();

    const std::string name = row.name;
    const QString status = receiver.GetStatusText(false);
    EXPECT_TRUE(status.startsWith(QString::fromStdString("GPS Receiver: " + name + "<br>      Version:  4.20")))
        << status.toStdString();
    const QString ident = receiver.GetStatusText(true);
    const std::string ids = " (Machine ID " + std::to_string(row.machineId) + " Product " + std::to_string(row.productId) + ")";
    EXPECT_TRUE(ident.startsWith(QString::fromStdString("GPS Receiver:  " + name + ids + "<br>Corrections: ")))
        << ident.toStdString();
    EXPECT_EQ(receiver.ConfigurationInfo().m_ReceiverName, name.substr(0, 31));

    bound.Release();
}

INSTANTIATE_TEST_SUITE_P(Rows, ReceiverModelNameTest, ::testing::ValuesIn(kRows), RowName);

TEST_F(ScriptedKOLPFixture, TheReceiversSerialNumberIsEscapedInTheRichText)
{
    SKOLPScript script;        // product 50: an HP/XP-capable model
    script.omniByte = 0;       // with OmniSTAR, so the serial number is read
    script.serial = "<i>SN&1</i>";
    m_scripted.SetScript(script);
    BoundReceiver bound;
    CGPSReceiver& receiver = bound.receiver;
    bound.Bind(m_port);
    ASSERT_TRUE(WaitFor([&] { return receiver.GetConfigurationRuns() >= 1; }, 30000)) << Log();
    EXPECT_EQ(receiver.ConfigurationInfo().m_SerialNumber, "<i>SN&1</i>"); // kept as the receiver sent it
    const QString status = receiver.GetStatusText(false);
    EXPECT_TRUE(status.contains("<br>      Serial Number: &lt;i&gt;SN&amp;1&lt;/i&gt;<br>")) << status.toStdString();
    EXPECT_FALSE(status.contains("<i>"));
    bound.Release();
}
