// The product-control calibration forms as the driver reads them at
// 640 x 480: the caution notice (its picture shown whole, the warning in the
// body size and bold, inside its frame), the readings and entry fields that
// stand beside their captions without running into them, and the
// diagnostics' channel columns each showing its whole caption.
#include "plugins/PDControl/CalibrationFormParts.h"
#include "plugins/PDControl/FillDiskDialog.h"
#include "plugins/PDControl/GroundSpeedCalibrationDialog.h"
#include "plugins/PDControl/KeltoDiagnosticsDialog.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/KeltoValveCalibrationDialog.h"
#include "plugins/PDControl/LiquidFlowCalibrationDialog.h"
#include "plugins/PDControl/SeedChannelTestDialog.h"
#include "plugins/PDControl/SpreaderConstantCalibrationDialog.h"

#include "core/GUI/NumberEdit.h"
#include "core/Preferences/PreferenceAccess.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/UnitsConverter.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace GuiHarness;

namespace {

class CalibrationFormLayoutTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(InstallPictures());
        preferences.m_globalSettingsUnits.Set(1);
        PreferenceAccess::SetUnitsConverter(&units);
    }
    void TearDown() override
    {
        PreferenceAccess::SetUnitsConverter(nullptr);
        GuiTest::TearDown();
    }

    LoggedTempRoot root;
    CPreferences preferences;
    CUnitsConverter units{1};
};

// The height a rich text takes laid out at the label's width in its font.
int RichTextHeight(const QLabel* label)
{
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    document.setTextWidth(label->contentsRect().width());
    return static_cast<int>(document.size().height() + 0.5);
}

// Where a one-line label draws its text: from its left or up to its right.
QRect TextPlace(const QLabel* label)
{
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    const QRect room = label->contentsRect().translated(label->pos());
    const int left = (label->alignment() & Qt::AlignRight) ? room.right() + 1 - width : room.left();
    return QRect(left, room.top(), width, room.height());
}

struct SCautionForm
{
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    bool picture;
};

struct SEntryForm
{
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    const char* caption; // one caption that stands beside an entry field
};

} // namespace

TEST_F(CalibrationFormLayoutTest, TheCautionShowsItsWholePictureAndAWarningInTheBodySize)
{
    const SCautionForm forms[] = {
        {"CLiquidFlowCalibrationDialog", [] { return std::make_unique<CLiquidFlowCalibrationDialog>(); }, true},
        {"CSpreaderConstantCalibrationDialog",
         [] { return std::make_unique<CSpreaderConstantCalibrationDialog>(); }, true},
        {"CFillDiskDialog", [] { return std::make_unique<CFillDiskDialog>(); }, true},
        {"CKeltoValveCalibrationDialog", [] { return std::make_unique<CKeltoValveCalibrationDialog>(); }, false},
    };
    for (const SCautionForm& f : forms) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> form = f.make();
        ShowFrameless(form.get());
        auto* group = form->findChild<QGroupBox*>("cautionGroup");
        auto* text = form->findChild<QLabel*>("cautionDetailsLabel");
        ASSERT_NE(group, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains("MOVING PARTS DURING THIS OPERATION."));
        EXPECT_GE(text->font().pixelSize(), 16);
        EXPECT_TRUE(text->font().bold());
        EXPECT_GE(text->fontMetrics().capHeight(), 11) << "the capitals a driver reads";
        EXPECT_LE(RichTextHeight(text), text->contentsRect().height());
        EXPECT_TRUE(group->rect().contains(text->geometry()));
        EXPECT_TRUE(QRect(0, 0, 640, 480).contains(group->geometry()));
        // No other widget of the form lies over the notice.
        for (QWidget* other : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == group || !other->isVisible())
                continue;
            EXPECT_FALSE(other->geometry().intersects(group->geometry())) << other->objectName().toStdString();
        }
        auto* picture = group->findChild<QLabel*>("cautionPixmap");
        if (!f.picture) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(group->rect().contains(picture->geometry()));
        EXPECT_FALSE(picture->geometry().intersects(text->geometry()));
        // Shown whole, at the picture's own size: its word under the sign
        // as large as the warning.
        EXPECT_EQ(picture->size(), QSize(100, 100));
        // Every solid pixel of the picture on the screen, the word's among
        // them.
        int solid = 0;
        int solidInTheWord = 0;
        for (int y = 2; y < 100; y += 3)
            for (int x = 2; x < 100; x += 3) {
                const QColor drawn = PicturePixel("caution_label.png", QPoint(x, y));
                ASSERT_TRUE(drawn.isValid());
                if (drawn.alpha() < 255)
                    continue;
                ++solid;
                solidInTheWord += y >= 80 ? 1 : 0;
                EXPECT_EQ(PixelAt(picture, QPoint(x, y)), drawn) << x << ", " << y;
            }
        EXPECT_GT(solid, 300);
        EXPECT_GT(solidInTheWord, 10);
    }
}

