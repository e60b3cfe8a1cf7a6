// The controller parameter form on the real bus: a new label read at once,
// only its controller's answer for that label shown (trimmed, and as a
// number with six decimals), the form's own requests not taken for
// answers, a write sent as label and value text, the re-read of the
// calibration sent once by OK after writes, texts that would split the
// link's request refused, and the time-out box with its fresh read.

#include "GuiHarness.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/SubscriberThread.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/VehicleForms.h"
#include "core/Bus/SteerlineMessages.h"

#include <QLabel>
#include <QPushButton>

#include <mutex>

using namespace GuiHarness;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class CBusLog : public CSubscriberThread
{
public:
    CBusLog() : CSubscriberThread(1, 1000)
    {
        Subscribe(kTAPValueMessage);
        Subscribe(kSteeringCommandMessage);
    }
    ~CBusLog() override
    {
        Stop(5000);
        UnSubAll();
    }
    QString GetName() override { return QStringLiteral("ParameterBusLog"); }
    // (type, id, value, label, value text) of every message seen.
    struct SEntry
    {
        int type, id, value;
        QString label, text;
        bool operator==(const SEntry& o) const
        {
            return type == o.type && id == o.id && value == o.value && label == o.label && text == o.text;
        }
    };
    std::vector<SEntry> Entries() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_entries;
    }
    // The requests the form sent (type 16, ids 0 and 1) and its commands.
    std::vector<SEntry> Sent() const
    {
        std::vector<SEntry> out;
        for (const SEntry& e : Entries())
            if (e.type != kTAPValueMessage || e.id != eTAPRequestReply)
                out.push_back(e);
        return out;
    }
    bool WaitForSent(std::size_t count) const
    {
        return ProcessUntil([&] { return Sent().size() >= count; });
    }

protected:
    void ProcessMessages() override
    {
        SThreadedMessagePtr m;
        while (TakeMessage(m)) {
            SEntry e{m->m_Type, m->m_SubType, static_cast<const SSingleIntMessage&>(*m).m_nValue, {}, {}};
            if (m->m_Type == kTAPValueMessage) {
                const auto& r = static_cast<const STAPValueRequestMessage&>(*m);
                if (r.m_pData) {
                    e.label = r.m_pData->m_Label;
                    e.text = r.m_pData->m_Value;
                }
            }
            std::lock_guard<std::mutex> g(m_lock);
            m_entries.push_back(e);
        }
    }

private:
    mutable std::mutex m_lock;
    std::vector<SEntry> m_entries;
};

class ParameterFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures({"camera_1.png"}));
        bus.Start(QThread::NormalPriority);
        form = std::make_unique<SteerlineTAPdialog>();
        form->SetController(1);
        ShowFrameless(form.get());
        const QList<CLineEditX*> fields = form->findChildren<CLineEditX*>();
        ASSERT_EQ(fields.size(), 2);
        label = fields[0];
        value = fields[1];
    }
    void TearDown() override
    {
        form.reset();
        GuiTest::TearDown();
    }
    void EnterLabel(const QString& text)
    {
        label->SetString(text);
        emit label->ValueChanged();
    }
    static void Answer(const QString& label, const QString& text, int controller)
    {
        g_Dispatcher.Publish(
            std::make_shared<STAPValueRequestMessage>(STAPValueRequest(label, text, eTAPRequestReply), controller));
    }
    QLabel* Raw() const { return form->findChild<QLabel*>("rawTap"); }
    QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(name); }
    using E = CBusLog::SEntry;

    CBusLog bus;
    std::unique_ptr<SteerlineTAPdialog> form;
    CLineEditX* label = nullptr;
    CLineEditX* value = nullptr;
};

