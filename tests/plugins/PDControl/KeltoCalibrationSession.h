#ifndef TESTS_PLUGINS_PDCONTROL_KELTOCALIBRATIONSESSION_H
#define TESTS_PLUGINS_PDCONTROL_KELTOCALIBRATIONSESSION_H

// A calibration session as the operator runs one: the plugin on the CAN hub
// with the working-set master persona, the plugin's Calibrate opening the
// menu, a touch in the menu opening a form, and the program's step run by
// the test. The forms' start time-outs run on a clock the test sets
// (nowMs).

#include "GuiHarness.h"
#include "KeltoCanSteps.h"
#include "KeltoTestFixtures.h"
#include "KeltoTree.h"

#include "CanHub.h"
#include "TestTime.h"
#include "WsmPersona.h"
#include "core/GUI/NumberEdit.h"
#include "plugins/PDControl/BaseCalibrationDialog.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoCalibrationDialog.h"
#include "plugins/PDControl/KeltoPlugin.h"
#include "plugins/PluginManager/PluginServices.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace keltocalibration {

inline std::int64_t CanMs()
{
    return static_cast<std::int64_t>(Platform::CanClock::NowMs());
}

inline QPushButton* Button(QWidget* form, const char* name)
{
    return form->findChild<QPushButton*>(name);
}

