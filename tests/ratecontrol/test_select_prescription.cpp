// The prescription selection form: the rate columns of the sample
// prescriptions in their order (checked against dbfdump / ogrinfo -so and
// Python's sorted()), single- and multi-channel selection, what OK stores
// and announces, and "no column" held as the empty text in any language.

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/PrescriptionImporter.h"
#include "core/Field/Files/PrescriptionStore.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "ratecontrol/CSelectPrescription.h"
#include "ratecontrol/NalveForms.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace GuiHarness;

namespace {

QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Runs each form against a data card in a temporary root that holds one sample prescription under
// two names, one of them with upper-case extensions.
class SelectPrescription : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        FieldFiles::SetCardReadyQuery([] { return true; });
        const std::string shared = SharedDataDir();
        // A skip in SetUp leaves out the test body but still runs TearDown, so the card query set
        // above is cleared in that case too.
        if (shared.empty())
            GTEST_SKIP() << "no shared sample data";
        // The sample prescription on the data card, under two names.
        const QString folder = QString::fromStdString(root.path("/mnt/cardext/Tillnav/Prescriptions"));
        // QFile::copy does not create folders, so the path has to exist before the first copy.
        QDir().mkpath(folder);
        // A shapefile is a set of files with one base name: the shapes, their index and the table
        // whose columns the form offers.
        for (const char* ext : {"shp", "shx", "dbf"}) {
            const QString from = QString::fromStdString(shared) + "/shapefile/isoxmlpy-small-Rx." + ext;
            QFile::copy(from, folder + "/Rx." + ext);
            QFile::copy(from, folder + "/RX2." + QString(ext).toUpper());
        }
    }
    void TearDown() override
    {
        // The context is static and would stay in force for the next test's form, which would then
        // offer channels where a single one is expected.
        CSelectPrescriptionDialog::SetContext({});
        FieldFiles::SetCardReadyQuery(nullptr);
        GuiTest::TearDown();
    }

    TempRoot root;
    CPreferences preferences;
};

} // namespace

TEST(PrescriptionColumns, SortedInQStringOrderAsTheSampleTablesName)
{
    FieldFiles::SetCardReadyQuery([] { return true; });
    // Upper case first, by code point (Python's sorted()).
    QStringList mixed{"zone", "Rate", "appName", "ZONE", "rate"};
    // Sorts in place and by code point, so "ZONE" comes before "appName": 'Z' is 90 and 'a' is 97.
    // A sort that ignores case would put "appName" first.
    CSelectPrescriptionDialog::SortColumns(mixed);
    EXPECT_EQ(mixed, (QStringList{"Rate", "ZONE", "appName", "rate", "zone"}));

    const std::string shared = SharedDataDir();
    if (shared.empty())
        GTEST_SKIP() << "no shared sample data";
    struct Case {
        const char* file;
        QStringList columns;
    } cases[] = {
        // dbfdump --info / ogrinfo -so: appName, rate, rateInt, unit, zone.
        {"isoxmlpy-small-Rx.shp", {"appName", "rate", "rateInt", "unit", "zone"}},
        // LGA_CODE13, LGA_NAME13, STE_CODE11, STE_NAME11, AREA_SQKM.
        {"cmjs-LGA_2013_AUST.shp", {"AREA_SQKM", "LGA_CODE13", "LGA_NAME13", "STE_CODE11", "STE_NAME11"}},
        // NAME, MARPLOT_ID.
        {"cmjs-ipra_dresden_polygon.shp", {"MARPLOT_ID", "NAME"}},
        {"no-such-file.shp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QString::fromStdString(shared) + "/shapefile/" + c.file;
        // The last case has no file behind it: the answer is an empty list, not a failure.
        EXPECT_EQ(CSelectPrescriptionDialog::RateColumnsOf(path), c.columns);
    }
    FieldFiles::SetCardReadyQuery(nullptr);
}

// The form's help text reads at arm's length and whole in its box: the
// largest font that fits, no smaller than 14 px; the lead time, scale
// factor and off-prescription captions start on the line of their fields.
TEST_F(SelectPrescription, TheHelpTextFitsInALegibleFontAndTheRightColumnStartsOnOneLine)
{
    CSelectPrescriptionDialog form;
    const auto* blurb = form.findChild<QLabel*>("labelBlurb");
    ASSERT_NE(blurb, nullptr);
    const QFont font = blurb->font();
    // pixelSize() is -1 for a font set in points, so this also requires that the form sets its
    // font in pixels.
    EXPECT_GE(font.pixelSize(), 14) << "the help text is too small to read";
    const QRect room(0, 0, blurb->width(), blurb->height());
    // The text is wrapped to the width of the box, and the rectangle returned may be taller than
    // the one passed in. That makes its height the measure of whether the text fits.
    const QRect needed =
        blurb->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, blurb->text());
    EXPECT_LE(needed.height(), room.height()) << "the help text runs out of its box";
    QFont larger = font;
    larger.setPixelSize(font.pixelSize() + 1);
    // At 14 or 15 px, one pixel more must overflow the box, or the form chose too small a font.
    // From 16 px up no larger font is asked for.
    if (font.pixelSize() < 16) {
        EXPECT_GT(QFontMetrics(larger)
                      .boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, blurb->text())
                      .height(),
                  room.height())
            << "a larger font would fit";
    }
    const int column = form.findChild<QWidget*>("listBoxOffPrescription")->x();
    for (const char* name : {"textLabelLeadTime", "lineEditLeadTime", "textLabelPrescriptionScaleFactor",
                             "lineEditPrescriptionScaleFactor", "textLabelOffPrescription"}) {
        SCOPED_TRACE(name);
        const QWidget* widget = form.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->x(), column);
    }
}

