// The comms diagnostics form on port 0 (P4), whose device is a
// pseudo-terminal: what the peer sends shows in green, what the port sends
// in red, as text or hexadecimal, in lines of 80 characters or 27 bytes or
// up to an ETX; the 64th line stops the capture; P5 stays out.
#include "core/Receiver/RawSerialDataDialog.h"

#include "core/Receiver/ReceiverFormText.h"
#include "utilities/RingBuffer.h"

#include "GuiHarness.h"
#include "ReceiverSystemFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace GuiHarness;

namespace {

class CommsDiagnosticsFormTest : public ReceiverSystemFixture
{
protected:
    void SetUp() override
    {
        GuiHarness::Init();
        ReceiverSystemFixture::SetUp();
        m_form = std::make_unique<CRawSerialDataDialog>();
        m_form->monitorPort(0);
        ShowFrameless(m_form.get());
        m_view = m_form->findChild<QTextEdit*>("rawDataText");
        ASSERT_NE(m_view, nullptr);
    }
    void TearDown() override
    {
        CloseModals();
        m_form.reset();
        ReceiverSystemFixture::TearDown();
    }

    QPushButton* Button(const char* name) const { return m_form->findChild<QPushButton*>(name); }
    QString View() const { return m_view->toPlainText(); }
    int Lines() const { return m_view->toPlainText().isEmpty() ? 0 : m_view->document()->blockCount(); }

