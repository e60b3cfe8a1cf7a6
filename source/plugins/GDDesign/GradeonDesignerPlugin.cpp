/*
 * Turns incoming GPS fixes into benchmarks, survey points and on-screen readings, and opens the
 * AutoFit form on the resulting survey. OnGuidanceData shifts a short window of fixes, then the
 * two checkable buttons decide whether the fix is averaged, recorded or just compared with known
 * benchmarks. The site pointer is set when a field opens and cleared when it closes; since boxes
 * and dialogs can let events through, it is tested again after them. Readings are rewritten only
 * when their key changes.
 */
#include "plugins/GDDesign/GradeonDesignerPlugin.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Bus/NavDataMessage.h"
#include "core/Field/Field.h"
#include "core/GUI/GUISubscriber.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/Pictures.h"
#include "core/GUI/QuantityWriters.h"
#include "core/GUI/RunScreen.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/Coverage/CoverageTheme.h"
#include "core/Operations/LevellingDesign.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDDesign/AutoFitDesignDialog.h"
#include "plugins/GDDesign/AutoFitSetupDialog.h"
#include "plugins/GDDesign/SurveyProgressBox.h"
#include "plugins/System/SystemPlugin.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"
#include "utilities/TextBuilder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Stands for a missing coordinate and doubles as the key of the "n/a" texts. It is compared
// exactly, so it must be assigned as it is and never result from arithmetic.
constexpr double kUnset = 1e308;
constexpr double kRadiusBenched = 1.0;
constexpr double kRadiusUnbenched = 100.0;
constexpr float kNoVdop = 100.0f;
constexpr int kHeightThemeKind = 1;
// The GPS quality code of an RTK fixed fix.
constexpr int kRTKFixed = 2;

// Free functions have no tr of their own; the fixed context keeps their texts with those of the
// plugin.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGradeonDesignerPlugin", text);
}

// Empty until a test sets it, and shared by all instances of the plugin.
CGradeonDesignerPlugin::Clock& AveragingClock()
{
    static CGradeonDesignerPlugin::Clock clock;
    return clock;
}