// Goes through the chooser that the form library registers with the prescription store, once with
// OK and once with "No Prescription", and compares the returned choice with the stored
// preferences.
TEST_F(SelectPrescription, OneChannelStoresTheChoiceOnOkAndAnnouncesIt)
{
    ModalWatchdog watchdog(30000);
    NalveForms::Install();
    ASSERT_TRUE(static_cast<bool>(CPrescriptionStore::GetChooser()));
    // Listens before the form opens, so the message sent on OK is not missed.
    BusProbe probe({kSettingChangeMessage});
    SPrescriptionChoice choice;
    QStringList offered{"Rx.shp", "notes.txt", "RX2.SHP"};
    // Set up before the chooser is called, since that call does not return until the form is
    // closed.
    WhenModal(
        [&](QWidget* modal) {
            auto* form = static_cast<CSelectPrescriptionDialog*>(modal);
            EXPECT_FALSE(form->IsMultiChannel());
            EXPECT_TRUE(form->GetChannelCombo()->isHidden());
            EXPECT_FALSE(form->GetOkButton()->isEnabled());
            // The list keeps the order in which the files were offered, and "notes.txt" is shown
            // although it cannot be accepted. The row numbers below rely on this.
            EXPECT_EQ(Rows(form->GetPrescriptionList()), offered);
            form->GetPrescriptionList()->setCurrentRow(1);
            EXPECT_FALSE(form->GetOkButton()->isEnabled()); // not a prescription
            form->GetPrescriptionList()->setCurrentRow(2);
            EXPECT_TRUE(form->GetOkButton()->isEnabled()); // ".SHP" is a shapefile
            form->GetPrescriptionList()->setCurrentRow(0);
            EXPECT_EQ(Rows(form->GetRateColumnList()), (QStringList{"appName", "rate", "rateInt", "unit", "zone"}));
            // With a single channel the list has no "None" row, so row 1 is the second column,
            // "rate". With several channels the same column stands one row lower.
            form->GetRateColumnList()->setCurrentRow(1);
            form->GetOffPrescriptionList()->setCurrentRow(2);
            form->GetScaleField()->SetDouble(2.5, 2);
            form->GetLeadTimeField()->SetDouble(3.5, 2);
            PostClick(form->GetOkButton());
        },
        "CSelectPrescriptionDialog");
    ASSERT_TRUE(CPrescriptionStore::GetChooser()(offered, choice));
    EXPECT_EQ(choice.m_FileName, "Rx.shp");
    EXPECT_EQ(choice.m_Columns, QStringList{"rate"});
    EXPECT_DOUBLE_EQ(g_pPreferences->m_prescriptionScaleFactor0.Get(), 2.5);
    EXPECT_EQ(g_pPreferences->m_whenOffPrescription0.Get(), 2);
    EXPECT_DOUBLE_EQ(g_pPreferences->m_vrControllerLeadTime.Get(), 3.5);
    // The lead time and the multiplier are returned in the choice as well as stored, so the two
    // must agree.
    EXPECT_DOUBLE_EQ(choice.m_LeadTime, 3.5);
    EXPECT_DOUBLE_EQ(choice.m_Multipliers[0], 2.5);
    EXPECT_TRUE(probe.WaitFor(kSettingChangeMessage, CSelectPrescriptionDialog::kPrescriptionSettingsChanged));

    // "No Prescription" stores nothing.
    WhenModal(
        [&](QWidget* modal) {
            auto* form = static_cast<CSelectPrescriptionDialog*>(modal);
            form->GetPrescriptionList()->setCurrentRow(0);
            form->GetLeadTimeField()->SetDouble(7.0, 2);
            PostClick(form->findChild<QPushButton*>("pushButtonCancel"));
        },
        "CSelectPrescriptionDialog");
    EXPECT_FALSE(CPrescriptionStore::GetChooser()(offered, choice));
    // Still the 3.5 stored by the first form, not the 7.0 entered in the one that was cancelled.
    EXPECT_DOUBLE_EQ(g_pPreferences->m_vrControllerLeadTime.Get(), 3.5);
    NalveForms::Uninstall();
}

