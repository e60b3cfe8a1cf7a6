// Benchmark recording of the single (front) blade's levelling plugin: the
// bench button averages the blade's fixes and either stores a new benchmark
// or re-benches on the known one the machine stands on; while released the
// plugin offers the benchmark it is near.

#include "plugins/GDControl/GradeonPlugin.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/MessageBox.h"
#include "core/Bus/GPSFix.h"
#include "core/Operations/BenchmarkOffset.h"
#include "core/Operations/LevellingDesign.h"
#include "plugins/GDControl/DesignSurface.h"
#include "plugins/GDControl/GDControlPanel.h"
#include "plugins/GDControl/GDController.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Marks a missing coordinate or design height. It is a finite number, so std::isfinite lets it
// through and it has to be compared for by itself.
constexpr double kUnset = 1e308;
// The progress box is refreshed on every fifth fix.
constexpr int kProgressEvery = 5;
// A design height that moved by more than this makes the near-benchmark
// notice anew (metres).
constexpr double kNoticeDesignStep = 0.005;


// The replaceable clock behind NowMs, empty unless SetClockForTest has set one.
CGradeonPlugin::Clock& BenchClock()
{
    static CGradeonPlugin::Clock clock;
    return clock;
}

// Milliseconds from the replacement clock or, without one, since the first call here. Zero is
// therefore a valid time, and only differences between two readings mean anything.
qint64 NowMs()
{
    if (BenchClock())
        return BenchClock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Free functions have no tr of their own; the fixed context keeps their texts together with the
// plugin's translations.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGradeonPlugin", text);
}

QString SiteText(const CPoint3D& site)
{
    return "\nX:" + CGradeonPlugin::CoordinateFormat().Format(site.x) + " Y:" + CGradeonPlugin::CoordinateFormat().Format(site.y) +
           " H:" + CGradeonPlugin::HeightFormat().Format(site.z);
}

CPosition LocalPosition(const CPoint3D& local)
{
    CPosition position;
    position.SetENU(local.x, local.y, local.z);
    return position;
}

} // namespace

void CBenchAverage::Clear()
{
    *this = CBenchAverage();
}

void CBenchAverage::Add(const CPoint3D& local)
{
    // The first point sets both ends of each range. Starting from zero would count the distance to
    // the origin as drift.
    if (m_count == 0) {
        m_minEast = m_maxEast = local.x;
        m_minNorth = m_maxNorth = local.y;
    } else {
        m_minEast = std::min(m_minEast, local.x);
        m_maxEast = std::max(m_maxEast, local.x);
        m_minNorth = std::min(m_minNorth, local.y);
        m_maxNorth = std::max(m_maxNorth, local.y);
    }
    m_sum[0] += local.x;
    m_sum[1] += local.y;
    m_sum[2] += local.z;
    ++m_count;
}

CPoint3D CBenchAverage::GetAverage() const
{
    // An empty average gives the origin, which looks like a real place, so callers check GetCount
    // first.
    if (m_count == 0)
        return CPoint3D(0.0, 0.0, 0.0);
    return CPoint3D(m_sum[0] / m_count, m_sum[1] / m_count, m_sum[2] / m_count);
}

double CBenchAverage::GetExtent() const
{
    // The longer side of the box around the points, not its diagonal: 0.03 east by 0.04 north
    // gives 0.04, not 0.05. Height plays no part.
    return m_count == 0 ? 0.0 : std::max(m_maxEast - m_minEast, m_maxNorth - m_minNorth);
}

void CGradeonPlugin::SetClockForTest(Clock clock)
{
    BenchClock() = std::move(clock);
}

// Counted from the press of the button, not from the first fix; FinishBench measures the span of
// the fixes separately.
qint64 CGradeonPlugin::BenchElapsedMs() const
{
    return NowMs() - m_benchStartMs;
}

void CGradeonPlugin::ShowBox(int id, const QString& text)
{
    SMessageBoxRequest request(1, text, QString(), QString(), QString(), QString(), 0, -1);
    request.SetID(id);
    g_Dispatcher.Publish(std::make_shared<SMessageBoxDataMessage>(request));
}

void CGradeonPlugin::CloseBox(int id)
{
    g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(id), -1));
}

void CGradeonPlugin::CloseAveragingProgress()
{
    CloseBox(kBoxAveraging);
}

void CGradeonPlugin::CloseBenchmarkBoxes()
{
    // The result under the notice first: it must not come up for a moment
    // when the notice goes.
    CloseBox(kBoxBenchResult);
    CloseBox(kBoxNearBenchmark);
    // With the notice gone there is no shown design height to compare with; the next notice
    // records its own.
    m_nearNoticeDesign = kUnset;
}

