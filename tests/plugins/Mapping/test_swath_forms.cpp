// The access path form over the guidance path library's values, and the
// import form's listing of the card's A-B line folder with its extension
// repair.

#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"
#include "platform/Paths.h"
#include "plugins/Mapping/AccessPathSetupDialog.h"
#include "plugins/Mapping/ImportSwaths.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// Fixture for the access path form. The values under test live in the FPL library: a test seeds
// them with the library's setters, then opens the form, which takes them up.
class AccessPathFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Widths in the form are compared number for number with the library's, so the unit
        // setting is pinned before a form opens.
        preferences.m_globalSettingsUnits.Set(0);
        FPL_Init();
        FPL_SetImplementGeometry(10.0, 0.0, 0.0, 10.0);
    }
    void TearDown() override
    {
        // gtest destroys the fixture's members only after TearDown, so the form is dropped here,
        // before the base class tears down.
        form.reset();
        GuiTest::TearDown();
    }
    void Open()
    {
        // A repeated Open builds the new form before the old one is destroyed, and the old one
        // goes without Ok having been pressed.
        form = std::make_unique<AccessPathSetupDialog>();
        ShowFrameless(form.get());
    }
    QPushButton* Ok() const { return form->findChild<QPushButton*>("okButton"); }
    // isVisible is true only while the form is shown too, so the answer means something only after
    // Open.
    bool WhyShown() const { return form->findChild<QLabel*>("whyNotOK")->isVisible(); }
    // Stands in for typing: picks the setter by the field's type, so 4.0 reaches an integer field
    // as 4, then emits ValueChanged itself to announce the entry.
    void Enter(CLineEditX* field, double value)
    {
        if (field->GetWidgetType() == CLineEditX::eInt)
            field->SetInt(static_cast<int>(value));
        else
            field->SetDouble(value, 3);
        emit field->ValueChanged();
    }
    // The library holds these values.
    static void ExpectLibrary(double width, int period, int group, int place, unsigned guideTo)
    {
        double w = 0.0;
        int p = 0, g = 0, l = 0;
        FPL_GetAccessPaths(&w, &p, &g, &l);
        EXPECT_DOUBLE_EQ(w, width);
        EXPECT_EQ(p, period);
        EXPECT_EQ(g, group);
        EXPECT_EQ(l, place);
        EXPECT_EQ(FPL_GetAccessPathGuideTo(), guideTo);
    }

    // Declared first, so it outlives the preferences and the form when members are destroyed in
    // reverse order.
    LoggedTempRoot root;
    CPreferences preferences;
    std::unique_ptr<AccessPathSetupDialog> form;
};

TEST_F(AccessPathFormTest, OpensOnTheLibraryValuesAndOkWritesTheEntryBack)
{
    // The arguments run width, period, first group, line place. All four differ, so a mixed-up
    // pair of fields would show.
    FPL_SetAccessPaths(3.5, 6, 2, 1);
    FPL_SetAccessPathGuideTo(1);
    Open();
    EXPECT_EQ(form->GetTitleLabel()->text(), "Access Path Setup");
    EXPECT_EQ(form->PeriodField()->GetInt(), 6);
    EXPECT_DOUBLE_EQ(form->WidthField()->GetDouble(), 3.5);
    EXPECT_EQ(form->FirstGroupField()->GetInt(), 2);
    EXPECT_EQ(form->LinePlaceField()->GetInt(), 1);
    EXPECT_EQ(form->GuideToBox()->currentText(), "Access Paths");
    EXPECT_EQ(form->findChild<QLabel*>("absInTheFirstGroupLabel")->text(),
              "AB's place in the first group\n(left to right)");
    EXPECT_EQ(Ok()->geometry(), QRect(500, 420, 128, 48));
    EXPECT_TRUE(Ok()->isEnabled());
    EXPECT_FALSE(WhyShown());

    Enter(form->WidthField(), 4.25);
    Enter(form->FirstGroupField(), 3);
    Ok()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Width and group carry the new entries; period 6, place 1 and guide-to 1 were not touched and
    // must come back unchanged.
    ExpectLibrary(4.25, 6, 3, 1, 1u);
}

