// The definition side of the generation thread: the operator's commands,
// the A and B points, recording, closing, the checks made while the
// vehicle drives a definition, the prompts, and storing each new line.

#include "core/Field/Field.h"
#include "core/Guidance/GenerationServices.h"
#include "core/Guidance/GenerationThread.h"
#include "core/Guidance/GuidanceManager.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Guidance/GuidanceServices.h"
#include "core/Guidance/PatternGeometry.h"
#include "core/Preferences/PreferencesEntry.h"
#include "libs/fpl/FPL.h"
#include "utilities/NumberFormat.h"
#include "utilities/ProgramLog.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

const double kMaxPivotRadius = 1609.3440000966946;
const double kFieldOriginWarningDistance = 500.0;
const double kResampleSpacing = 5.0;
// Both limits are exceeded, not reached: the path is judged from its 16th point on, and then only
// with at least 6 counted since the last reduction of the counter.
const int kPivotJudgedAfter = 15;
const int kPivotNewPoints = 5;

QString Tr(const char* text)
{
    return QCoreApplication::translate("CGenerationThread", text);
}

// The member pointer names the entry to read, so the check for missing preferences stands in one
// place.
int PreferenceInt(CPreferencesEntry<int> CPreferences::*entry, int fallback)
{
    return g_pPreferences ? static_cast<int>((g_pPreferences->*entry).Get()) : fallback;
}

double PreferenceDouble(CPreferencesEntry<double> CPreferences::*entry, double fallback)
{
    return g_pPreferences ? static_cast<double>((g_pPreferences->*entry).Get()) : fallback;
}

CPosition Held(const ENUPoint& p)
{
    CPosition position;
    position.SetENU(p.east, p.north, p.up);
    position.SetLLAHeld(true);
    return position;
}

// With either end unset the result is the null value instead of a heading computed from null
// coordinates.
double Bearing(const ENUPoint& a, const ENUPoint& b)
{
    if (FPL_PointIsNull(&a) || FPL_PointIsNull(&b))
        return kFPLNullDouble;
    return FPL_Heading(&a, &b);
}

} // namespace

// Used for the prompt's text and for the check in CheckDefinition, so both follow one rule. For
// the pivot a swath width of 30 gives 154, as 4 times 30 is only 120; a width of 40 gives 160.
double CGenerationThread::MinimumDistanceFromA(int pattern, double swathWidth)
{
    if (pattern != ePTRN_PIVOT_ACB_AUTO)
        return 50.0;
    return std::max({50.0, 4.0 * swathWidth, 154.0});
}

QString CGenerationThread::DistanceText(double metres, int units)
{
    // Whole metres down to a multiple of 5, or whole feet down to a
    // multiple of 10, with the units' own label.
    const CUnitsConverter converter(units);
    // The cast drops the fraction before the step is applied: 154 m reads 150, and 50 m, about
    // 164.04 feet, reads 160.
    const int whole = static_cast<int>(converter.DistanceToDisplay(metres, CUnitsConverter::eShortUnits));
    const int step = units == 0 ? 5 : 10;
    return WithUnitName(QString::number(whole - whole % step), converter.GetDistanceLabel());
}

// An empty result means that no prompt is due, and ShowPrompt relies on it. The number of prompts
// already shown silences the repeated ones: the A point hint of the headland and FreeForm patterns
// appears only while fewer than two were shown.
QString CGenerationThread::PromptText(int pattern, int command, int promptsShown, double minimumDistance, int units)
{
    QString text;
    switch (pattern) {
    case ePTRN_HEADLAND_AB_AUTO:
        if (command == eCmdPointA) {
            if (promptsShown < 2)
                text = Tr("Drive at least %DIST% away from the A point to set the B point, or use A+ now.");
        } else if (promptsShown == 0) {
            text = Tr("Press Record to start the Headland. Then press the Infill button to set the A and B points "
                      "before closing.") +
                   " " + Tr("The Record button can be used to create straight segments in the Headland.");
        }
        break;
    case ePTRN_EQUIDISTANT_CURVES:
    case ePatternContour:
        text = Tr("Drive at least %DIST% away from the A point to set the B point. The Record button can be used to "
                  "create straight segments in the Curve.");
        break;
    case ePTRN_PIVOT_ACB_AUTO:
        text = Tr("Drive at least %DIST% away from the A point on an outer Tower Rut to set the B point.");
        break;
    case ePTRN_FREEFORM:
        if (command == eCmdFreeformPrompt)
            text = Tr("Press FreeForm button to start a FreeForm curve. Press FreeForm again to complete, or "
                      "auto-complete with a U-Turn.") +
                   " " + Tr("Press the A button to start a regular straight AB line in your field.");
        else if (command == eCmdPointA && promptsShown < 2)
            text = Tr("Drive at least %DIST% away from the A point to set the B point.");
        break;
    default:
        text = Tr("Drive at least %DIST% away from the A point to set the B point, or use A+ now.");
        break;
    }
    // The distance goes in after translation, so the lookup uses the fixed text with its
    // placeholder. Replacing it earlier would give a different key for each distance.
    text.replace("%DIST%", DistanceText(minimumDistance, units));
    return text;
}