TEST_F(SelectPrescription, ChannelsWithMaterialsEachTakeAColumnAndNoneIsEmptyInAnyLanguage)
{
    // Makes translated texts differ from their source, so code that compared a row with the plain
    // word "None" would fail here.
    TaggingTranslator translator;
    g_pPreferences->m_globalSettingsUnits.Set(1);
    g_pPreferences->m_whenOffPrescription2.Set(0);
    // Channels 0 (liquid) and 2 (granular) have materials.
    CSelectPrescriptionDialog::SetContext({[](int types[4]) {
                                               // Indexed by channel: 1 is the liquid material, 0
                                               // the granular one, and 6 stands for a channel
                                               // without any. The array belongs to the caller, and
                                               // exactly its four entries are filled.
                                               const int t[4] = {1, 6, 0, 6};
                                               std::copy(t, t + 4, types);
                                               return true;
                                           },
                                           nullptr});
    CSelectPrescriptionDialog form;
    form.SetPrescriptions({"Rx.shp"});
    ASSERT_TRUE(form.IsMultiChannel());
    EXPECT_EQ(form.EntryCount(), 2);
    ASSERT_EQ(form.GetChannelCombo()->count(), 2);
    // The second entry is channel index 2, shown counting from one as "3". An entry's place in the
    // combo is therefore not its channel index, as channels without a material are left out.
    EXPECT_EQ(form.GetChannelCombo()->itemText(1), Tagged("Channel %1").replace("%1", "3"));
    // A liquid channel in US units starts at the gallons-per-acre factor.
    EXPECT_NEAR(form.GetScaleField()->GetDouble(), 9.3539373805, 1e-9);

    form.GetPrescriptionList()->setCurrentRow(0);
    const QStringList rows = Rows(form.GetRateColumnList());
    // Five columns and the "None" row ahead of them, so each column's row is one higher than its
    // place in the table.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], Tagged("None"));
    EXPECT_FALSE(form.GetOkButton()->isEnabled());

    // Changing the channel loads that channel's own values: the scale goes from the liquid factor
    // to 1.0, and the off-prescription row comes from the preference set to 0 above.
    form.GetChannelCombo()->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(form.GetScaleField()->GetDouble(), 1.0);
    EXPECT_EQ(form.GetOffPrescriptionList()->currentRow(), 0);
    form.GetRateColumnList()->setCurrentRow(5); // "zone"
    EXPECT_TRUE(form.GetOkButton()->isEnabled());
    form.GetRateColumnList()->setCurrentRow(0); // "None" again
    EXPECT_FALSE(form.GetOkButton()->isEnabled());
    form.GetRateColumnList()->setCurrentRow(3); // "rateInt"
    form.GetOffPrescriptionList()->setCurrentRow(1);
    // One channel with a column is enough for OK; the first channel has been left without one
    // throughout.
    EXPECT_TRUE(form.GetOkButton()->isEnabled());
    Click(form.GetOkButton());

    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Four entries by channel index, whatever the combo shows: "rateInt" stands at 2 for the
    // second entry. A channel without a column holds the empty text, not the translated "None".
    EXPECT_EQ(form.m_rateColumns, (QStringList{"", "", "rateInt", ""}));
    EXPECT_TRUE(IsNoRateColumn(form.m_rateColumns[0]));
    EXPECT_FALSE(IsNoRateColumn(form.m_rateColumns[2]));
    EXPECT_NEAR(g_pPreferences->m_prescriptionScaleFactor0.Get(), 9.3539373805, 1e-6); // stored as text
    EXPECT_DOUBLE_EQ(g_pPreferences->m_prescriptionScaleFactor2.Get(), 1.0);
    EXPECT_EQ(g_pPreferences->m_whenOffPrescription2.Get(), 1);
    g_pPreferences->m_globalSettingsUnits.Set(0);
}