// The timer starts at the first call, so the value has no meaning by itself; only differences
// between two readings from the same source do.
qint64 NowMs()
{
    if (AveragingClock())
        return AveragingClock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

template <class T> T* Placed(T* widget, QWidget* parent, const char* name, const QRect& geometry)
{
    widget->setParent(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    widget->setFont(kFontHelvetica16);
    return widget;
}

CPosition LocalPosition(const CPoint3D& local)
{
    CPosition position;
    position.SetENU(local.x, local.y, local.z);
    return position;
}

// The levelling items' writers (CInfoItem::QuantityWriter), in the display
// units: a height, a site coordinate.
void WriteHeight(CTextBuilder& out, double metres, int, const void*)
{
    CGradeonPlugin::HeightFormat().Write(out, metres);
}

void WriteCoordinate(CTextBuilder& out, double metres, int, const void*)
{
    CGradeonPlugin::CoordinateFormat().Write(out, metres);
}

// Holds the survey while a long run lets events through, so that recorded

} // namespace

CGradeonDesignerPlugin::CGradeonDesignerPlugin()
    : CPlugin("Gradeon Survey/Design", kPluginType, Pictures::Load("gd_designer_icon.png"))
{
    // The order must follow the item enumeration, because the items are addressed by index from
    // here on. The array has eInfoItemCount entries, so an item added there without a name here
    // would pass a null name on.
    const char* const names[eInfoItemCount] = {"Survey Points", "Blade Height", "Cut/Fill", "Design Height",
                                               "Offset X", "Offset Y", "VDOP", "Vertical Error Estimate"};
    for (const char* name : names)
        m_infoItems.Append(new CInfoItem(Tr(name)));
    // Translated once and kept, as these texts are needed while fixes are being handled.
    m_notAvailable = Tr("n/a");
    m_rebench = Tr("Rebench");
    m_cutText = Tr("Cut");
    m_fillText = Tr("Fill");
    m_gradeText = Tr("Grade");
    BuildPanel();
}

// Leaves the guidance listeners first, so that no fix is delivered to a plugin whose panel has
// gone. Deleting a null panel does nothing.
CGradeonDesignerPlugin::~CGradeonDesignerPlugin()
{
    stop();
    delete m_pPanel.data();
}

void CGradeonDesignerPlugin::BuildPanel()
{
    auto* panel = new QWidget();
    panel->setObjectName("gdDesignerPanel");
    panel->resize(240, 256);
    m_pBenchButton = Placed(new QPushButton(Tr("Create\nBenchmark")), panel, "gdsBenchButton", QRect(16, 16, 104, 48));
    m_pBenchButton->setCheckable(true);
    m_pDeleteButton = Placed(new QPushButton(Tr("Delete\nBenchmark")), panel, "gdsDeleteBenchButton", QRect(128, 16, 96, 48));
    m_pModeBox = Placed(new QComboBox(), panel, "gdsModeBox", QRect(16, 80, 104, 48));
    m_pModeBox->addItems({Tr("Boundary"), Tr("Interior"), Tr("Section")});
    // The list position is what Recording switches on: 0 boundary, 1 interior, 2 section. Interior
    // is the initial choice.
    m_pModeBox->setCurrentIndex(1);
    m_pRecordButton = Placed(new QPushButton(Tr("Record")), panel, "gdsRecordButton", QRect(128, 80, 96, 48));
    m_pRecordButton->setCheckable(true);
    m_pAutoFitButton = Placed(new QPushButton("AutoFit"), panel, "gdsAutoFitButton", QRect(48, 144, 148, 48));
    // Connected to clicked, which setChecked does not emit. Code can therefore release a button
    // without running its handler, and Averaging has to call onBenchClick itself when the time is
    // up.
    connect(m_pBenchButton, &QPushButton::clicked, this, &CGradeonDesignerPlugin::onBenchClick);
    connect(m_pDeleteButton, &QPushButton::clicked, this, &CGradeonDesignerPlugin::onDeleteBenchClick);
    connect(m_pRecordButton, &QPushButton::clicked, this, &CGradeonDesignerPlugin::onRecordClick);
    connect(m_pAutoFitButton, &QPushButton::clicked, this, &CGradeonDesignerPlugin::onDesignClick);
    m_pPanel = panel;
}

void CGradeonDesignerPlugin::SetClockForTest(Clock clock)
{
    AveragingClock() = std::move(clock);
}

qint64 CGradeonDesignerPlugin::ElapsedMs() const
{
    return NowMs() - m_averageStartMs;
}

void CGradeonDesignerPlugin::start()
{
    if (m_pRunScreen && m_pPanel)
        m_pRunScreen->AddSideTab(&m_icon, m_pPanel.data());
    // The flag keeps a repeated start from registering the listener twice, and lets stop be called
    // again from the destructor.
    if (m_pGUISubscriber && !m_listening) {
        m_pGUISubscriber->AddGuidanceListener(this);
        m_listening = true;
    }
}

void CGradeonDesignerPlugin::stop()
{
    if (m_pGUISubscriber && m_listening)
        m_pGUISubscriber->RemoveGuidanceListener(this);
    m_listening = false;
}

// Clears the readings, the current benchmark and the suspension before it looks at the site, so a
// field without one does not show what the previous field left.
void CGradeonDesignerPlugin::fieldOpened()
{
    m_pSite = m_pField ? m_pField->AttachGradeonSystem() : nullptr;
    for (int i = 0; i < m_infoItems.Count(); ++i)
        m_infoItems.SetItemValue(i, m_notAvailable);
    // The items were just set without going through the keys. If the old keys stayed valid, a
    // reading equal to the last one shown would be skipped and "n/a" would remain on the screen.
    ForgetShownItems();
    SetCurrentBenchmark(nullptr);
    m_recordingSuspended = false;
    if (!m_pSite)
        return;
    EnableAutoFit();
    // The height theme of the first layer page draws the design picture.
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        if (auto* height = dynamic_cast<CHeightTheme*>(system->GetLayerTheme(0, kHeightThemeKind).get()))
            height->SetSite(m_pSite);
    }
    ShowSurveyCount();
}