void CGenerationThread::ShowPrompt(int command)
{
    const QString text = PromptText(m_Pattern, command, m_PromptCount, MinimumDistanceFromA(m_Pattern, SwathWidth()),
                                    PreferenceInt(&CPreferences::m_globalSettingsUnits, 0));
    // Leaves before the counter, so a prompt that was not shown does not use up one of the allowed
    // ones.
    if (text.isEmpty())
        return;
    ShowBox(eBoxOperatorPrompt, 1, text);
    ++m_PromptCount;
}

// ---------------------------------------------------------------------------
// Commands

void CGenerationThread::OnOperatorCommand(const SThreadedMessagePtr& message)
{
    // The message's sub-type is the command. The message itself is passed on only for points and
    // closing, where its positions are needed.
    const int command = message->m_SubType;
    switch (command) {
    case eCmdAutoguideOn:
        // For FreeForm, steering switches the library's logging on and off. For the other
        // patterns, switching it on ends tracking and switching it off asks for the AB line to be
        // extended.
        if (LockedPattern() == ePTRN_FREEFORM) {
            FPL_ScopedLock lock;
            FPL_SetFreeformLogging();
        } else {
            m_bTracking = false;
        }
        break;
    case eCmdAutoguideOff:
        if (LockedPattern() == ePTRN_FREEFORM) {
            FPL_ScopedLock lock;
            FPL_ClearFreeformLogging();
        } else {
            Send(std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpExtendABLine));
        }
        break;
    case eCmdRecordOn:
        m_bRecordOn = true;
        CheckFieldOrigin();
        break;
    case eCmdRecordOff:
    case eCmdRecordOff2: m_bRecordOn = false; break;
    case eCmdPointA:
        if (PreferenceInt(&CPreferences::m_pattern, 0) != 3) {
            FPL_ScopedLock lock;
            FPL_ClearRecordedPath();
        }
        ShowPrompt(eCmdPointA);
        SetDefining(true);
        m_bPivotPathValid = false;
        PointsAndClosing(command, message.get());
        // B stays barred until CheckDefinition finds the vehicle far enough from the A point just
        // set.
        m_bBPointAllowed = false;
        CheckFieldOrigin();
        break;
    case eCmdPointB:
    case eCmdCloseOrComplete:
        PointsAndClosing(command, message.get());
        m_bBPointAllowed = true;
        // A headland is still open after B, because its boundary must be closed as well; only the
        // close command ends its definition. For the other patterns B ends it.
        if (command == eCmdCloseOrComplete || m_Pattern != ePTRN_HEADLAND_AB_AUTO)
            SetDefining(false);
        break;
    case eCmdCancelDefinition: CancelDefinition(); break;
    case eCmdStartRecording:
        // Ignored while a definition is under way, since clearing the path would throw away what
        // has been driven for it.
        if (!IsDefining()) {
            {
                FPL_ScopedLock lock;
                FPL_ClearRecordedPath();
            }
            SetDefining(true);
            ShowPrompt(eCmdStartRecording);
        }
        break;
    // The message only says that the pause changed; the state itself is read afresh under the
    // lock.
    case eCmdPauseChanged: m_bPaused = LockedPauseSet(); break;
    case eCmdFreeformPrompt: ShowPrompt(eCmdFreeformPrompt); break;
    default: break;
    }
}

// Brings everything back to the state before A was pressed: recording off, path, A and reference
// point empty, and B no longer barred. The lock's block ends before the pattern is reset, as in
// MakeNewSwath.
void CGenerationThread::CancelDefinition()
{
    m_bRecordOn = false;
    SetDefining(false);
    {
        FPL_ScopedLock lock;
        FPL_ClearRecordedPath();
        FPL_ClearPointA();
        _fpl_Field.ReferencePoint = kFPLNullENU;
    }
    m_bBPointAllowed = true;
    ResetLibraryPattern(m_Pattern);
}

