// The profile file choice and the save-name form: the listing by pattern
// and name, the model shown for the highlighted file, the states of OK, the
// ".cfg" suffix rule of a typed name and a tapped name taken as it stands.

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/VehicleFileForms.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>

using namespace GuiHarness;

namespace {

class VehicleFileFormsTest : public GuiTest
{
protected:
    // Creates the folder below the temporary root and returns it with its closing slash, because
    // Write and the tests append file names directly.
    QString Folder(const char* name)
    {
        const std::string path = root.path(std::string("/card/") + name + "/");
        std::filesystem::create_directories(path);
        return QString::fromStdString(path);
    }
    static void Write(const QString& folder, const char* name, const char* text)
    {
        TempRoot::WriteFile((folder + name).toStdString(), text);
    }
    // Collects the texts in row order, so comparing the result checks the sorting as well as the
    // choice of files.
    static QStringList Items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    TempRoot root;
};

} // namespace

TEST_F(VehicleFileFormsTest, TheFirstProfileIsHighlightedWithItsModelAndOtherPatternsAreLeftOut)
{
    // The files differ in the case of name and suffix: "*.vdb" must also match ".VDB", while
    // saved.cfg stays out although it has a model line.
    const QString folder = Folder("vdb");
    Write(folder, "b_second.vdb", "vms: Second\n");
    Write(folder, "A_first.vdb", "sag: 1\nvms: \"First Model\"\n");
    Write(folder, "c_nomodel.VDB", "sag: 1\n");
    Write(folder, "saved.cfg", "vms: Saved\n");
    CSelectVehicleModelDialog form;
    EXPECT_EQ(form.GetModelLabel()->text(), "No File Selected");
    EXPECT_EQ(form.GetTitleLabel()->text(), "Select Vehicle Model");
    // Folder and pattern are set first, as FillFileList builds the list from them. Filling also
    // highlights the first row, which loads its model.
    form.SetDirectory(folder);
    form.SetFilter("*.vdb");
    form.FillFileList();
    EXPECT_EQ(Items(form.GetFileList()), (QStringList{"A_first.vdb", "b_second.vdb", "c_nomodel.VDB"}));
    EXPECT_EQ(form.GetFileList()->currentRow(), 0);
    EXPECT_EQ(form.GetFileName(), "A_first.vdb");
    EXPECT_EQ(form.GetModelLabel()->text(), "First Model");
    EXPECT_TRUE(form.GetOkButton()->isEnabled());

    // Moving the highlight is enough to read the new file and update the name, the label and OK.
    form.GetFileList()->setCurrentRow(2);
    EXPECT_EQ(form.GetFileName(), "c_nomodel.VDB");
    // A profile without a model cannot be chosen: no empty name is stored.
    EXPECT_EQ(form.GetModelLabel()->text(), "Invalid Model Name");
    EXPECT_FALSE(form.GetOkButton()->isEnabled());

    // The card loses the file after the listing.
    std::filesystem::remove((folder + "b_second.vdb").toStdString());
    form.GetFileList()->setCurrentRow(1);
    EXPECT_EQ(form.GetModelLabel()->text(), "Cannot Open File");
    EXPECT_FALSE(form.GetOkButton()->isEnabled());

    // A click on a disabled button does nothing. A new dialog's result is already Rejected, so the
    // accepted case further down is needed to show that the button works at all.
    form.GetOkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected) << "OK is disabled for a file that does not open";
    form.GetFileList()->setCurrentRow(0);
    form.GetOkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetFileName(), "A_first.vdb");
}

TEST_F(VehicleFileFormsTest, AnEmptyOrMissingFolderSelectsNothing)
{
    // A folder that does not exist must behave like an empty one: no rows, no name and OK
    // disabled.
    for (const QString& folder : {Folder("empty"), QString::fromStdString(root.path("/card/missing/"))}) {
        SCOPED_TRACE(folder.toStdString());
        CSelectVehicleModelDialog form;
        form.SetDirectory(folder);
        form.SetFilter("*.cfg");
        form.FillFileList();
        EXPECT_EQ(form.GetFileList()->count(), 0);
        EXPECT_EQ(form.GetModelLabel()->text(), "No File Selected");
        EXPECT_FALSE(form.GetOkButton()->isEnabled());
        EXPECT_TRUE(form.GetFileName().isEmpty());
    }
}

TEST_F(VehicleFileFormsTest, ATypedNameGetsTheSuffixUnlessItHoldsIt)
{
    struct SCase
    {
        const char* typed;
        const char* name;
    };
    // The suffix is looked for anywhere in the name and with its case: "tractor.cfg.bak" holds
    // ".cfg" and stays, "tractor.CFG" does not and gets it appended. An empty entry becomes
    // ".cfg".
    const SCase cases[] = {
        {"tractor", "tractor.cfg"},
        {"tractor.cfg.bak", "tractor.cfg.bak"},
        {"tractor.CFG", "tractor.CFG.cfg"},
        {"", ".cfg"},
        {"x.cfg", "x.cfg"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CSaveVehicleConfigDialog form;
        // A proposed name is there first, so the row with the empty text shows that clearing the
        // entry does not bring the proposal back.
        form.SetFileName("17Dec26_2134_steerline.cfg");
        CLineEditX* edit = form.GetNameEdit();
        ASSERT_NE(edit, nullptr);
        // What the keyboard does on accepting a changed text.
        edit->SetString(c.typed);
        emit edit->ValueChanged();
        EXPECT_EQ(form.GetFileName(), QString(c.name));
        EXPECT_EQ(edit->GetString(), QString(c.name)) << "the entry shows the name";
    }
}

TEST_F(VehicleFileFormsTest, TheSaveFormListsSavedFilesAndTakesATappedNameAsItStands)
{
    const QString folder = Folder("cfg");
    Write(folder, "old.CFG", "x");
    Write(folder, "b.cfg", "x");
    Write(folder, "c.vdb", "x");
    CSaveVehicleConfigDialog form;
    EXPECT_EQ(form.GetTitleLabel()->text(), "Save Vehicle Configuration");
    form.SetDirectory(folder);
    form.SetFilter("*.cfg");
    // The proposal must survive the filling: unlike the profile choice, this form selects no row,
    // which would overwrite the name.
    form.SetFileName("proposed.cfg");
    form.FillFileList();
    EXPECT_EQ(Items(form.GetFileList()), (QStringList{"b.cfg", "old.CFG"}));
    EXPECT_EQ(form.GetFileList()->currentRow(), -1) << "no entry is made current";
    EXPECT_EQ(form.GetNameEdit()->GetString(), "proposed.cfg");
    ShowFrameless(&form);
    QListWidget* list = form.GetFileList();
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list. The form has to be shown before this for the rows to be laid out.
    const QRect row = list->visualItemRect(list->item(1));
    Click(list->viewport(), row.center());
    // A tapped name skips the suffix rule. Typed, "old.CFG" would become "old.CFG.cfg" and name a
    // different file.
    EXPECT_EQ(form.GetFileName(), "old.CFG");
    EXPECT_EQ(form.GetNameEdit()->GetString(), "old.CFG");
    form.GetOkButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetFileName(), "old.CFG");
}
