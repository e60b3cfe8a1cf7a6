#ifndef TESTS_CORE_GUI_FIELDLIFESUPPORT_H
#define TESTS_CORE_GUI_FIELDLIFESUPPORT_H

// The ground of the field opening, closing and data-card tests: the root
// window's fixture with the card mounted on the host, the card commands noted
// from a clean start, short card waits, a summary writer that counts and a
// field object with names.

#include "RootWindowTestSupport.h"

#include "core/Field/Field.h"
#include "core/GUI/MessageBox.h"
#include "platform/Shell.h"
#include "utilities/ProgramLog.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QPushButton>

#include <string>
#include <vector>

// Counts the summaries written, with the state and the card commands run
// by then.
class CountingSummaryWriter : public ISummaryWriter
{
public:
    struct SCall
    {
        CField* field;
        int state;
    };
    CountingSummaryWriter(std::vector<SCall>* calls, const SFakeServices* services)
        : m_calls(calls), m_services(services)
    {
    }
    void Write(CField* field) override { m_calls->push_back({field, m_services->state}); }

private:
    std::vector<SCall>* m_calls;
    const SFakeServices* m_services;
};

class FieldLifeFixture : public RootWindowFixture
{
protected:
    void SetUp() override
    {
        RootWindowFixture::SetUp();
        Platform::Shell::ResetHostState();
        ASSERT_EQ(Platform::Shell::Mount("/dev/hdc1", "/mnt/cardext"), 0);
        Platform::Shell::Host::ClearCommands();
        CRootWindow::SCardTimings fast;
        fast.m_nRemovalWaitMs = 40;
        fast.m_nSyncWaitMs = 10;
        fast.m_nUmountRetryMs = 10;
        fast.m_nRemountRetryMs = kRemountRetryMs;
        fast.m_nShutdownRetryMs = 20;
        CRootWindow::SetCardTimings(fast);
        field.GetEventRecord().m_Client = "Hill";
        field.GetEventRecord().m_Farm = "East";
        field.GetEventRecord().m_Field = "Long";
        field.GetEventRecord().m_Event = "Spring";
        services.fieldObject = &field;
        services.makeSummaryWriter = [this] { return std::make_unique<CountingSummaryWriter>(&summaries, &services); };
    }

    void TearDown() override
    {
        RootWindowFixture::TearDown();
        CRootWindow::SetCardTimings(CRootWindow::SCardTimings());
        Platform::Shell::ResetHostState();
    }

    // A side-bar key; the root window is made active first, as the window
    // server does once a box over it has gone.
    void Press(int key)
    {
        window->activateWindow();
        ASSERT_TRUE(GuiHarness::ProcessUntil([this] { return QApplication::activeWindow() == window.get(); }));
        GuiHarness::Key(window.get(), key);
    }

    static std::vector<std::string> Commands() { return Platform::Shell::Host::Commands(); }

    bool WaitForCommands(std::size_t count, int ms = 5000)
    {
        return GuiHarness::ProcessUntil([count] { return Platform::Shell::Host::Commands().size() >= count; }, ms);
    }

    // The text of the data-card box, empty when none is shown.
    QString DataCardBoxText() const
    {
        CMessageBox* box = window ? window->GetDataCardBox() : nullptr;
        return box && box->isVisible() ? box->GetTextLabel()->text() : QString();
    }

    bool WaitForDataCardBox(const QString& part, int ms = 5000)
    {
        return GuiHarness::ProcessUntil([this, part] { return DataCardBoxText().contains(part); }, ms);
    }

    // Presses the button of the next modal message box.
    static void AnswerNextBox(int button)
    {
        GuiHarness::WhenModal(
            [button](QWidget* modal) { GuiHarness::PostClick(static_cast<CMessageBox*>(modal)->GetButton(button)); },
            "CMessageBox");
    }

    // While it lives, every modal message box with buttons that comes up is
    // noted and answered with the button.
    class BoxWatch
    {
    public:
        explicit BoxWatch(int button) : m_button(button)
        {
            QObject::connect(&m_timer, &QTimer::timeout, [this] {
                auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
                if (!box || box->GetButtonCount() == 0 || box == m_pAnswered)
                    return;
                m_pAnswered = box;
                m_texts.push_back(box->GetTextLabel()->text());
                box->GetButton(m_button < box->GetButtonCount() ? m_button : 0)->click();
            });
            m_timer.start(10);
        }
        const std::vector<QString>& Texts() const { return m_texts; }

    private:
        int m_button;
        QTimer m_timer;
        QPointer<CMessageBox> m_pAnswered;
        std::vector<QString> m_texts;
    };

    static constexpr int kRemountRetryMs = 60;

    CField field;
    std::vector<CountingSummaryWriter::SCall> summaries;
};

#endif