    std::unique_ptr<CRawSerialDataDialog> m_form;
    QTextEdit* m_view = nullptr;
};

TEST_F(CommsDiagnosticsFormTest, ThePeersBytesShowAsTextWithMarkupCharactersReplaced)
{
    EXPECT_EQ(m_form->GetTitleLabel()->text(), "P4 Port Diagnostics");
    EXPECT_TRUE(Button("p4Capture")->isChecked());
    EXPECT_FALSE(Button("p5Capture")->isVisible());
    EXPECT_TRUE(Button("asciiMode")->isChecked());

    ASSERT_TRUE(m_peer.WriteAll(std::string("<b>&lt;\x03", 8)));
    ASSERT_TRUE(ProcessUntil([&] { return View().contains("_b_&lt;_"); })) << View().toStdString();
    EXPECT_TRUE(m_view->toHtml().contains("#00ff00", Qt::CaseInsensitive));
    EXPECT_TRUE(m_form->receivedLine().isEmpty());

    // What the port sends shows in red.
    ASSERT_TRUE(m_port->Write("PING\x03", 5));
    ASSERT_TRUE(ProcessUntil([&] { return View().contains("PING_"); })) << View().toStdString();
    EXPECT_TRUE(m_view->toHtml().contains("#ff0000", Qt::CaseInsensitive));
    // The LED blinks while bytes come.
    EXPECT_TRUE(ProcessUntil([&] { return m_form->ledLit(0); }));
}

TEST_F(CommsDiagnosticsFormTest, HexLinesHoldTwentySevenBytesAndAPartialLineWaits)
{
    PostClick(Button("hexMode"));
    ASSERT_TRUE(ProcessUntil([&] { return Button("hexMode")->isChecked(); }));
    EXPECT_FALSE(Button("asciiMode")->isChecked());
    ASSERT_TRUE(m_peer.WriteAll("$GP"));
    ASSERT_TRUE(ProcessUntil([&] { return m_form->receivedLine() == "24 47 50 "; }))
        << m_form->receivedLine().toStdString();
    EXPECT_TRUE(View().isEmpty());

    m_form->update();
    const std::string block(200 - 3, 'A');
    m_form->DataReceived(block.data(), static_cast<int>(block.size()), 0);
    m_form->update();
    EXPECT_EQ(Lines(), 7);
    EXPECT_EQ(m_form->receivedLine().size(), 11 * 3);
    EXPECT_TRUE(View().startsWith("24 47 50 41 41 "));
}

TEST_F(CommsDiagnosticsFormTest, TheSixtyFourthLineStopsTheCaptureUntilItIsPressedAgain)
{
    for (int line = 1; line <= 64; ++line) {
        const std::string text = "L" + std::to_string(line) + "\x03";
        m_form->DataReceived(text.data(), static_cast<int>(text.size()), 0);
        m_form->update();
        EXPECT_EQ(Button("p4Capture")->isChecked(), line < 64) << line;
    }
    EXPECT_EQ(Lines(), 64);
    m_form->DataReceived("late\x03", 5, 0);
    m_form->update();
    EXPECT_FALSE(View().contains("late"));

    PostClick(Button("p4Capture"));
    ASSERT_TRUE(ProcessUntil([&] { return Button("p4Capture")->isChecked(); }));
    EXPECT_EQ(Lines(), 0);
    m_form->DataReceived("again\x03", 6, 0);
    m_form->update();
    EXPECT_TRUE(View().contains("again_"));
}

// Each line the form makes of the traffic, the longest of text and of
// hexadecimal, stands on one row of the view, as the driver reads a
// receiver's sentences: not broken at a comma onto a second row.
TEST_F(CommsDiagnosticsFormTest, ALineOfTheTrafficShowsOnOneRowOfTheView)
{
    struct SCase
    {
        const char* what;
        bool hex;
        std::string bytes;
    };
    // 27 bytes of a receiver's GGA sentence, then the sentence with its line
    // end (a line of 80 characters once the carriage return is written).
    const std::string gga = "$GPGGA,123519.00,4807.03812,N,01131.00024,E,4,14,0.8,545.4,M,46.9,M,1.0,0012*7B\r\n";
    const SCase cases[] = {
        {"hex", true, gga.substr(0, 27)},
        {"text", false, gga},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (Button("hexMode")->isChecked() != c.hex)
            PostClick(Button("hexMode"));
        ASSERT_TRUE(ProcessUntil([&] { return Button("hexMode")->isChecked() == c.hex; }));
        m_view->clear();
        m_form->DataReceived(c.bytes.data(), static_cast<int>(c.bytes.size()), 0);
        m_form->update();
        ASSERT_EQ(Lines(), 1) << View().toStdString();
        // Laid out in the view's own width, as it is drawn.
        const QTextBlock line = m_view->document()->firstBlock();
        m_view->document()->documentLayout()->blockBoundingRect(line);
        ASSERT_NE(line.layout(), nullptr);
        EXPECT_EQ(line.layout()->lineCount(), 1)
            << "\"" << line.text().toStdString() << "\" in a view " << m_view->viewport()->width() << " wide, at "
            << m_view->font().pixelSize() << " pixels";
    }
}

// A receiver's sentences keep coming while the driver watches: the view
// follows the newest line down, and stays where the driver scrolled back to.
TEST_F(CommsDiagnosticsFormTest, TheNewestLineStaysInViewUntilTheDriverScrollsBack)
{
    QScrollBar* bar = m_view->verticalScrollBar();
    const std::string sentence = "$GPRMC,123519.00,A,4807.03812,N,01131.00024,E,0.022,,230394,,,D*6A\x03";
    auto send = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            m_form->DataReceived(sentence.data(), static_cast<int>(sentence.size()), 0);
            m_form->update();
        }
        ProcessEvents(20);
    };
    send(40);
    ASSERT_GT(bar->maximum(), 0) << "40 lines fit the view";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest line is out of view";
    // Scrolled back to the top, the view stays there as lines come.
    bar->setValue(0);
    send(5);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(CommsDiagnosticsFormTest, TheOtherPortsBytesNeverShow)
{
    m_form->DataReceived("P5 bytes\x03", 9, 1);
    m_form->DataSent("P5 sent\x03", 8, 1);
    m_form->update();
    EXPECT_TRUE(View().isEmpty());
    EXPECT_FALSE(Button("p5Capture")->isVisible());
}

TEST_F(CommsDiagnosticsFormTest, TheFormLeavesThePortWorkingWhenItGoes)
{
    ASSERT_TRUE(m_peer.WriteAll("before\x03"));
    ASSERT_TRUE(ProcessUntil([&] { return View().contains("before_"); }));
    m_form.reset();
    // The port goes on reading and writing with no monitor.
    ASSERT_TRUE(m_peer.WriteAll(std::string(600, 'x')));
    ASSERT_TRUE(m_port->Write("after", 5));
    EXPECT_EQ(m_peer.Read(5, ScaledTimeoutMs(5000)), "after");
}

TEST(PortTrafficText, TextAndHexLinesEndWhereTheyShould)
{
    CRingBuffer ring(1024);
    QString line;
    std::vector<QString> lines;
    const auto collect = [&](const QString& done) { lines.push_back(done); };
    const std::string text(85, 'z');
    ring.Write(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(ReceiverFormText::DrainTraffic(ring, line, false, collect), 85);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_EQ(line.size(), 5);
    // Control bytes and bytes from 127 up read '_'.
    const char odd[] = {'\x7F', '\xFF', '\x1F', ' ', '>'};
    ring.Write(odd, 5);
    ReceiverFormText::DrainTraffic(ring, line, false, collect);
    EXPECT_EQ(line.right(5), "___ _");
}

} // namespace