// Takes the site away from the height theme first, then ends what was running, and drops the site
// pointer last.
void CGradeonDesignerPlugin::fieldClosing()
{
    if (CSystemPlugin* system = CSystemPlugin::Instance()) {
        if (auto* height = dynamic_cast<CHeightTheme*>(system->GetLayerTheme(0, kHeightThemeKind).get()))
            height->SetSite(nullptr);
    }
    // An averaging or a recording of this field ends with it.
    if (m_pBenchButton && m_pBenchButton->isChecked()) {
        // Does not run onBenchClick, so the unfinished average is discarded and no benchmark is
        // made from it.
        m_pBenchButton->setChecked(false);
        CloseBox(kBoxAveraging);
    }
    if (m_recordingSuspended)
        CloseBox(kBoxRecordingSuspended);
    m_recordingSuspended = false;
    if (m_pRecordButton)
        m_pRecordButton->setChecked(false);
    if (m_pBenchButton)
        m_pBenchButton->setEnabled(true);
    m_pCurrentBenchmark = nullptr;
    m_pSite = nullptr;
}

void CGradeonDesignerPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    if (page == 0)
        RunSurveySetup();
}

// The id is what CloseBox later uses to take the same box down.
void CGradeonDesignerPlugin::Publish(int id, int icon, const QString& text)
{
    SMessageBoxRequest request(icon, text, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(id);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

void CGradeonDesignerPlugin::CloseBox(int id)
{
    g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(id), -1));
}

// The implement's fix drives everything here; without it the message is ignored. The window is
// brought up to date before the buttons are looked at, because averaging and recording both judge
// the quality by it. Benching takes precedence over recording, and recording also needs a benched
// site.
void CGradeonDesignerPlugin::OnGuidanceData(const SNavDataMessage* navData)
{
    if (!m_pSite || !navData)
        return;
    const SGPSData* first = navData->m_pVehicleGPSData.get();
    const SGPSData* fix = navData->m_pImplementGPSData.get();
    if (!fix)
        return;
    const CPosition& newest = fix->m_Position;
    // A missing position sets all three coordinates to the marker that the item updates test for.
    m_sitePoint = newest.IsNull() ? CPoint3D(kUnset, kUnset, kUnset) : m_pSite->PositionToSite(newest);
    // Moves the window one place towards the front: the oldest fix drops out and the last place
    // becomes free for the newest.
    for (int i = 0; i + 1 < kHistory; ++i) {
        m_quality[i] = m_quality[i + 1];
        m_position[i] = m_position[i + 1];
    }
    // A missing position counts as quality 0. One such message keeps the window from being good
    // until it has been shifted out, that is for kHistory messages.
    m_quality[kHistory - 1] = newest.IsNull() ? 0 : fix->m_GPSQuality;
    m_position[kHistory - 1] = newest;
    // Kept apart from the verdict on the whole window so that the moment of a loss can be seen:
    // the older fixes good, the newest not.
    m_olderGood = true;
    for (int i = 0; i + 1 < kHistory; ++i)
        m_olderGood = m_olderGood && m_quality[i] == kRTKFixed;
    m_windowGood = m_olderGood && m_quality[kHistory - 1] == kRTKFixed;

    const bool open = m_pField && m_pField->IsOpen();
    if (open)
        UpdateHeightItems();
    if (m_pBenchButton && m_pBenchButton->isChecked()) {
        Averaging(newest);
    } else if (m_pRecordButton && m_pRecordButton->isChecked() && m_pSite->GetBenchedFlag()) {
        // When nothing was recorded because of poor quality, the offset and GPS items are not
        // updated for this fix either.
        if (!Recording())
            return;
    } else if (!newest.IsNull()) {
        WatchBenchmarks(newest);
    }
    // Averaging may have shown a message box, during which the field can close; the offset items
    // use the site without a test.
    if (!m_pSite)
        return;
    UpdateOffsetItems();
    UpdateGpsItems(first, fix);
}

void CGradeonDesignerPlugin::Averaging(const CPosition& newest)
{
    // The division drops the fraction, so the average ends with the first message after
    // kBenchSeconds full seconds. With 10 seconds, 9999 ms gives 9 and goes on, 10000 ms gives 10
    // and ends.
    if (ElapsedMs() / 1000 > kBenchSeconds - 1) {
        m_pBenchButton->setChecked(false);
        // With the button released, this takes the same path as a second press by the operator and
        // finishes the average.
        onBenchClick();
        return;
    }
    if (!newest.IsNull()) {
        const ENUPoint enu = newest.GetENU();
        m_average.Add(CPoint3D(enu.east, enu.north, enu.up));
        const qint64 now = NowMs();
        // Negative means no fix yet. The span from the first to the last fix, not the time since
        // the press, is what FinishAveraging checks.
        if (m_firstFixMs < 0)
            m_firstFixMs = now;
        m_lastFixMs = now;
    }
    // Drift is tested first, so it is the reason given when both tests fail. The quality test
    // covers the whole window, so an average begun before the window is full of fixed RTK
    // positions is aborted at the next message.
    if (m_average.GetExtent() > kDriftLimit)
        AbortAveraging(Tr("Position drift too high. Averaging aborted."));
    else if (!m_windowGood)
        AbortAveraging(Tr("Poor GPS quality. Averaging aborted."));
    else if (m_average.GetCount() % kProgressEvery == 0)
        ShowAveragingProgress();
}