TEST_F(AccessPathFormTest, EntriesKeepTheValuesConsistent)
{
    struct SCase {
        const char* what;
        int period;
        double width;
        int group;
        int place;
        // after the entry:
        int groupShown;
        int placeShown;
        double widthShown;
        bool ok;
        bool othersEnabled;
        bool guideToEnabled;
    };
    // Width 0 is refused only beside a nonzero period; with period 0 the zeroed values are
    // acceptable. In the last row group 0 is entered while the period is still 8, and period 4
    // follows, so the expected group 4 must match the later period.
    const SCase cases[] = {
        {"period 0 zeroes every value", 0, 3.0, 2, 2, 0, 0, 0.0, true, false, false},
        {"width 0 refuses Ok", 4, 0.0, 2, 1, 2, 1, 0.0, false, true, false},
        {"group 0 becomes the period, place 0 becomes 1", 4, 2.0, 0, 0, 4, 1, 2.0, true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeded anew for each row, so no row depends on what the one before entered.
        FPL_SetAccessPaths(5.0, 8, 3, 2);
        FPL_SetAccessPathGuideTo(1);
        Open();
        // The width before the period, so that a period 0 is entered last.
        Enter(form->WidthField(), c.width);
        Enter(form->FirstGroupField(), c.group);
        Enter(form->LinePlaceField(), c.place);
        Enter(form->PeriodField(), c.period);
        EXPECT_EQ(form->FirstGroupField()->GetInt(), c.groupShown);
        EXPECT_EQ(form->LinePlaceField()->GetInt(), c.placeShown);
        EXPECT_DOUBLE_EQ(form->WidthField()->GetDouble(), c.widthShown);
        EXPECT_EQ(Ok()->isEnabled(), c.ok);
        EXPECT_EQ(WhyShown(), !c.ok);
        EXPECT_EQ(form->FirstGroupField()->isEnabled(), c.othersEnabled);
        EXPECT_EQ(form->LinePlaceField()->isEnabled(), c.othersEnabled);
        EXPECT_EQ(form->WidthField()->isEnabled(), c.othersEnabled);
        EXPECT_EQ(form->GuideToBox()->isEnabled(), c.guideToEnabled);
        if (c.period == 0) {
            EXPECT_EQ(form->GuideToBox()->currentIndex(), 0);
        }
        if (!c.ok) {
            // A width makes the entry whole again.
            Enter(form->WidthField(), 1.5);
            EXPECT_TRUE(Ok()->isEnabled());
            EXPECT_FALSE(WhyShown());
        }
    }
}

// Period 0 zeroes the other fields on the form, so unchanged library values prove that entries are
// not written before Ok.
TEST_F(AccessPathFormTest, CancelLeavesTheLibraryAsItWas)
{
    FPL_SetAccessPaths(5.0, 8, 3, 2);
    FPL_SetAccessPathGuideTo(1);
    Open();
    Enter(form->PeriodField(), 0);
    form->findChild<QPushButton*>("cancelButton")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    ExpectLibrary(5.0, 8, 3, 2, 1u);
}

// Fixture for the import form, working on real files. Tests arrange the folder before Open, since
// the form repairs and lists what it finds there.
class ImportFormTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        folder = ImportSwaths::Folder();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // A failed assertion here leaves only this helper, not the calling test. The name is appended
    // directly, so the folder string must end with a separator.
    void Put(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so compare against nonempty
    // contents.
    QByteArray Bytes(const QString& name) const
    {
        QFile file(folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Listed() const
    {
        QStringList names;
        for (int i = 0; i < form->SwathsList()->count(); ++i)
            names << form->SwathsList()->item(i)->text();
        return names;
    }
    QStringList Files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    void TearDown() override
    {
        form.reset();
        GuiTest::TearDown();
    }
    void Open()
    {
        form = std::make_unique<ImportSwaths>();
        ShowFrameless(form.get());
    }

    LoggedTempRoot root;
    QString folder;
    std::unique_ptr<ImportSwaths> form;
};

TEST_F(ImportFormTest, UpperCaseExtensionsAreRepairedAndEveryNonEmptyShapefileListedOnceInOrder)
{
    Put("x.SHP", "shp-x");
    Put("x.DBF", "dbf-x");
    Put("x.SHX", "shx-x");
    Put("empty.shp", "");
    Put("beta.shp", "b");
    Put("Zeta.shp", "z");
    Put("notes.txt", "t");
    Open();
    EXPECT_EQ(form->GetTitleLabel()->text(), "Import Swaths");
    // The order is case-sensitive: 'Z' sorts before 'b'. The zero-byte empty.shp and the text file
    // are left out.
    EXPECT_EQ(Listed(), (QStringList{"Zeta", "beta", "x"}));
    EXPECT_EQ(Bytes("x.shp"), "shp-x");
    EXPECT_EQ(Bytes("x.dbf"), "dbf-x");
    EXPECT_EQ(Bytes("x.shx"), "shx-x");
    // The full listing shows that the upper-case names are gone and that the unlisted empty.shp
    // stays on disk.
    EXPECT_EQ(Files(), (QStringList{"Zeta.shp", "beta.shp", "empty.shp", "notes.txt", "x.dbf", "x.shp", "x.shx"}));
    EXPECT_EQ(form->findChild<QPushButton*>("buttonOK")->geometry(), QRect(500, 420, 128, 48));
    EXPECT_EQ(form->findChild<QPushButton*>("buttonCancel")->geometry(), QRect(10, 420, 128, 48));
}

TEST_F(ImportFormTest, ARepairNeverReplacesAFileOfTheLowerCaseName)
{
    // A case-sensitive folder holding both spellings keeps both as they are.
    Put("y.SHP", "upper");
    Put("y.shp", "lower");
    Put("y.DBF", "upper table");
    Open();
    EXPECT_EQ(Bytes("y.shp"), "lower");
    EXPECT_EQ(Bytes("y.SHP"), "upper");
    // Each file is judged separately: y.DBF has no lower-case rival, so it is renamed although
    // y.SHP is not.
    EXPECT_EQ(Bytes("y.dbf"), "upper table");
    EXPECT_FALSE(QFile::exists(folder + "y.DBF"));
    // Both spellings share the base name y, yet it is listed once.
    EXPECT_EQ(Listed(), QStringList{"y"});
    // No temporary name is left behind.
    for (const QString& name : Files())
        EXPECT_FALSE(name.endsWith('_')) << name.toStdString();
}

TEST_F(ImportFormTest, OkWaitsForAHighlightedEntryAndReturnsItsName)
{
    Put("a.shp", "a");
    Put("b.shp", "b");
    Open();
    QPushButton* ok = form->findChild<QPushButton*>("buttonOK");
    EXPECT_FALSE(ok->isEnabled());
    // Qt ignores click() on a disabled button, so the form must stay open.
    ok->click();
    EXPECT_TRUE(form->isVisible());
    QListWidget* list = form->SwathsList();
    // Item rectangles are in viewport coordinates, so the click goes to the viewport rather than
    // the list. Row 1 is b.
    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->GetSelectedName(), "b");
}

TEST_F(ImportFormTest, AMissingFolderListsNothing)
{
    // SetUp created the folder, so it has to go before the form looks for it.
    QDir(folder).removeRecursively();
    Open();
    EXPECT_EQ(form->SwathsList()->count(), 0);
    EXPECT_FALSE(form->findChild<QPushButton*>("buttonOK")->isEnabled());
    form->findChild<QPushButton*>("buttonCancel")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

} // namespace
