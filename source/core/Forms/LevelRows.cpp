/*
 * Creates the widgets of the four level rows and sets their texts. Build must run before
 * SetCaptions, which writes through the pointers Build stores.
 */
#include "core/Forms/LevelRows.h"

#include "core/GUI/FormWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Indexed by level, as is the table below, so both must keep the same order.
const char* const kListNames[] = {"ClientNameSelect", "FarmNameSelect", "FieldNameSelect", "EventNameSelect"};
const char* const kLabelNames[] = {"textLabelClientName", "textLabelFarmName", "textLabelFieldName",
                                   "textLabelEventName"};

} // namespace

void SLevelRows::Build(QWidget* parent, const char* const buttonNames[kCount])
{
    // Rows are 48 high at a step of 56, leaving gaps of 8; the last starts at 36 + 3 * 56 = 204
    // and ends at 252.
    for (int level = 0; level < kCount; ++level) {
        // Below the 32-pixel title bar, above the buttons at y 260.
        const int y = 36 + level * 56;
        labels[level] = FormWidgets::Label(parent, QString(), kLabelNames[level], QRect(10, y, 110, 48));
        lists[level] = FormWidgets::Placed<QComboBox>(parent, kListNames[level], QRect(130, y, 330, 48));
        lists[level]->setEditable(false);
        buttons[level] = FormWidgets::Button(parent, QString(), buttonNames[level], QRect(480, y, 128, 48));
    }
}

void SLevelRows::SetCaptions(const QStringList& labelTexts, const QString& buttonText)
{
    // A shorter list leaves the remaining rows, buttons included, as they were; surplus texts are
    // ignored.
    for (int level = 0; level < kCount && level < labelTexts.size(); ++level) {
        labels[level]->setText(labelTexts[level]);
        buttons[level]->setText(buttonText);
    }
}