// Returns whether a point was recorded. Since the middle of the window is stored rather than its
// end, the recorded position trails the newest fix by half the window.
bool CGradeonDesignerPlugin::Recording()
{
    if (!m_windowGood) {
        // Once per loss: the four before the newest were still good.
        if (m_olderGood && !m_recordingSuspended) {
            Publish(kBoxRecordingSuspended, 2,
                    Tr("GPS quality degraded, recording suspended. Recording will resume automatically when GPS "
                       "quality improves."));
            m_recordingSuspended = true;
        }
        return false;
    }
    // The whole window has to be good again before this is reached, so recording does not resume
    // on the first good fix.
    if (m_recordingSuspended) {
        CloseBox(kBoxRecordingSuspended);
        m_recordingSuspended = false;
    }
    // The middle of the window: two good fixes on each side of it.
    const CPosition& point = m_position[kHistory / 2];
    // Without a mode box the points are recorded as interior ones.
    switch (m_pModeBox ? m_pModeBox->currentIndex() : 1) {
    case 0:
        m_pSite->RecordBoundaryPoint(point);
        break;
    case 2:
        // True just for the first section point after the record button was pressed, which starts
        // a section; the points that follow continue it.
        m_pSite->RecordSectionPoint(point, m_newSection);
        m_newSection = false;
        break;
    default:
        m_pSite->RecordSurveyPoint(point);
        break;
    }
    ShowSurveyCount();
    return true;
}

// Changes the current benchmark only between none and one. If another benchmark becomes the
// nearest while one is current, the current one stays until none lies within the radius.
void CGradeonDesignerPlugin::WatchBenchmarks(const CPosition& newest)
{
    // The search narrows from 100 to 1 once the site is benched.
    const double radius = m_pSite->GetBenchedFlag() ? kRadiusBenched : kRadiusUnbenched;
    CSurveyPoint* nearest = m_pSite->FindBenchmark(newest, static_cast<float>(radius));
    if (!m_pCurrentBenchmark && nearest)
        SetCurrentBenchmark(nearest);
    else if (m_pCurrentBenchmark && !nearest)
        SetCurrentBenchmark(nullptr);
}

// The one place where the benchmark and the two buttons that depend on it change together: a
// current benchmark turns Create into Rebench and can allow deletion.
void CGradeonDesignerPlugin::SetCurrentBenchmark(CSurveyPoint* point)
{
    m_pCurrentBenchmark = point;
    if (!m_pBenchButton || !m_pDeleteButton)
        return;
    if (!point) {
        m_pBenchButton->setText(Tr("Create\nBenchmark"));
        m_pDeleteButton->setEnabled(false);
        return;
    }
    m_pBenchButton->setText(Tr("Rebench"));
    const bool master = point->getType() == eMASTER_BENCHMARK;
    // A master benchmark can be deleted only when the survey holds no other point; other
    // benchmarks are not restricted.
    m_pDeleteButton->setEnabled(!master || !m_pSite || m_pSite->GetSurveyMesh().GetNumPoints() <= 1);
}

// The click has already switched the button when this runs: checked means an average begins,
// unchecked means it is to be finished.
void CGradeonDesignerPlugin::onBenchClick()
{
    m_averageStartMs = NowMs();
    if (!m_pBenchButton)
        return;
    if (!m_pSite) {
        // Nothing to bench on without an open field.
        m_pBenchButton->setChecked(false);
        return;
    }
    if (m_pBenchButton->isChecked()) {
        m_average.Clear();
        m_firstFixMs = m_lastFixMs = -1;
        ShowAveragingProgress();
        return;
    }
    FinishAveraging();
}

