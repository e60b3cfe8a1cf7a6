#ifndef TESTS_PLUGINS_STEERLINE_CALIBRATIONFORMDRIVING_H
#define TESTS_PLUGINS_STEERLINE_CALIBRATIONFORMDRIVING_H

// Driving the value fields of a calibration form as the operator does:
// touch the field, type on the keypad that opens, press its OK.

#include "GuiHarness.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberKeyboard.h"

#include <QApplication>
#include <QPushButton>
#include <QString>

#include <functional>

namespace SteeringTest {

// Types `text` (digits and a point) into the field's keypad and presses OK;
// `inspect` sees the keypad first. True when the field announced a change.
inline bool TypeInto(CLineEditX* field, const QString& text,
                     const std::function<void(NumberKeyboard*)>& inspect = nullptr)
{
    int changed = 0;
    const auto connection = QObject::connect(field, &CLineEditX::ValueChanged, [&changed] { ++changed; });
    GuiHarness::WhenModal(
        [&](QWidget* modal) {
            auto* keypad = static_cast<NumberKeyboard*>(modal);
            if (inspect)
                inspect(keypad);
            for (const QChar c : text)
                GuiHarness::Click(c == QLatin1Char('.') ? keypad->GetPointKey() : keypad->GetDigitKey(c.digitValue()));
            GuiHarness::PostClick(keypad->GetOkKey());
        },
        "NumberKeyboard");
    GuiHarness::PostClick(field);
    const bool seen = GuiHarness::ProcessUntil([&changed] { return changed > 0; });
    QObject::disconnect(connection);
    return seen;
}

// Opens the field's keypad, hands it to `inspect` and cancels it.
inline void InspectKeypad(CLineEditX* field, const std::function<void(NumberKeyboard*)>& inspect)
{
    bool seen = false;
    GuiHarness::WhenModal(
        [&](QWidget* modal) {
            inspect(static_cast<NumberKeyboard*>(modal));
            seen = true;
            GuiHarness::PostClick(GuiHarness::FindButton(modal, "Cancel"));
        },
        "NumberKeyboard");
    GuiHarness::PostClick(field);
    GuiHarness::ProcessUntil([&seen] { return seen; });
    GuiHarness::ProcessUntil([] { return QApplication::activeModalWidget() == nullptr; });
}

} // namespace SteeringTest

#endif