TEST_F(ParameterFormTest, ALabelIsReadAtOnceAndOnlyItsControllersAnswerForItIsShown)
{
    EXPECT_EQ(value->text(), QString("0.000000"));
    EXPECT_FALSE(Button("buttonGetValue")->isEnabled());
    EnterLabel("sag");
    EXPECT_TRUE(value->text().isEmpty());
    ASSERT_TRUE(bus.WaitForSent(1));
    EXPECT_EQ(bus.Sent(), (std::vector<E>{{kTAPValueMessage, eTAPRequestGet, 1, "sag", ""}}));
    EXPECT_FALSE(Button("buttonSetValue")->isEnabled());
    // The other controller's answer, and an answer for another label, are
    // not this read's.
    Answer("sag", "9.0", 4);
    Answer("lat", "7.0", 1);
    Answer("sag", "  3.5  ", 1);
    ASSERT_TRUE(ProcessUntil([&] { return !Raw()->text().isEmpty(); }));
    EXPECT_EQ(Raw()->text(), QString("3.5"));
    EXPECT_EQ(value->text(), QString("3.500000"));
    EXPECT_TRUE(Button("buttonSetValue")->isEnabled());
    EXPECT_TRUE(Button("buttonGetValue")->isEnabled());
    // Entered once more after another label: read again, suggested once.
    EnterLabel("lat");
    EnterLabel("sag");
    EXPECT_EQ(SteerlineTAPdialog::Suggestions().count("sag"), 1);
    EXPECT_EQ(SteerlineTAPdialog::Suggestions().count("lat"), 1);
    ASSERT_TRUE(bus.WaitForSent(3));
    // OK after reads alone sends nothing more.
    form->onbuttonOkay();
    ProcessEvents(50);
    EXPECT_EQ(bus.Sent().size(), 3u);
}

TEST_F(ParameterFormTest, AWriteSendsTheShownTextAndOkAsksForTheCalibrationOnce)
{
    EnterLabel("sag");
    Answer("sag", "-2.25", 1);
    ASSERT_TRUE(ProcessUntil([&] { return Button("buttonSetValue")->isEnabled(); }));
    EXPECT_EQ(value->text(), QString("-2.250000"));
    Click(Button("buttonSetValue"));
    Answer("sag", "-2.25", 1);
    ASSERT_TRUE(ProcessUntil([&] { return Button("buttonSetValue")->isEnabled(); }));
    Click(Button("buttonSetValue"));
    EXPECT_TRUE(form->WasValueWritten());
    form->onbuttonOkay();
    ASSERT_TRUE(bus.WaitForSent(4));
    ProcessEvents(50);
    const std::vector<E> expected = {{kTAPValueMessage, eTAPRequestGet, 1, "sag", ""},
                                     {kTAPValueMessage, eTAPRequestSet, 1, "sag", "-2.250000"},
                                     {kTAPValueMessage, eTAPRequestSet, 1, "sag", "-2.250000"},
                                     {kSteeringCommandMessage, eSX_ReadCalibrationConfigurationInfo, 1, "", ""}};
    EXPECT_EQ(bus.Sent(), expected);
}

TEST_F(ParameterFormTest, TextsThatWouldNameAnotherParameterAreRefused)
{
    struct SCase
    {
        const char* label;
        const char* value;
    };
    for (const SCase& c : {SCase{"sag: 1", nullptr}, SCase{"sag\nlat", nullptr}, SCase{"sag", "1\nlat: 2"},
                           SCase{"sag", "1: 2"}}) {
        if (c.value == nullptr) {
            EnterLabel(c.label);
        } else {
            label->SetString(c.label);
            value->setText(c.value);
            form->onSetTAPValue();
        }
        EXPECT_FALSE(SteerlineTAPdialog::IsSafeText(c.value ? c.value : c.label));
    }
    ProcessEvents(50);
    EXPECT_TRUE(bus.Sent().empty());
    EXPECT_FALSE(form->WasValueWritten());
    EXPECT_TRUE(SteerlineTAPdialog::IsSafeText("12.500000"));
}

TEST_F(ParameterFormTest, WithoutAnAnswerTheTimeOutBoxComesAndTheLabelIsReadAgain)
{
    ModalWatchdog watchdog;
    QString shown;
    WhenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<CMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->GetTextLabel()->text();
            box->reject();
        },
        "CMessageBox", 5000);
    EnterLabel("nds");
    // The form's own request comes back at once: the time-out still runs.
    ASSERT_TRUE(ProcessUntil([&] { return !shown.isEmpty(); }, 5000));
    EXPECT_EQ(shown, QString("TAP Result not received"));
    ASSERT_TRUE(bus.WaitForSent(2));
    EXPECT_EQ(bus.Sent()[1], (E{kTAPValueMessage, eTAPRequestGet, 1, "nds", ""}));
    // The fresh read is answered: no further box.
    Answer("nds", "0.5", 1);
    ASSERT_TRUE(ProcessUntil([&] { return Raw()->text() == "0.5"; }));
    ProcessEvents(1200);
    EXPECT_EQ(bus.Sent().size(), 2u);
}

} // namespace