// A is stored and the method returns. B and closing go on to MakeNewSwath, except for a headland's
// B, which is only stored, and a FreeForm close, which the library finishes itself. For A and B
// the message must be an SIO2PosMessage, because the cast below does not check it.
void CGenerationThread::PointsAndClosing(int command, const SThreadedMessage* message)
{
    if (m_recentVehiclePos._enu_Nature != eBoomPos) {
        CProgramLog(__LINE__, __FILE__).LogAndAssert("%s", "m_recentVehiclePos._enu_Nature == eBoomPos");
        return;
    }
    const float fixTime = m_pLastGPSData ? static_cast<float>(m_pLastGPSData->m_Time) : 0.0f;
    if (command == eCmdCloseOrComplete && m_Pattern == ePTRN_FREEFORM) {
        // Works on a copy, so adding the last fix and the antenna offset leaves the thread's own
        // vehicle position unchanged.
        FPL_VehicleFix state = m_recentVehiclePos;
        if (m_pLastGPSData)
            state.local = m_pLastGPSData->m_Position.GetENU();
        const double offset = GuidanceServices::CurrentImplement().getAntennaLeftRightOffset();
        if (offset != 0.0 && std::isfinite(state.heading) && std::fabs(state.heading) < 1e37) {
            // Headings run clockwise from north, so a quarter turn more points to the right of
            // travel. With heading 0 and an offset of 0.5 the point moves 0.5 east and not north.
            // Without a usable heading the offset is left out.
            state.local.east += offset * std::sin(state.heading + kFPLHalfPi);
            state.local.north += offset * std::cos(state.heading + kFPLHalfPi);
        }
        if (std::fabs(state.position.latitude) <= 90.0) {
            FPL_ScopedLock lock;
            FPL_SetTimeOfDay(fixTime);
            FPL_RecordPathPoint(&state);
        }
        FPL_CloseFreeformPass();
        FPL_ScopedLock lock;
        // The recorded path is emptied only after the pass has been closed, and the return keeps
        // MakeNewSwath from running for it.
        FPL_ClearRecordedPath();
        return;
    }
    if (command == eCmdPointA || command == eCmdPointB) {
        auto* points = static_cast<const SIO2PosMessage*>(message);
        CPosition pressed = command == eCmdPointA ? points->m_Position1 : points->m_Position2;
        const LLAPoint lla = pressed.GetLLA();
        // Written as "not within 90" so that a latitude that is not a number is refused too; a
        // plain "greater than 90" would let it through.
        if (pressed.IsNull() || !(std::fabs(lla.latitude) <= 90.0) || !std::isfinite(lla.longitude)) {
            CProgramLog::Log(eLogWarning, "%c Point refused: no usable position", command == eCmdPointA ? 'A' : 'B');
            return;
        }
        FPL_VehicleFix state;
        state.position = lla;
        state.heading = m_recentVehiclePos.heading;
        state.speed = m_recentVehiclePos.speed;
        // The local coordinates stay null: the pressed spot is handed over as latitude and
        // longitude only, and marked as a direct position.
        state.local = kFPLNullENU;
        state._enu_Nature = eDirectPos;
        if (m_Pattern != ePTRN_HEADLAND_AB_AUTO) {
            // The library gets a copy by pointer, so whatever it does to the record, the fix used
            // for A or B below stays as built. For a headland the pressed points are kept out of
            // the recorded path.
            FPL_VehicleFix recorded = state;
            FPL_ScopedLock lock;
            FPL_SetTimeOfDay(fixTime);
            FPL_RecordPathPoint(&recorded);
        }
        const char which = command == eCmdPointA ? 'A' : 'B';
        CProgramLog::Log(eLogInfo, "%c Point Set: %s", which, pressed.ToLLAString().c_str());
        if (command == eCmdPointA) {
            FPL_ScopedLock lock;
            FPL_SetPointA(&state);
            // Copied from the library's own A, so it has to follow the call that sets it.
            _fpl_Field.ReferencePoint = _fpl_Field.PointA;
            return;
        }
        CPosition local;
        local.SetLLA(lla, true);
        const ENUPoint pressedLocal = local.GetENU();
        {
            FPL_ScopedLock lock;
            // The preference is in degrees and the library's field in radians: 90 becomes half of
            // pi.
            _fpl_Field.ABHeading = PreferenceDouble(&CPreferences::m_aHeading, 0.0) * kFPLPi / 180.0;
            // The negated test also catches a length that is not a number, which a plain "less
            // than 50" would leave in place.
            if (!(_fpl_Field.ABLength >= 50.0))
                _fpl_Field.ABLength = 50.0;
            // Cleared first so that no B of an earlier definition remains. If the parallel
            // pattern's test below fails, B stays unset and the line has to come from A with the
            // heading and length set above.
            FPL_ClearPointB();
            if (m_Pattern == ePTRN_PARALLEL_AB) {
                const ENUPoint a = _fpl_Field.PointA;
                // More than 50 m from A; a point pressed at 50 m comes back
                // from the plane's round trip a few nanometres either side.
                constexpr double kRoundTripSlack = 1e-6; // m
                if (!FPL_PointIsNull(&a) && LocalPointUsable(pressedLocal) &&
                    std::hypot(pressedLocal.east - a.east, pressedLocal.north - a.north) > 50.0 + kRoundTripSlack)
                    FPL_SetPointB(&state);
            } else if (m_Pattern == ePTRN_PIVOT_ACB_AUTO) {
                // For a pivot the pressed B serves only as a point of the recorded path, added
                // above; the stored B takes A's place, and the circle is fitted to the path.
                FPL_CopyPointAToB();
            } else {
                FPL_SetPointB(&state);
            }
        }
        if (m_Pattern == ePTRN_HEADLAND_AB_AUTO)
            return;
    }
    MakeNewSwath(command);
}