void CGradeonPlugin::ShowAveragingProgress()
{
    // The button's state picks the text: released means the fixed request to stand still, pressed
    // means the running figures of a bench.
    const bool on = m_pBenchButton && m_pBenchButton->isChecked();
    if (!on) {
        ShowBox(kBoxAveraging, Tr("Setting leveling point, don't move."));
        return;
    }
    QString text = m_pNearBenchmark ? Tr("Re-benching") + ": " + m_pNearBenchmark->GetLabel() : Tr("Creating Benchmark");
    if (m_benchAverage.GetCount() > 0 && m_pGradeonSystem) {
        // The average is kept in local coordinates and turned into site coordinates for display.
        // The figure after "Count" is whole seconds since the press, so 2700 ms shows as 2.
        const CPoint3D site = m_pGradeonSystem->PositionToSite(LocalPosition(m_benchAverage.GetAverage()));
        text += " - " + Tr("Count") + ": " + QString::number(BenchElapsedMs() / 1000) + SiteText(site);
        if (m_pNearBenchmark) {
            // Both points are in site coordinates here, so this is the full distance, height
            // included, between the average so far and the stored benchmark.
            const double dx = site.x - m_pNearBenchmark->x;
            const double dy = site.y - m_pNearBenchmark->y;
            const double dz = site.z - m_pNearBenchmark->z;
            text += "\n" + Tr("Distance") + ": " + CGradeonPlugin::HeightFormat().Format(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    ShowBox(kBoxAveraging, text);
}

void CGradeonPlugin::onBenchClick()
{
    m_benchStartMs = NowMs();
    if (!m_pBenchButton)
        return;
    if (!m_pGradeonSystem) {
        // Nothing to bench without an open field.
        m_pBenchButton->setChecked(false);
        return;
    }
    // The button already holds its new state: checked starts a bench, unchecked ends the one under
    // way.
    if (m_pBenchButton->isChecked()) {
        m_benchAverage.Clear();
        // Minus one stands for no fix yet, because zero is a time the clock can return.
        m_benchFirstMs = -1;
        // A result of an earlier bench no longer holds.
        CloseBox(kBoxBenchResult);
        ShowAveragingProgress();
        return;
    }
    FinishBench();
}

void CGradeonPlugin::FinishBench()
{
    // An early release would average nothing (the origin): at least a
    // second of fixes must be in.
    if (m_benchAverage.GetCount() == 0 || m_benchFirstMs < 0 || m_benchLastMs - m_benchFirstMs < kLeastBenchMs) {
        CProgramLog::Log(eLogInfo, "Benching ended with %d fixes: nothing recorded", m_benchAverage.GetCount());
        CloseAveragingProgress();
        ShowBox(kBoxBenchResult, Tr("Too few positions. Averaging aborted."));
        return;
    }
    const CPoint3D average = m_benchAverage.GetAverage();
    QString text;
    ENUPoint offset{0.0, 0.0, 0.0};
    CSurveyPoint* chosen = nullptr;
    if (m_pNearBenchmark) {
        text = Tr("Rebench completed");
        const ENUPoint stored = m_pGradeonSystem->SiteToPosition(*m_pNearBenchmark).GetENU();
        // What must be added to a measured position to land on the stored one: stored up 100.00
        // and averaged 99.95 give +0.05. A new benchmark defines its own place, so its offset
        // stays zero.
        offset = ENUPoint{stored.east - average.x, stored.north - average.y, stored.up - average.z};
        chosen = m_pNearBenchmark;
    } else {
        text = Tr("Benching complete.");
        CPosition position = LocalPosition(average);
        m_pGradeonSystem->AddSurveyPoint(position);
        // Takes the last benchmark in the list as the one just added, so this relies on
        // AddSurveyPoint appending it. With an empty list nothing is chosen, and the surface and
        // notice steps below are skipped.
        const int count = m_pGradeonSystem->GetNumBenchmarks();
        chosen = count > 0 ? m_pGradeonSystem->GetBenchmark(count - 1) : nullptr;
    }
    // The guidance thread applies it to every later fix (the first bench sets it).
    CBenchmarkOffset::Add(offset.east, offset.north, offset.up);
    // From now on BenchStep looks for benchmarks within kNearRadiusBenched instead of
    // kNearRadiusUnbenched.
    m_pGradeonSystem->SetBenchedFlag(true);
    CloseAveragingProgress();
    const std::shared_ptr<CDesignSurface> surface = Surface();
    // Only a contour surface takes its height from the benchmark, and the type check is what makes
    // the cast below valid. The local shared pointer keeps the surface alive meanwhile.
    if (chosen && surface && surface->GetType() == CDesignSurface::eContourLeveling) {
        CPosition position = m_pGradeonSystem->SiteToPosition(*chosen);
        position.SetLLAHeld(true);
        static_cast<CContourSurface*>(surface.get())->SetHeight(position.GetLLA().altitude);
    }
    // The machine stands on the benchmark it benched: the notice of it goes
    // under the result, which the driver sees first and which goes with the
    // notice when the machine leaves.
    if (chosen && !m_pNearBenchmark)
        SetNearBenchmark(chosen);
    else if (m_pNearBenchmark)
        ShowBenchmarkNearNotice();
    ShowBox(kBoxBenchResult, text);
}

void CGradeonPlugin::AbortBench(const QString& text)
{
    // The button is released before the message shows, so a fix handled while the box is open does
    // not go on averaging. The collected points stay until the next press clears them.
    CloseAveragingProgress();
    if (m_pBenchButton)
        m_pBenchButton->setChecked(false);
    CMessageBox::InformationCustom(m_pControlPanel.data(), text, Tr("OK"));
}

void CGradeonPlugin::SetNearBenchmark(CSurveyPoint* point)
{
    // Stored before the buttons are checked, so the near benchmark is tracked even without them.
    // The point is not owned, and null means that the machine stands near none.
    m_pNearBenchmark = point;
    if (!m_pBenchButton || !m_pDeleteBenchButton)
        return;
    if (!point) {
        m_pBenchButton->setText(Tr("Create\nBenchmark"));
        m_pDeleteBenchButton->setEnabled(false);
        CloseBenchmarkBoxes();
        return;
    }
    m_pBenchButton->setText(Tr("Rebench"));
    const bool master = point->getType() == eMASTER_BENCHMARK;
    // A master benchmark can be deleted only when it is the last point of the mesh. The system is
    // used unchecked here, so a caller passing a point must have one open.
    m_pDeleteBenchButton->setEnabled(!master || m_pGradeonSystem->GetSurveyMesh().GetNumPoints() == 1);
    ShowBenchmarkNearNotice();
}

// Takes one step for each fix or missing fix. With the button pressed it averages, otherwise it
// looks for a near benchmark. The fix is read only when hasFix is true and must not be null then.
void CGradeonPlugin::BenchStep(const SGPSData* fix, bool hasFix)
{
    if (!m_pBenchButton || !m_pGradeonSystem)
        return;
    const ENUPoint enu = hasFix ? fix->m_Position.GetENU() : ENUPoint{kUnset, kUnset, kUnset};
    if (m_pBenchButton->isChecked()) {
        const qint64 now = NowMs();
        if (hasFix) {
            m_benchAverage.Add(CPoint3D(enu.east, enu.north, enu.up));
            if (m_benchFirstMs < 0)
                m_benchFirstMs = now;
            m_benchLastMs = now;
        }
        // Whole seconds are compared, so with a kBenchSeconds of 10 a time of 9999 ms gives 9 and
        // goes on, while 10000 ms ends the bench. Tested before drift and signal, so a bench that
        // has reached its time is finished even if this step has no fix.
        if (BenchElapsedMs() / 1000 > kBenchSeconds - 1) {
            // Released first, which makes the progress box show the request to stand still;
            // FinishBench then closes that box on both of its paths.
            m_pBenchButton->setChecked(false);
            ShowAveragingProgress();
            FinishBench();
            return;
        }
        // One missing fix is enough to end the bench, as is too wide a spread in east or north.
        // Otherwise the box is refreshed at counts 5, 10 and so on.
        if (m_benchAverage.GetExtent() > kDriftLimit)
            AbortBench(Tr("Position drift too high. Averaging aborted."));
        else if (!hasFix)
            AbortBench(Tr("Poor GPS quality. Averaging aborted."));
        else if (m_benchAverage.GetCount() % kProgressEvery == 0)
            ShowAveragingProgress();
        return;
    }
    if (!hasFix)
        return;
    const bool benched = m_pGradeonSystem->GetBenchedFlag();
    const float radius = static_cast<float>(benched ? kNearRadiusBenched : kNearRadiusUnbenched);
    CPosition here;
    here.SetENU(enu);
    CSurveyPoint* found = m_pGradeonSystem->FindBenchmark(here, radius);
    // Acts on a change between none and one, so the buttons and the notice are not redone on every
    // fix. While one stays near, the costlier design comparison runs on every fifth check.
    if (!m_pNearBenchmark && found)
        SetNearBenchmark(found);
    else if (m_pNearBenchmark && !found)
        SetNearBenchmark(nullptr);
    else if (m_pNearBenchmark && ++m_nearNoticeCheck % kProgressEvery == 0 && NearDesignChanged())
        // A design chosen or changed while the machine stands here: the
        // notice's design height no longer holds.
        ShowBenchmarkNearNotice();
}

bool CGradeonPlugin::NearDesignChanged() const
{
    const double now = NearBenchmarkDesignHeight();
    // A design that appeared or vanished counts as a change in itself. Testing this first keeps
    // the sentinel out of the subtraction below.
    if ((now == kUnset) != (m_nearNoticeDesign == kUnset))
        return true;
    // With 100.000 on the notice, 100.004 leaves it alone and 100.006 renews it. Two unset heights
    // are no change.
    return now != kUnset && std::fabs(now - m_nearNoticeDesign) > kNoticeDesignStep;
}

// The design height at the near benchmark, in the site's height system so that it compares with
// the benchmark's own H. Any step that fails yields kUnset, which the notice leaves out.
double CGradeonPlugin::NearBenchmarkDesignHeight() const
{
    const std::shared_ptr<CDesignSurface> surface = Surface();
    if (!m_pNearBenchmark || !surface || !surface->IsAvailable() || !m_pGradeonSystem)
        return kUnset;
    // The benchmark's geodetic form: the design is asked at its latitude
    // and longitude.
    CPosition position = m_pGradeonSystem->SiteToPosition(*m_pNearBenchmark);
    if (!position.SetLLAHeld(true))
        return kUnset;
    const ENUPoint local = position.GetENU();
    const double design = surface->GetDesignHeight(local.east, local.north, local.up);
    if (design == kUnset || !std::isfinite(design))
        return kUnset;
    // The surface answers in local height. Putting that height at the benchmark's latitude and
    // longitude makes a full position, which PositionToSite can turn into a site height.
    const LLAPoint lla = position.GetLLA();
    CPosition point;
    if (!point.SetLLA(lla.latitude, lla.longitude, design, true) || point.GetENU().east == kFPLNullDouble)
        return kUnset;
    const double height = m_pGradeonSystem->PositionToSite(point).z;
    return std::isfinite(height) ? height : kUnset;
}

void CGradeonPlugin::ShowBenchmarkNearNotice()
{
    if (!m_pNearBenchmark || !Surface() || !m_pGradeonSystem)
        return;
    const double design = NearBenchmarkDesignHeight();
    // Remembers what the notice shows, even when that is no design, so that NearDesignChanged
    // compares with what the driver sees.
    m_nearNoticeDesign = design;
    const QString designPart =
        design == kUnset ? QString() : "\n" + Tr("Design Height") + ": " + CGradeonPlugin::HeightFormat().Format(design);
    // Compared with the translated "n/a", so CutFillText has to build its empty answer from the
    // same text for the line to be left out.
    const QString cutFill = CutFillText();
    const QString cutFillPart = cutFill == Tr("n/a") ? QString() : "\n" + cutFill;
    ShowBox(kBoxNearBenchmark, Tr("Close To Bench Mark") + ": " + m_pNearBenchmark->GetLabel() +
                                   SiteText(*m_pNearBenchmark) + designPart + cutFillPart);
}

void CGradeonPlugin::onDeleteBenchClick()
{
    if (!m_pNearBenchmark || !m_pGradeonSystem)
        return;
    const bool master = m_pNearBenchmark->getType() == eMASTER_BENCHMARK;
    const QString title = (master ? Tr("Delete Master BM") : Tr("Delete BM")) + " - ";
    // The password comes before the question, and a refusal of either leaves the benchmark in
    // place.
    if (!GuiServices::RequestAdminMode(title + Tr("Enter Administration Password")))
        return;
    QString question = master ? Tr("Are you sure you want to delete the Master Benchmark?!")
                              : Tr("Are you sure you want to delete Benchmark %NUM%?");
    // Only the ordinary question holds the mark; the master's text passes through unchanged.
    question.replace("%NUM%", QString::number(m_pNearBenchmark->GetNumber()));
    if (CMessageBox::Question(m_pControlPanel.data(), question, CMessageBox::eYes, CMessageBox::eNo) !=
        CMessageBox::eYes)
        return;
    // The near benchmark may have gone while the boxes were open.
    if (!m_pNearBenchmark)
        return;
    m_pGradeonSystem->DeleteSurveyPoint(m_pNearBenchmark);
    // The pointer must not outlive the deleted point. Clearing it this way also resets the button
    // texts and closes the notice; if another benchmark is in reach, the next fix finds it.
    SetNearBenchmark(nullptr);
}