// The ground speed constant, as long as the master reports it and with its
// imperial unit, stands clear of its caption: no two readings' texts come
// closer than two spaces.
TEST_F(CalibrationFormLayoutTest, TheGroundSpeedConstantStandsClearOfItsCaption)
{
    CGroundSpeedCalibrationDialog form;
    ShowFrameless(&form);
    CPulseValuesEvent pulses(CGroundSpeedCalibrationDialog::kMaxConstant - 1, 30479);
    form.HandleEvent(&pulses);
    ProcessEvents(10);
    auto* value = form.findChild<QLabel*>("oldGroundSpeedConstantValue");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->text().endsWith("pul/400ft")) << value->text().toStdString();
    const int kGap = 2 * value->fontMetrics().horizontalAdvance(' ');
    QList<QLabel*> texts;
    for (QLabel* label : form.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->isVisible() && !label->text().isEmpty() && !label->wordWrap() && label->pixmap().isNull() &&
            label != form.GetTitleLabel())
            texts << label;
    ASSERT_GE(texts.size(), 6);
    for (int a = 0; a < texts.size(); ++a)
        for (int b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(TextPlace(texts[a]).adjusted(-kGap, 0, kGap, 0).intersects(TextPlace(texts[b])))
                << texts[a]->objectName().toStdString() << " \"" << texts[a]->text().toStdString() << "\" / "
                << texts[b]->objectName().toStdString() << " \"" << texts[b]->text().toStdString() << "\"";
}

// Every entry field of a calibration form stands clear of its caption: the
// caption's text, as the label lays out its lines, ends at least two spaces
// before the field on its row.
TEST_F(CalibrationFormLayoutTest, EveryEntryFieldStandsClearOfItsCaption)
{
    const SEntryForm forms[] = {
        {"CSeedChannelTestDialog", [] { return std::make_unique<CSeedChannelTestDialog>(); }, "targetRateLabel"},
        {"CLiquidFlowCalibrationDialog", [] { return std::make_unique<CLiquidFlowCalibrationDialog>(); },
         "targetFlowRateLabel"},
        {"CSpreaderConstantCalibrationDialog",
         [] { return std::make_unique<CSpreaderConstantCalibrationDialog>(); }, "targetRPMLabel"},
    };
    for (const SEntryForm& f : forms) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> form = f.make();
        ShowFrameless(form.get());
        bool named = false;
        for (const CNumberEdit* field : form->findChildren<CNumberEdit*>()) {
            if (!field->isVisibleTo(form.get()))
                continue;
            const QRect place(field->mapTo(form.get(), QPoint(0, 0)), field->size());
            // The caption is the nearest text to the field's left on its row.
            const QLabel* caption = nullptr;
            QRect drawn;
            for (const QLabel* label : form->findChildren<QLabel*>()) {
                if (qobject_cast<const CNumberEdit*>(label) || !label->isVisibleTo(form.get()) ||
                    label->text().isEmpty() || !label->pixmap().isNull())
                    continue;
                const QRect room = label->contentsRect().translated(label->mapTo(form.get(), QPoint(0, 0)));
                if (room.left() >= place.left() || room.bottom() < place.top() || room.top() > place.bottom())
                    continue;
                const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
                const QRect text = label->fontMetrics().boundingRect(room, flags, label->text());
                if (!caption || text.right() > drawn.right()) {
                    caption = label;
                    drawn = text;
                }
            }
            if (!caption)
                continue;
            named = named || caption->objectName() == f.caption;
            const int kGap = 2 * caption->fontMetrics().horizontalAdvance(' ');
            EXPECT_GE(place.left() - (drawn.right() + 1), kGap)
                << caption->objectName().toStdString() << " \"" << caption->text().toStdString() << "\" / "
                << field->objectName().toStdString();
        }
        EXPECT_TRUE(named) << f.caption << " beside its field";
    }
}

// Every channel column of the diagnostics shows its whole caption and all of
// them are in view without scrolling.
TEST_F(CalibrationFormLayoutTest, EveryDiagnosticsColumnShowsItsWholeCaption)
{
    KeltoDiagnosticsDialog form;
    ShowFrameless(&form);
    auto* channels = form.findChild<QTreeWidget*>("listChannels");
    ASSERT_NE(channels, nullptr);
    QHeaderView* header = channels->header();
    const QTreeWidgetItem* captions = channels->headerItem();
    ASSERT_EQ(captions->columnCount(), 8);
    int total = 0;
    for (int c = 0; c < captions->columnCount(); ++c) {
        SCOPED_TRACE(captions->text(c).toStdString());
        EXPECT_LE(header->fontMetrics().horizontalAdvance(captions->text(c)) + 8, header->sectionSize(c));
        total += header->sectionSize(c);
    }
    EXPECT_EQ(captions->text(6), "Pulse Count");
    EXPECT_LE(total, channels->viewport()->width());
}