// Gathers the points of the definition, clears the old swaths, lets the library make the pattern
// and then completes the record from the result. Storing and sending come last. The library lock
// is taken in separate blocks, so that FPL_MakePattern and the file writing run without a lock
// held here.
void CGenerationThread::MakeNewSwath(int command)
{
    (void)command;
    auto record = std::make_shared<SSwathLine>();
    {
        FPL_ScopedLock lock;
        if (m_Pattern == ePTRN_PARALLEL_AB) {
            // Only A goes in now. B can still be unset at this point and is added once the pattern
            // has been made.
            if (!FPL_PointIsNull(&_fpl_Field.PointA))
                record->lineData.push_back(Held(_fpl_Field.PointA));
        } else {
            const int n = FPL_GetRecordedPointCount();
            record->lineData.reserve(static_cast<size_t>(std::max(n, 0)));
            for (int i = 0; i < n; ++i)
                record->lineData.push_back(Held(_fpl_RecordedPath[i]));
        }
        FPL_ClearHeadlandSwaths();
        // FreeForm skips this and the reset below, so the curves completed earlier stay in the
        // table.
        if (m_Pattern != ePTRN_FREEFORM)
            FPL_ClearMainSwaths();
    }
    if (m_Pattern != ePTRN_FREEFORM)
        ResetLibraryPattern(m_Pattern);
    if (m_Pattern == ePTRN_PIVOT_ACB_AUTO) {
        // The pivot comes from the circle through the recorded path.
        FPL_ScopedLock lock;
        // A failed fit is not reported here. It marks the pattern as undefined, and the failure of
        // FPL_MakePattern below brings up the box.
        if (!FPL_FitPivotCircle())
            _fpl_Field.PatternDefined = false;
    }
    const bool made = FPL_MakePattern();
    // Nothing is stored or announced on failure, and the record is dropped with the return.
    if (!made) {
        if (m_Pattern == ePTRN_PIVOT_ACB_AUTO)
            ShowBox(eBoxPivotFailure, 2, Tr("Recorded path failed to define a circular pivot."));
        CProgramLog::Log(eLogDetail, "New swath not defined: the library could not make the pattern");
        return;
    }
    CProgramLog::Log(eLogDetail, "New AB Swath defined.");
    m_bRecordOn = false;
    std::shared_ptr<SSwathLine> boundary;
    // Stays null except for the parallel pattern, so no other pattern changes the heading
    // preference below.
    double lineHeadingDegrees = kFPLNullDouble;
    {
        FPL_ScopedLock lock;
        if (m_Pattern == ePTRN_HEADLAND_AB_AUTO) {
            const ENUPoint a = _fpl_Field.PointA, b = _fpl_Field.PointB;
            // The recorded path gathered above is replaced: a headland's line is just A to B, and
            // its driven outline goes into the separate boundary record.
            record->lineData.clear();
            record->lineData.push_back(Held(a));
            record->lineData.push_back(Held(b));
            record->length = FPL_Distance2D(&a, &b);
            record->dist1 = 0.0;
            record->dist2 = Bearing(a, b);
            const int perimeter = FPL_GetBoundaryPointCount();
            if (perimeter > 0) {
                boundary = std::make_shared<SSwathLine>();
                for (int i = 0; i < perimeter; ++i)
                    boundary->lineData.push_back(Held(FPL_GetBoundaryPoint(static_cast<int16_t>(i))));
                CProgramLog::Log(eLogDetail, "Boundary Perimeter has %d points", perimeter);
                boundary->length = FPL_GetCachedFieldPerimeter();
                boundary->dist1 = FPL_GetCachedFieldArea();
                // The total width of the headland: a swath width of 12 with 2 headlands gives 24.
                // In a boundary record the other two values are the perimeter and the area.
                boundary->dist2 = SwathWidth() * PreferenceInt(&CPreferences::m_headlands, 1);
            }
            if (_fpl_HeadlandSwath[0].pPoint)
                FPL_ResampleSwath(&_fpl_HeadlandSwath[0], kResampleSpacing, 0);
            // Starts at 1 because swath 0 is the one just resampled and has to stay.
            for (int i = 1; i < kFPLHeadlandTableSize; ++i)
                FPL_EmptySwath(&_fpl_HeadlandSwath[i]);
        } else {
            if (m_Pattern == ePTRN_PARALLEL_AB) {
                // Turned back from radians to degrees, the unit in which the preference is kept.
                lineHeadingDegrees = _fpl_Field.ABHeading / (kFPLPi / 180.0);
                record->lineData.push_back(Held(_fpl_Field.PointB));
            } else if (m_Pattern == ePTRN_EQUIDISTANT_CURVES) {
                FPL_Swath& base = _fpl_MainSwath[kFPLMainSwathIndexOfZero];
                if (base.pPoint) {
                    // To the tolerance the swaths are built to from it: at 5 m
                    // alone a chord cuts 4 cm off a curve of 80 m.
                    FPL_ScopedSwathChordTolerance tolerance(kFPLCurveChordTolerance);
                    FPL_ResampleSwath(&base, kResampleSpacing, 0);
                }
                // All swaths in use but the base are emptied, as they no longer match it after the
                // resampling.
                for (int i = 0; i < kFPLMainSwathsInUse; ++i)
                    if (i != kFPLMainSwathIndexOfZero)
                        FPL_EmptySwath(&_fpl_MainSwath[i]);
            }
            record->dist1 = 0.0;
            if (m_Pattern == ePTRN_PIVOT_ACB_AUTO) {
                const double fitted = FPL_GetPivotRadius();
                // The fitted circle is widened by the edge distance up to the limit: 400 with an
                // edge of 6 gives 406, while 1608 with 6 stops at about 1609.34. The result goes
                // back to the library, so its pivot and the stored record have the same radius.
                record->dist1 = std::min(fitted + m_PivotEdgeDistance, kMaxPivotRadius);
                FPL_SetPivotRadius(record->dist1);
                const ENUPoint c = FPL_GetPivotCentre();
                CProgramLog::Log(eLogDetail, "Pivot center: %s", Held(c).ToLLAString().c_str());
            }
            if (m_Pattern == ePatternContour || m_Pattern == ePTRN_FREEFORM)
                FPL_ClearPointA();
            record->length = FPL_GetABLength();
            record->dist2 = Bearing(_fpl_Field.PointA, _fpl_Field.PointB);
        }
    }
    // The line's heading becomes the A+ heading offered next time.
    if (g_pPreferences && std::isfinite(lineHeadingDegrees) && std::fabs(lineHeadingDegrees) < 1e37)
        g_pPreferences->m_aHeading.Set(lineHeadingDegrees);
    if (m_Pattern == ePTRN_FREEFORM) {
        // The newest curve is the last one in the count and becomes the current swath. A count of
        // 0 gives -1 and leaves the current swath alone.
        const int16_t newest = static_cast<int16_t>(FPL_GetRecordedSwathCount() - 1);
        if (newest >= 0)
            FPL_SetCurrentSwath({newest, eSwathCurvedMain});
    }
    // The field's files are written without the library lock held: the
    // guidance thread is never kept waiting on the card.
    if (record->lineData.size() >= 2)
        GenerationServices::StoreSwath(*record);
    else
        CProgramLog::Log(eLogWarning, "New swath not stored: %d point(s)", static_cast<int>(record->lineData.size()));
    // The receivers share this very record and get it as const, so it must not be changed after
    // sending. It is sent even when it was too short to be stored.
    Send(std::make_shared<SVoidPtrMessage>(kOperationEventMessage, eOpNewSwath,
                                           std::shared_ptr<const SSwathLine>(record)));
    if (boundary) {
        // The boundary is stored both as a swath and as the boundary, and announced by two events
        // to match.
        GenerationServices::StoreSwath(*boundary);
        GenerationServices::StoreBoundary(*boundary);
        Send(std::make_shared<SVoidPtrMessage>(kOperationEventMessage, eOpNewSwath,
                                               std::shared_ptr<const SSwathLine>(boundary)));
        Send(std::make_shared<SVoidPtrMessage>(kOperationEventMessage, eOpNewBoundarySwath,
                                               std::shared_ptr<const SSwathLine>(boundary)));
    }
    // Comes last, so that whoever reacts to the change has already been sent the new lines.
    Send(std::make_shared<SThreadedMessage>(kOperationEventMessage, eOpSwathsChanged));
}