// Turns the average into a correction when a benchmark is current, and otherwise into a new survey
// point.
void CGradeonDesignerPlugin::FinishAveraging()
{
    // An early second press would average nothing, that is the origin of
    // the local frame: at least a second of fixes must be in.
    if (m_average.GetCount() == 0 || m_firstFixMs < 0 || m_lastFixMs - m_firstFixMs < kLeastBenchMs) {
        CProgramLog::Log(eLogInfo, "Survey benching ended with %d fixes: nothing recorded", m_average.GetCount());
        CloseBox(kBoxAveraging);
        Publish(kBoxBenchResult, 1, Tr("Too few positions. Averaging aborted."));
        return;
    }
    const CPoint3D average = m_average.GetAverage();
    QString text;
    // Stays zero for a new benchmark, which defines the position instead of correcting it.
    ENUPoint offset{0.0, 0.0, 0.0};
    if (m_pCurrentBenchmark) {
        text = Tr("Rebench completed");
        const ENUPoint stored = m_pSite->SiteToPosition(*m_pCurrentBenchmark).GetENU();
        // Stored minus measured: a benchmark stored at height 12.50 and averaged at 12.43 gives
        // +0.07, which raises later fixes to the stored height.
        offset = ENUPoint{stored.east - average.x, stored.north - average.y, stored.up - average.z};
    } else {
        text = Tr("Benching complete.");
        m_pSite->AddSurveyPoint(LocalPosition(average));
    }
    // The guidance thread adds it to every later fix.
    CBenchmarkOffset::Add(offset.east, offset.north, offset.up);
    // From here on recording is allowed and the benchmark search uses the narrow radius.
    m_pSite->SetBenchedFlag(true);
    CloseBox(kBoxAveraging);
    Publish(kBoxBenchResult, 1, text);
    ShowSurveyCount();
}

void CGradeonDesignerPlugin::AbortAveraging(const QString& text)
{
    // The box is closed and the button released before the message is shown, so fixes that arrive
    // while it is open do not go into the average or abort it again.
    CloseBox(kBoxAveraging);
    if (m_pBenchButton)
        m_pBenchButton->setChecked(false);
    CMessageBox::InformationCustom(m_pPanel.data(), text, Tr("OK"));
}

