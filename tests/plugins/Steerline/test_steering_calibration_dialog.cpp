// The "Vehicle Calibration" form as the steering plugins open it: modal,
// centred on the main window, for the controller of the purpose given, and
// closed by OK or Cancel.
#include "plugins/Steerline/SteerlineCalibrationDialog.h"

#include "GuiHarness.h"
#include "TempRoot.h"

#include "core/GUI/BaseDialog.h"
#include "core/GUI/Pictures.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace GuiHarness;

namespace {

// Runs the calibration form through its modal loop and checks what it shows and what it returns.
// The fixture puts up a 640 by 480 main window; the first test arms a callback that, once the form
// is modal, records it through Look and posts a click, which is what lets the blocking Run return.
// Its expectations are checked after that, on the recorded copy. The second test works on a form
// it never shows, for placement and a change of purpose.
class SteeringCalibrationDialogTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The title bar's screenshot button.
        ASSERT_TRUE(WritePictures(Pictures::PathOf(QString()), {"camera_1.png"}, QSize(22, 21)));
        main = std::make_unique<QWidget>();
        main->setObjectName("mainWindow");
        main->setGeometry(0, 0, 640, 480);
        ShowFrameless(main.get());
    }
    void TearDown() override
    {
        main.reset();
        GuiTest::TearDown();
    }
    TempRoot root;
    std::unique_ptr<QWidget> main;
};

// Holds copies, because the checks run after Run has returned. The defaults fail those checks, so
// a form that was not seen, or a widget of another class, cannot pass.
struct SSeen
{
    bool modal = false;
    QString title;
    QString controller;
    QRect geometry;
    int purpose = -1;
};

SSeen Look(QWidget* widget)
{
    SSeen seen;
    auto* form = qobject_cast<CSteerlineCalibrationDialog*>(widget);
    if (!form)
        return seen;
    seen.modal = form->isModal() && QApplication::activeModalWidget() == form;
    seen.title = form->GetTitleLabel() ? form->GetTitleLabel()->text() : QString();
    if (const auto* label = form->findChild<QLabel*>("controllerLabel"))
        seen.controller = label->text();
    seen.geometry = QRect(form->mapToGlobal(QPoint(0, 0)), form->size());
    seen.purpose = form->GetPurpose();
    return seen;
}

TEST_F(SteeringCalibrationDialogTest, OpensModallyForThePurposeAndClosesWithOKOrCancel)
{
    struct SCase
    {
        int purpose;
        const char* button;
        int result;
        const char* controller;
        int seenPurpose;
    };
    // Purpose 7 is neither 1 nor 4: the form falls back to the vehicle controller and reports
    // purpose 1.
    const SCase cases[] = {
        {1, "okButton", QDialog::Accepted, "Vehicle controller", 1},
        {4, "cancelButton", QDialog::Rejected, "Implement controller", 4},
        {4, "okButton", QDialog::Accepted, "Implement controller", 4},
        {7, "cancelButton", QDialog::Rejected, "Vehicle controller", 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.purpose);
        ModalWatchdog watchdog;
        SSeen seen;
        // Armed before Run, which does not return until the form is closed, so nothing after it
        // could press the button.
        WhenModal(
            [&](QWidget* widget) {
                seen = Look(widget);
                if (auto* button = widget->findChild<QPushButton*>(c.button))
                    PostClick(button);
            },
            "CSteerlineCalibrationDialog");
        const int result = CSteerlineCalibrationDialog::Run(main.get(), c.purpose);
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.title, "Vehicle Calibration");
        EXPECT_EQ(seen.controller, c.controller);
        EXPECT_EQ(seen.purpose, c.seenPurpose);
        EXPECT_EQ(seen.geometry, QRect(0, 0, 640, 480)) << "a whole-screen form over the main window";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(SteeringCalibrationDialogTest, CentresOnTheWindowItIsGiven)
{
    CSteerlineCalibrationDialog form(nullptr, 1);
    form.resize(200, 100);
    QWidget other;
    other.setGeometry(40, 60, 400, 300);
    form.CentreOn(&other);
    // Half the spare room on each axis: (400 - 200) / 2 = 100 across and (300 - 100) / 2 = 100
    // down, added to the window's own corner at 40, 60.
    EXPECT_EQ(form.pos(), QPoint(40 + 100, 60 + 100));
    // An existing form follows a new purpose, its label included.
    form.SetPurpose(4);
    EXPECT_TRUE(form.IsImplement());
    EXPECT_EQ(form.findChild<QLabel*>("controllerLabel")->text(), "Implement controller");
    EXPECT_EQ(form.GetOKButton()->text(), "OK");
    EXPECT_EQ(form.GetCancelButton()->text(), "Cancel");
}

} // namespace