// ---------------------------------------------------------------------------
// Checks while a definition is driven

void CGenerationThread::CheckDefinition()
{
    // Judges a pivot's path while it is recorded, once B's minimum distance has been passed. The
    // distance check further down works on its own and comes second, so the path is first judged
    // on the call after the one that allows B.
    if (m_bRecordOn && m_bBPointAllowed && m_Pattern == ePTRN_PIVOT_ACB_AUTO) {
        bool counts = false;
        // Starts from the last verdict, so with too few new points the result is unchanged and
        // nothing is sent.
        bool result = m_bPivotPathValid;
        {
            FPL_ScopedLock lock;
            const int n = FPL_GetRecordedPointCount();
            counts = n > kPivotJudgedAfter;
            if (counts && _fpl_RecordReductionCounter > kPivotNewPoints)
                result = PivotPathTest(_fpl_RecordedPath, n, SwathWidth() / 2.0) > 0;
        }
        // Only a change of verdict is announced. A path that has not yet been a pivot stays
        // silent; one that was and no longer is also stops the recording and shows the box.
        if (counts && result != m_bPivotPathValid) {
            Send(std::make_shared<SThreadedMessage>(kNoticeMessage, result ? eNoticeBPointAllowed : eNoticeNotAPivot));
            CloseBox(eBoxOperatorPrompt);
            if (m_bPivotPathValid) {
                m_bRecordOn = false;
                ShowBox(eBoxPivotFailure, 2, Tr("Recorded path has deviated too far from a circular pivot."));
            }
            m_bPivotPathValid = result;
        }
    }
    if (!m_bBPointAllowed) {
        ENUPoint a;
        {
            FPL_ScopedLock lock;
            // A is copied under the lock, so the distance is worked out without holding it.
            a = _fpl_Field.PointA;
        }
        const ENUPoint v = m_recentVehiclePos.local;
        if (!FPL_PointIsNull(&a) && LocalPointUsable(v) &&
            std::hypot(v.east - a.east, v.north - a.north) > MinimumDistanceFromA(m_Pattern, SwathWidth())) {
            m_bBPointAllowed = true;
            // A pivot gets no notice here, because distance alone does not permit B: the path test
            // above sends it once the path fits a circle.
            if (m_Pattern != ePTRN_PIVOT_ACB_AUTO) {
                Send(std::make_shared<SThreadedMessage>(kNoticeMessage, eNoticeBPointAllowed));
                CloseBox(eBoxOperatorPrompt);
            }
        }
    }
}

// Warns when the vehicle is far from the origin of the local plane while the field has no origin
// of its own. Without a plane, or with a usable origin in the field, there is nothing to warn of.
void CGenerationThread::CheckFieldOrigin()
{
    if (!FPL_ltp_origin_is_set())
        return;
    CField* field = GuidanceServices::Field();
    CPosition origin;
    if (field && field->GetFieldOrigin(origin))
        return;
    const ENUPoint v = m_recentVehiclePos.local;
    if (!LocalPointUsable(v))
        return;
    // An unusable height counts as 0, so it can neither cause nor suppress the warning. At 300
    // east and 400 north the distance is exactly 500 and no box appears; any height on top of that
    // brings it up.
    const double up = std::isfinite(v.up) && std::fabs(v.up) < 1e37 ? v.up : 0.0;
    if (std::sqrt(v.east * v.east + v.north * v.north + up * up) > kFieldOriginWarningDistance)
        ShowBox(eBoxFieldOriginWarning, 1, Tr("Please reopen this field before defining swaths."));
}