inline QString Text(QWidget* form, const char* name)
{
    auto* label = form->findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

inline QTreeWidgetItem* FindItem(QTreeWidget* items, const QString& text)
{
    const QList<QTreeWidgetItem*> found = items->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

inline bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A number field edited on the keypad: the value and its change signal.
inline void Enter(CNumberEdit* field, double value)
{
    ASSERT_NE(field, nullptr);
    field->SetValue(value);
    emit field->valueChanged();
}

class CalibrationSession : public KeltoTree
{
protected:
    CalibrationSession() : persona(hub, 1), plugin(&CanMs) {}
    void SetUp() override
    {
        GuiHarness::Init();
        ASSERT_TRUE(hub.IsListening());
        ASSERT_TRUE(hub.WaitForClients(0, 1));
        ASSERT_TRUE(hub.WaitForClients(1, 1));
        CKelto::SetCanManager(&manager);
        PluginServices::SetProductControllerFinder(
            [this](int type) -> CPDController* { return type == 6 && plugin.HasManager() ? &plugin.Kelto() : nullptr; });
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiHarness::CloseModals(), 0);
        plugin.stop();
        PluginServices::SetProductControllerFinder(nullptr);
        CKelto::SetCanManager(nullptr);
        KeltoTree::TearDown();
    }
    // The working set of the model, its channels already added by the test.
    ConfigItem* AddSet(int model)
    {
        model_ = model;
        set = addCurrentWorkingSet(0x012345, model);
        addModule(set, 0, 1)->setInt("row_count", rows_);
        return set;
    }
    void Begin()
    {
        persona.SetModel(model_, 0);
        persona.SetModuleCount(1);
        persona.SetModule(1, 0, 0x012345, rows_);
        persona.Claim();
        plugin.start();
        ASSERT_TRUE(plugin.HasManager());
        // Fixes reach an active plugin only.
        plugin.setActive(true);
        ASSERT_TRUE(Wait([&] { return plugin.Kelto().GetCommsState() == CKelto::eStateRunning; }));
        persona.ClearRecords();
    }
    // One program step; the master sends what its report intervals ask.
    void Step()
    {
        KeltoStep(manager, hub, plugin.Kelto());
        persona.Tick();
    }
    // Steps the bus and the GUI until done (real time, scaled).
    bool Wait(const std::function<bool()>& done, int limitMs = 10000)
    {
        return GuiHarness::ProcessUntil(
            [&] {
                Step();
                return done();
            },
            ScaledTimeoutMs(limitMs));
    }
    bool WaitSet(int element, int sub, int ddi, std::uint32_t value)
    {
        return Wait([&] { return Contains(persona.SetsOf(element, sub, ddi), value); });
    }
    // The master's report of a channel value, taken by the manager and
    // passed on through the plugin.
    void Report(int element, int sub, int ddi, std::uint32_t value)
    {
        persona.SendValue(element, sub, ddi, value);
        for (int i = 0; i < 5; ++i)
            Step();
        QCoreApplication::processEvents();
    }
    // Touches the item of that text; with a group, the one under the first
    // top-level item whose text starts with group (a channel's calibrations
    // have the same texts under every channel).
    void ClickItem(KeltoCalibrationDialog* menu, const QString& text, const QString& group = QString())
    {
        auto* items = menu->findChild<QTreeWidget*>("calibrationItems");
        ASSERT_NE(items, nullptr);
        QTreeWidgetItem* item = nullptr;
        if (group.isEmpty()) {
            item = FindItem(items, text);
        } else {
            for (int i = 0; i < items->topLevelItemCount() && !item; ++i) {
                QTreeWidgetItem* top = items->topLevelItem(i);
                if (!top->text(0).startsWith(group))
                    continue;
                for (int c = 0; c < top->childCount() && !item; ++c)
                    if (top->child(c)->text(0) == text)
                        item = top->child(c);
            }
        }
        ASSERT_NE(item, nullptr) << text.toStdString() << " " << group.toStdString();
        items->scrollToItem(item);
        GuiHarness::Click(items->viewport(), items->visualItemRect(item).center());
    }
    // Runs the menu; inMenu gets it while it is open.
    void RunMenu(const std::function<void(KeltoCalibrationDialog*)>& inMenu)
    {
        bool seen = false;
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                seen = true;
                auto* menu = qobject_cast<KeltoCalibrationDialog*>(widget);
                ASSERT_NE(menu, nullptr);
                inMenu(menu);
                GuiHarness::Click(Button(menu, "okButton"));
            },
            "KeltoCalibrationDialog");
        plugin.runCalibration(0);
        EXPECT_TRUE(seen);
    }
    // Opens an item of the menu; inForm gets the form it opened.
    template <typename Form>
    void RunItem(KeltoCalibrationDialog* menu, const QString& text, const std::function<void(Form*)>& inForm,
                 const char* className, const QString& group = QString())
    {
        bool seen = false;
        GuiHarness::WhenModal(
            [&](QWidget* widget) {
                seen = true;
                auto* form = qobject_cast<Form*>(widget);
                ASSERT_NE(form, nullptr);
                form->SetClock([this] { return nowMs; });
                inForm(form);
                if (form->isVisible())
                    GuiHarness::Click(Button(form, "okButton"));
            },
            className);
        ClickItem(menu, text, group);
        EXPECT_TRUE(seen) << text.toStdString();
        EXPECT_EQ(menu->CalibrationForm(), nullptr);
    }
    // Every channel's calibration stopped and its rate set-points cleared.
    bool AllChannelsStopped()
    {
        for (int sub = 1; sub <= 4; ++sub) {
            if (!Contains(persona.SetsOf(2, sub, 0xE20E), 1000))
                return false;
            for (int ddi : {11, 6, 1})
                if (!Contains(persona.SetsOf(2, sub, ddi), 0))
                    return false;
        }
        return true;
    }
    std::uint32_t LastScreenMode()
    {
        const auto sets = persona.SetsOf(0, 30, 0xF011);
        return sets.empty() ? 0xFFu : (sets.back() & 0xFFu);
    }

    SFakeCanClock fakeClock;
    SKeltoMetricUnits units;
    CCanHub hub;
    CanManager manager;
    CWsmPersona persona;
    CKeltoPlugin plugin;
    ConfigItem* set = nullptr;
    int model_ = 8;
    // The rows of the one module.
    int rows_ = 8;
    qint64 nowMs = 100000;
};

} // namespace keltocalibration

#endif
