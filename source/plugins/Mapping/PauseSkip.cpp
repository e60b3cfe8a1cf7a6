/*
 * Serves the toolbar's Pause, Skip and free-form next-path buttons. The pause position lives in
 * the field object, and the captions are derived from it after each change. A skip starts from the
 * last guidance record's values, lets the operator edit the distance, turns its sign into the
 * line's or ring's own direction, reduces it to at most one swath width and hands it to the
 * guidance library. UpdateAlongLine() keeps the shared flag that decides whether Skip may be
 * enabled. Swath data is read under the library's lock, which is released before the keypad opens
 * so that the other threads need not wait for the operator.
 */
#include "plugins/Mapping/PauseSkip.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/Field.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/Guidance/GenerationMessages.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/guidance/FPLSwathSelection.h"
#include "libs/fpl/patterns/FPLSkip.h"
#include "libs/fpl/swaths/FPLSwathGeometry.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "plugins/Mapping/GuidanceToolbar.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
const int kPatternPivot = 2;
const int kSwathHeadland = 3;
// Keypad sign keys: Right/Left, Out/In.
const int kKeypadRightLeft = 2;
const int kKeypadOutIn = 5;
const int kDistanceEntry = 5;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CPauseSkip", text);
}

// An angle wrapped into [0, 2 pi).
double Wrap2Pi(double angle)
{
    // The remainder keeps the sign of the angle, so -pi/2 stays -pi/2 here and becomes 3 pi/2 only
    // through the added turn.
    double a = std::fmod(angle, 2.0 * kPi);
    if (a < 0.0)
        a += 2.0 * kPi;
    return a;
}

} // namespace

CPauseSkip::CPauseSkip(CMappingPlugin* plugin, CGuidanceToolbar* toolbar) : m_pPlugin(plugin), m_pToolbar(toolbar)
{
    using T = CGuidanceToolbar;
    // The eSkip place has a different job on each page: here it asks for a distance, while on the
    // free-form page it moves on to the next swath. Hence the separate slots.
    if (QPushButton* skip = m_pToolbar->Button(T::eSkip, T::ePageGuidance))
        connect(skip, &QPushButton::clicked, this, &CPauseSkip::onSkipClick);
    for (int page : {int(T::ePageGuidance), int(T::ePageFreeFormGuide)})
        if (QPushButton* pause = m_pToolbar->Button(T::ePause, page))
            connect(pause, &QPushButton::clicked, this, &CPauseSkip::onPauseClick);
    if (QPushButton* next = m_pToolbar->Button(T::eSkip, T::ePageFreeFormGuide))
        connect(next, &QPushButton::clicked, this, &CPauseSkip::onFreeFormNextPathClick);
}

// Keeps the sign of x and brings its size into the range above zero up to and including w. A whole
// number of widths gives one full width, not zero: with w = 10, 25 gives 5, 20 gives 10 and -20
// gives -10. Zero stays zero. The caller must make sure that w is positive and finite.
double CPauseSkip::ReduceToSwath(double x, double w)
{
    // One division instead of a subtraction per swath: a far skip costs no
    // more than a near one.
    double y = std::fmod(x, w);
    if (x > 0.0 && y <= 0.0)
        y += w;
    else if (x < 0.0 && y >= 0.0)
        y -= w;
    return y;
}

// True when the vehicle drives within 45 degrees of the line, in either direction. The value
// across is the angle from the nearer perpendicular: a difference of 30 degrees gives -60 and
// passes, 60 gives -30 and fails, and 180 gives -90 and passes.
bool CPauseSkip::HeadsAlongLine(double heading, double lineHeading)
{
    const double a = Wrap2Pi(lineHeading - heading);
    const double across = a < kPi ? a - kPi / 2.0 : a - 3.0 * kPi / 2.0;
    return std::fabs(across) > kPi / 4.0;
}

void CPauseSkip::ShowPauseBox()
{
    SMessageBoxRequest request(1, Tr("Your pause position is marked by the pause icon. Press the resume button when ready."),
                               QString(), QString(), QString(), QString(), 0, -1);
    // The fixed id lets onPauseClick() close this same box when the operator resumes.
    request.SetID(kPauseBoxId);
    g_Dispatcher.Publish(MakeThreadedMessage<SMessageBoxDataMessage>(request));
}

// A field can open with a pause position already set, so the operator is reminded of it again.
void CPauseSkip::FieldOpened()
{
    const CField* field = m_pPlugin->Field();
    if (field && field->HasPausePosition())
        ShowPauseBox();
}