// Called once with an empty average when the button is pressed, which shows the heading alone; the
// countdown and the position follow when fixes are in.
void CGradeonDesignerPlugin::ShowAveragingProgress()
{
    const CNumberFormat& coordinate = CGradeonPlugin::CoordinateFormat();
    const CNumberFormat& height = CGradeonPlugin::HeightFormat();
    QString text = m_pCurrentBenchmark ? Tr("Re-benching") + ": " + m_pCurrentBenchmark->GetLabel()
                                       : Tr("Creating Benchmark");
    if (m_average.GetCount() > 0 && m_pSite) {
        // The average is in the local frame and the benchmark in site coordinates, so it is
        // converted before the distance is taken.
        const CPoint3D site = m_pSite->PositionToSite(LocalPosition(m_average.GetAverage()));
        text += " - " + Tr("Count") + ": " + QString::number(kBenchSeconds - ElapsedMs() / 1000) + "\nX:" +
                coordinate.Format(site.x) + " Y:" + coordinate.Format(site.y) + " H:" + height.Format(site.z);
        if (m_pCurrentBenchmark) {
            const double dx = site.x - m_pCurrentBenchmark->x;
            const double dy = site.y - m_pCurrentBenchmark->y;
            const double dz = site.z - m_pCurrentBenchmark->z;
            text += "\n" + Tr("Distance") + ": " + height.Format(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    Publish(kBoxAveraging, 1, text);
}

void CGradeonDesignerPlugin::onRecordClick()
{
    if (!m_pRecordButton || !m_pBenchButton)
        return;
    // Set on each press, so a section never continues from one recording run into the next.
    m_newSection = true;
    if (!m_pSite || !m_pSite->GetBenchedFlag()) {
        if (m_pSite)
            CMessageBox::Information(m_pPanel.data(), Tr("You need to bench before recording survey points."),
                                     CMessageBox::eOk);
        // The click had checked the button; releasing it makes the lines below treat the press as
        // not recording.
        m_pRecordButton->setChecked(false);
    }
    const bool recording = m_pRecordButton->isChecked();
    // A benchmark changes the offset of later fixes, so none can be started while points are being
    // recorded.
    m_pBenchButton->setEnabled(!recording);
    // Written off the GUI thread: a large survey takes a while.
    if (!recording && m_pSite)
        m_pSite->SaveInBackground();
    EnableAutoFit();
}

void CGradeonDesignerPlugin::onDeleteBenchClick()
{
    if (!m_pCurrentBenchmark || !m_pSite)
        return;
    const bool master = m_pCurrentBenchmark->getType() == eMASTER_BENCHMARK;
    const QString prompt = (master ? Tr("Delete Master BM") : Tr("Delete BM")) + " - " + Tr("Enter Administration Password");
    // Asked every time, administration mode or not.
    if (!GuiServices::RequestAdminMode(prompt))
        return;
    QString question = master ? Tr("Are you sure you want to delete the Master Benchmark?!")
                              : Tr("Are you sure you want to delete Benchmark %NUM%?");
    question.replace("%NUM%", QString::number(m_pCurrentBenchmark->GetNumber()));
    if (CMessageBox::Question(nullptr, question, CMessageBox::eYes, CMessageBox::eNo) != CMessageBox::eYes)
        return;
    // The field may have closed, or the benchmark gone, while the boxes were open.
    if (!m_pCurrentBenchmark || !m_pSite)
        return;
    // The pointer must not be used after this; SetCurrentBenchmark drops it and puts the buttons
    // back to Create.
    m_pSite->DeleteSurveyPoint(m_pCurrentBenchmark);
    SetCurrentBenchmark(nullptr);
    ShowSurveyCount();
    EnableAutoFit();
}

void CGradeonDesignerPlugin::onDesignClick()
{
    // The running flag turns away a second start, since events are still handled during the run.
    if (!m_pSite || !m_pAutoFitButton || m_designRunning)
        return;
    if (g_pPreferences && g_pPreferences->m_model.Get() == CDesignSurface::eMultiplaneLeveling) {
        CMessageBox::InformationCustom(nullptr, Tr("Can't run AutoFit with a MutliPlane design loaded!"), Tr("OK"));
        return;
    }
    // The run lets events through: fixes keep coming and the field may
    // close. Recorded points wait for the end, and the site stays alive
    // until it.
    const std::shared_ptr<CGradeonSystem> keep = m_pField ? m_pField->ShareGradeonSystem() : nullptr;
    CGradeonSystem* site = keep ? keep.get() : m_pSite;
    m_designRunning = true;
    // Declared after the shared pointer and therefore destroyed before it, so the hold is released
    // while the site still exists.
    const CSurveyHold hold(site);
    // A guarded pointer that becomes null if the button is destroyed while events are handled;
    // hence the tests before each later use.
    QPointer<QPushButton> button = m_pAutoFitButton;
    button->setEnabled(false);
    button->setDown(true);
    button->setText(Tr("Processing survey..."));
    CProgramLog::Log(eLogInfo, "Design.Start");
    {
        AutoFitDesignDialog form;
        form.SetPluginManager(m_pPluginManager);
        {
            // The inner block removes the progress box before the form opens.
            CSurveyProgressBox progress(Tr("Loading survey please wait..."));
            QCoreApplication::processEvents();
            CProgramLog::Log(eLogInfo, "Design.tri");
            TriangulateSurvey(site, &progress);
            CProgramLog::Log(eLogInfo, "Design.repaint");
            if (button)
                button->repaint();
            progress.SetProgress(90);
            progress.SetProgress(100);
        }
        CProgramLog::Log(eLogInfo, "Design.gd");
        // Comes after the triangulation, so the form is given a survey whose triangles have been
        // built where that is possible.
        form.setGDSystem(site);
        CProgramLog::Log(eLogInfo, "Design.exec");
        form.exec();
    }
    if (button) {
        button->setText("AutoFit");
        button->setDown(false);
        button->setEnabled(true);
    }
    m_designRunning = false;
}

// The count must exceed the limit; a survey with exactly kAutoFitLeastPoints points leaves the
// button disabled.
void CGradeonDesignerPlugin::EnableAutoFit()
{
    if (m_pAutoFitButton)
        m_pAutoFitButton->setEnabled(m_pSite && m_pSite->GetSurveyMesh().GetNumPoints() > kAutoFitLeastPoints);
}

void CGradeonDesignerPlugin::ShowSurveyCount()
{
    if (m_pSite)
    {
        CTextBuilder count;
        count.AppendInt(m_pSite->GetSurveyMesh().GetNumPoints());
        m_infoItems.SetItemText(eSurveyPoints, count.View());
    }
}

// Tells whether an item needs a new text and remembers the key at once, so the caller must write
// the text when it gets true.
bool CGradeonDesignerPlugin::NewKey(int item, double key)
{
    // Another units system makes every text anew.
    const int units = GetNumberFormatUnits();
    if (units != m_shownUnits) {
        ForgetShownItems();
        m_shownUnits = units;
    }
    SShown& shown = m_shown[item];
    // Compares bits instead of values: a NaN matches itself and is not rewritten at every fix,
    // whereas 0.0 and -0.0 count as different.
    if (shown.valid && std::memcmp(&shown.key, &key, sizeof key) == 0)
        return false;
    shown.key = key;
    shown.valid = true;
    return true;
}

// The text is composed only for a new key, so the key has to cover everything the text depends on
// apart from the units.
template <class Write> void CGradeonDesignerPlugin::ShowItem(int item, double key, Write&& write)
{
    if (!NewKey(item, key))
        return;
    CTextBuilder text;
    write(text);
    m_infoItems.SetItemText(item, text.View());
}

// Passes the plugin as the writer's owner, which WriteCutFill casts back; a writer used here must
// expect that type or ignore the pointer.
void CGradeonDesignerPlugin::ShowQuantity(int item, double key, double value, CInfoItem::QuantityWriter write)
{
    if (NewKey(item, key))
        m_infoItems.SetItemQuantity(item, value, write, 0, this);
}

void CGradeonDesignerPlugin::WriteCutFill(CTextBuilder& out, double d, int, const void* owner)
{
    const auto* plugin = static_cast<const CGradeonDesignerPlugin*>(owner);
    // A cut or a fill in the precision of the heights beside it.
    CGradeonPlugin::HeightFormat().Write(out, std::fabs(d));
    out.Append(QLatin1Char(' '));
    static const QString none;
    const QString& side = !plugin ? none : d > 0.0 ? plugin->m_cutText : d < 0.0 ? plugin->m_fillText : plugin->m_gradeText;
    out.Append(side.isEmpty() ? Tr(d > 0.0 ? "Cut" : d < 0.0 ? "Fill" : "Grade") : side);
}

void CGradeonDesignerPlugin::ForgetShownItems()
{
    for (SShown& shown : m_shown)
        shown.valid = false;
}

// Hidden items are skipped and keep their old key, so they catch up at the first fix after they
// become visible. The blade height needs a position alone; the other two also need a design plane.
void CGradeonDesignerPlugin::UpdateHeightItems()
{
    const bool blade = m_infoItems.IsItemVisible(eBladeHeight);
    const bool cutFill = m_infoItems.IsItemVisible(eCutFill);
    const bool design = m_infoItems.IsItemVisible(eDesignHeight);
    if (!blade && !cutFill && !design)
        return;
    const SPlaneDesign plane = m_pSite->GetPlaneDesign();
    const bool known = m_sitePoint.x != kUnset && m_sitePoint.y != kUnset && m_sitePoint.z != kUnset;
    if (blade) {
        if (known)
            ShowQuantity(eBladeHeight, m_sitePoint.z, m_sitePoint.z, &WriteHeight);
        else
            ShowItem(eBladeHeight, kUnset, [&](CTextBuilder& t) { t.Append(m_notAvailable); });
    }
    if (!known || !plane.IsSet()) {
        if (cutFill)
            ShowItem(eCutFill, kUnset, [&](CTextBuilder& t) { t.Append(m_notAvailable); });
        if (design)
            ShowItem(eDesignHeight, kUnset, [&](CTextBuilder& t) { t.Append(m_notAvailable); });
        return;
    }
    // With slopes 0.01 and -0.02, offset 10 and the point (100, 50) the design height is 1 - 1 +
    // 10 = 10; a blade at 10.3 then gives d = 0.3, a cut.
    const float designHeight = plane.m_xSlope * static_cast<float>(m_sitePoint.x) +
                               plane.m_ySlope * static_cast<float>(m_sitePoint.y) + plane.m_offset;
    if (design)
        ShowQuantity(eDesignHeight, designHeight, designHeight, &WriteHeight);
    if (cutFill) {
        double d = m_sitePoint.z - static_cast<double>(designHeight);
        // A blade on the plane comes back from the plane's conversions a
        // few nanometres off it: that is on grade, not a cut or a fill.
        if (std::fabs(d) < 1e-6)
            d = 0.0;
        ShowQuantity(eCutFill, d, d, &CGradeonDesignerPlugin::WriteCutFill);
    }
}

void CGradeonDesignerPlugin::UpdateOffsetItems()
{
    const bool known = m_sitePoint.x != kUnset && m_sitePoint.y != kUnset && m_sitePoint.z != kUnset;
    const bool benched = m_pSite->GetBenchedFlag();
    const double values[2] = {m_sitePoint.x, m_sitePoint.y};
    for (int i = 0; i < 2; ++i) {
        // Relies on the Y item following the X item directly in the enumeration.
        const int item = eOffsetX + i;
        if (!m_infoItems.IsItemVisible(item))
            continue;
        // Keys apart from any coordinate for the two fixed texts.
        const double key = !benched ? -kUnset : known ? values[i] : kUnset;
        // An unbenched site shows the rebench text even when a position is known; a benched site
        // without a position gets an empty text.
        if (benched && known)
            ShowQuantity(item, key, values[i], &WriteCoordinate);
        else
            ShowItem(item, key, [&](CTextBuilder& t) {
                if (!benched)
                    t.Append(m_rebench);
            });
    }
}

void CGradeonDesignerPlugin::UpdateGpsItems(const SGPSData* first, const SGPSData* fix)
{
    const bool vdop = m_infoItems.IsItemVisible(eVDOP);
    const bool vertical = m_infoItems.IsItemVisible(eVerticalErrorEstimate);
    if (!vdop && !vertical)
        return;
    // The vehicle's fix only decides whether anything is shown; the figures themselves come from
    // the implement's fix.
    if (!first) {
        if (vdop)
            ShowItem(eVDOP, kUnset, [&](CTextBuilder& t) { t.Append(m_notAvailable); });
        if (vertical)
            ShowItem(eVerticalErrorEstimate, kUnset, [&](CTextBuilder& t) { t.Append(m_notAvailable); });
        return;
    }
    // All values from the limit upwards share one key, so a change from 100 to 120 does not
    // rewrite the same "n/a".
    if (vdop)
        ShowItem(eVDOP, fix->m_VDOP < kNoVdop ? static_cast<double>(fix->m_VDOP) : kUnset, [&](CTextBuilder& t) {
            if (fix->m_VDOP < kNoVdop)
                t.AppendFixed(static_cast<double>(fix->m_VDOP), 1);
            else
                t.Append(m_notAvailable);
        });
    if (vertical)
        ShowQuantity(eVerticalErrorEstimate, static_cast<double>(fix->m_VerticalSigma),
                     static_cast<double>(fix->m_VerticalSigma), &QuantityWriters::Length);
}

// Returns whether the survey has triangles afterwards; false also when there is no site. A survey
// already triangulated is left as it is.
bool CGradeonDesignerPlugin::TriangulateSurvey(CGradeonSystem* site, ISurveyProgress* progress)
{
    if (!site)
        return false;
    // Owns the box made here when the caller brings none, and keeps it alive until the function
    // returns.
    std::unique_ptr<CSurveyProgressBox> own;
    if (!progress) {
        own = std::make_unique<CSurveyProgressBox>(
            QCoreApplication::translate("CGradeonDesignerPlugin", "Triangulating the survey..."));
        progress = own.get();
    }
    bool triangulated = false;
    {
        // The progress box lets events through: recordings wait for the end.
        const CSurveyHold hold(site);
        site->EditSurvey([&](CSurveyMesh& mesh) {
            if (!mesh.IsTriangulated())
                mesh.Triangulate(progress);
            triangulated = mesh.IsTriangulated();
        });
    }
    if (!triangulated)
        CProgramLog::Log(eLogWarning, "Survey: no triangles inside the boundary");
    return triangulated;
}

void CGradeonDesignerPlugin::RunSurveySetup()
{
    AutoFitSetupDialog dialog;
    dialog.exec();
}

// The result says that the form was shown, not how it was closed or whether the triangulation
// succeeded.
bool CGradeonDesignerPlugin::RunAutoFit(CGradeonSystem* site, CPluginManager* plugins)
{
    if (!site)
        return false;
    TriangulateSurvey(site);
    AutoFitDesignDialog dialog;
    dialog.SetPluginManager(plugins);
    dialog.setGDSystem(site);
    dialog.exec();
    return true;
}