// One button both pauses and resumes; whether the field holds a pause position decides which.
// Either way a valid vehicle position is required, and without one only the markers and the pause
// check at the end run.
void CPauseSkip::onPauseClick()
{
    CField* field = m_pPlugin->Field();
    const ENUPoint vehicle = m_pPlugin->GetVehicleENU();
    CPosition position;
    if (field && !CGuidanceToolbar::IsNullPoint(vehicle) && position.SetENU(vehicle.east, vehicle.north, vehicle.up) &&
        !position.IsNull()) {
        if (field->HasPausePosition()) {
            field->ClearPausePosition();
            g_Dispatcher.Publish(SMessageBoxDataMessage::Close(QString::number(kPauseBoxId), 0));
            // With the pause position gone there is nothing left to measure a distance or heading
            // to.
            for (int item : {CMappingPlugin::eDistToPause, CMappingPlugin::eHeadingToPause})
                if (CInfoItem* info = m_pPlugin->infoItems().GetItem(item))
                    info->SetVisible(false);
        } else {
            ShowPauseBox();
            int swath;
            {
                // The lock covers only the reading of the swath number and is released before the
                // field is changed.
                FPL_ScopedLock lock;
                swath = FPL_GetCurrentSwath().number;
            }
            field->SetPausePosition(position, m_pPlugin->GetHeading(), swath);
        }
        // Must follow the change to the field, because the caption is read back from
        // HasPausePosition().
        RefreshPauseCaption();
        m_pToolbar->RefreshSwathsCaption();
        g_Dispatcher.Publish(MakeThreadedMessage<SThreadedMessage>(kCoreUIMessage, eCmdPauseChanged));
    }
    m_pPlugin->RedrawMarkers();
    m_pPlugin->CheckPauseChange();
}

void CPauseSkip::RefreshPauseCaption()
{
    using T = CGuidanceToolbar;
    const CField* field = m_pPlugin->Field();
    const bool paused = field && field->HasPausePosition();
    const QString text = paused ? Tr("Resume") : Tr("Pause");
    for (int page : {int(T::ePageGuidance), int(T::ePageFreeFormGuide)})
        if (QPushButton* pause = m_pToolbar->Button(T::ePause, page))
            pause->setText(text);
    const int visible = m_pToolbar->VisiblePage();
    // The headland page's Infill follows the recording, not the pause.
    if (visible != T::ePageHeadland)
        if (QPushButton* infill = m_pToolbar->Button(T::eInfill))
            infill->setEnabled(!paused);
    if (QPushButton* define = m_pToolbar->Button(T::eInfill, T::ePageFreeFormGuide))
        define->setEnabled(!paused);
    if (visible == T::ePageGuidance) {
        // Pausing turns Skip off. Resuming turns it on only if the vehicle is along the line;
        // otherwise the button is left as it is.
        if (QPushButton* skip = m_pToolbar->Button(T::eSkip)) {
            if (paused)
                skip->setEnabled(false);
            else if (m_pPlugin->m_bAlongLine.load())
                skip->setEnabled(true);
        }
    }
}

void CPauseSkip::UpdateAlongLine()
{
    CMappingPlugin& p = *m_pPlugin;
    const double crossTrack = p.GetCrossTrack();
    const double heading = p.GetHeading();
    const double lineHeading = p.GetLineHeading();
    bool along = false;
    if (std::fabs(crossTrack) < kCrossTrackLimit && p.m_bFieldOpen.load() && !p.m_bAutoguide.load() &&
        !p.m_bDefining.load() && std::fabs(heading) < kHeadingLimit && std::fabs(lineHeading) < kHeadingLimit) {
        // Every guidance record passes here: never wait for a long
        // generation step, take the last answer while the lock is busy.
        if (FPL_TryLock()) {
            m_bPatternDefined = FPL_IsPatternDefined();
            FPL_Unlock();
        }
        along = m_bPatternDefined && HeadsAlongLine(heading, lineHeading);
    }
    // This runs for every guidance record, so the toolbar is refreshed only when the answer flips.
    // The flag is stored first so that parts reading it during the refresh see the new value.
    if (along != p.m_bAlongLine.load()) {
        p.m_bAlongLine = along;
        p.RefreshToolbar();
    }
}

void CPauseSkip::onSkipClick()
{
    CMappingPlugin& p = *m_pPlugin;
    const double crossTrack = p.GetCrossTrack();
    const double heading = p.GetHeading();
    const double lineHeading = p.GetLineHeading();
    // The comparisons are negated so that a NaN, which fails every comparison, also ends the skip
    // here.
    if (!(std::fabs(crossTrack) < kCrossTrackLimit) || !(std::fabs(heading) <= kHeadingLimit) ||
        !(std::fabs(lineHeading) <= kHeadingLimit))
        return;
    const int pattern = p.m_Pattern.load();
    const ENUPoint vehicle = p.GetVehicleENU();
    FPL_SwathId current;
    bool inside = false;
    double width;
    {
        // The swath tables belong to the guidance and pattern threads.
        FPL_ScopedLock lock;
        current = FPL_GetCurrentSwath();
        const FPL_Swath* swath = current.kind != 0 ? FPL_GetSwath(current) : nullptr;
        if (!swath)
            return;
        // Only rings and circles have an inside; for them it decides the sign of the proposed
        // distance.
        if (pattern == kPatternPivot || current.kind == kSwathHeadland)
            inside = FPL_PointInPolygon(&vehicle, swath);
        width = FPL_GetSwathWidth();
    }
    const bool headland = current.kind == kSwathHeadland;
    double x = -crossTrack;
    int mode = kKeypadRightLeft;
    double sign = 1.0;
    const double a = Wrap2Pi(lineHeading - heading);
    // Driving against the line's direction swaps left and right, which sign records for the
    // conversion after the keypad.
    if (a > kPi / 2.0 && a < 3.0 * kPi / 2.0)
        sign = -1.0;
    if (pattern == kPatternPivot || headland) {
        mode = kKeypadOutIn;
        // For a ring or circle the proposal is the distance to it, negative from inside: 12 m away
        // gives 12 outside and -12 inside.
        x = std::fabs(x);
        if (inside)
            x = -x;
    }
    const CImplement* implement = COperationsManager::CurrentImplement();
    NumberKeyboard keypad;
    keypad.SetTitle(Tr("Enter the Skip Distance (default is \"To-Here\")"));
    keypad.SetDouble(x, kDistanceEntry, mode);
    keypad.SetRange(-kSkipLimit, kSkipLimit);
    keypad.SetCustomUnit(Tr("Rows"), implement ? implement->getRowSpacing() : 0.0);
    if (keypad.exec() != 1)
        return;
    x = keypad.GetDouble();
    // Refuses a distance too small to matter, one beyond the limit that the range should already
    // enforce, and NaN.
    if (!(std::fabs(x) > kLeastSkip) || std::fabs(x) > kSkipLimit)
        return;
    // Right 3 gives -3 when driving along the line, and 3 when driving against it.
    if (mode == kKeypadRightLeft)
        x = -sign * x;
    // The entry adds to the shift the headland already has: a shift of 4 and an entry of 3 make 7,
    // which a 6 m swath width reduces to a move of 1.
    if (headland)
        x = p.m_HeadlandShift.load() + x;
    // Has to come before the reduction, since a remainder by zero or NaN is NaN.
    if (!(width > 0.0) || !std::isfinite(width)) {
        CProgramLog::Log(eLogError, "Skip refused: swath width %.3f m", width);
        return;
    }
    const double y = ReduceToSwath(x, width);
    // The published cross-track is positive with the vehicle left of the
    // line as the driver faces, so "To-Here" (its negative) and the keypad's
    // "Right" are positive to the driver's right. Turned into the line's own
    // direction above, a line skip is positive to the line's left, the way
    // the library moves a line for a positive distance; rings and circles
    // grow outward for a positive one.
    if (!FPL_SkipPattern(y))
        return;
    // The unreduced total is kept, and only once the library has accepted the skip, so a refused
    // one leaves the shift for the next entry unchanged.
    if (headland)
        p.m_HeadlandShift = x;
    {
        FPL_ScopedLock lock;
        // Selects the swath that was current when Skip was pressed, even if the selection moved
        // while the keypad was open.
        FPL_SetCurrentSwath(current);
    }
    g_Dispatcher.Publish(MakeThreadedMessage<SSingleIntMessage>(
        kOperationEventMessage, eOpSelectSwath, current.number + (headland ? kHeadlandSkipBase : 0)));
}

void CPauseSkip::onFreeFormNextPathClick()
{
    if (m_pPlugin->m_bAutoguide.load())
        return;
    FPL_ScopedLock lock;
    FPL_SelectNextSwath();
}
