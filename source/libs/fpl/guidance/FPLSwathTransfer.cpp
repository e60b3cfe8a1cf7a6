// Swath transfer to the steering controller.
//
// Everything the consumer gets is assembled under the library lock and
// delivered after the lock is released: a callback that asks the library for
// anything (a swath, the guidance record) must not find the lock taken by its
// own caller.
#include "libs/fpl/guidance/FPLSwathTransfer.h"

#include "libs/fpl/guidance/FPLCrossTrack.h"
#include "libs/fpl/base/FPLGeometry.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/swaths/FPLPivot.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLSwaths.h"
#include "libs/fpl/swaths/FPLVehicle.h"

namespace {

constexpr int32_t kPatternUnboundedContour = 5;
// The marker kFPLTransferNothingSent lies far below both limits, so a cleared window is neither
// unwrapped nor taken for a real index.
constexpr int kNoWindowBelow = -998;   // a window end below this means "none"
constexpr int kUnwrapLimit = -999;     // ring indexes above this are real ones

// Guarded by the library lock.
struct TransferState
{
    FPL_NewSwathCallback newSwath = nullptr;
    FPL_NewSectionCallback newSection = nullptr;
    FPL_NewPivotCallback newPivot = nullptr;
    int lastNumber = -9999;
    int32_t lastKind = 0;
    // The window is the middle one of the sections sent: the index of its first point and the
    // index after its last. On a ring that runs over the seam the end is smaller than the start.
    int windowStart = kFPLTransferNothingSent;
    int windowEnd = kFPLTransferNothingSent;
};
TransferState g_Transfer;

// Up to three sections decided under the lock, delivered after it.
struct PendingSections
{
    // Three is the most UpdateSections adds: the section at the vehicle, the one before it and the
    // one after it.
    FPL_NewSectionData sections[3];
    int count = 0;
    FPL_NewSectionCallback callback = nullptr;

    // The records live in this object, so a consumer must copy what it wants to keep before its
    // callback returns.
    void Deliver() const
    {
        if (!callback)
            return;
        for (int i = 0; i < count; ++i)
            callback(&sections[i]);
    }
};

bool Usable(const FPL_Swath* s)
{
    return s && s->pPoint && s->PointCount >= 2;
}

LLAPoint ToLla(const FPL_SwathPoint& p)
{
    return FPL_ltp_enu_to_lla(ENUPoint{p.east, p.north, p.up});
}

int PositiveMod(int a, int m)
{
    // The remainder takes the sign of a: -3 and 100 give -3, which becomes 97. m must be above
    // zero.
    const int r = a % m;
    return r < 0 ? r + m : r;
}

bool IsNullId(const FPL_SwathId* id)
{
    return FPL_SwathIdsEqual(*id, kFPLNullSwathId);
}

bool IsLastStarted(const FPL_SwathId* id)
{
    return g_Transfer.lastNumber == id->number && g_Transfer.lastKind == id->kind;
}

// Fills one section record; false when the swath or start gives nothing to
// send. Called with the library lock held.
bool BuildSection(const FPL_Swath* s, const FPL_SwathId* id, int start, FPL_NewSectionData* out)
{
    if (!Usable(s))
        return false;
    const int n = s->PointCount;
    *out = FPL_NewSectionData{};
    out->swathNumber = id->number;
    switch (id->kind) {
    case eSwathCurvedMain: {
        // Near the end the section gets shorter: with n = 20 and start = 18 it carries 2 points.
        // Unlike on a ring, a start outside the swath is refused, not wrapped.
        if (start < 0 || start >= n)
            return false;
        const int count = (n - start < kFPLSectionPoints) ? n - start : kFPLSectionPoints;
        out->pointCount = n;
        out->sectionCount = count;
        out->startIndex = start;
        for (int j = 0; j < count; ++j)
            out->points[j] = ToLla(s->pPoint[start + j]);
        return true;
    }
    // Two ends describe a straight swath, so start is ignored and points between them are not
    // sent.
    case eSwathMain:
        out->pointCount = 2;
        out->sectionCount = 2;
        out->startIndex = 0;
        out->points[0] = ToLla(s->pPoint[0]);
        out->points[1] = ToLla(s->pPoint[n - 1]);
        return true;
    case eSwathHeadland: {
        // The last point of a ring repeats the first one.
        const int m = n - 1;
        const int count = (n < kFPLSectionPoints) ? m : kFPLSectionPoints;
        // The start is wrapped into the ring and the section runs on across the seam: with m = 20
        // and first = 15 it holds points 15 to 19 and 0 to 3.
        const int first = PositiveMod(start, m);
        out->pointCount = m;
        out->sectionCount = count;
        out->startIndex = first;
        for (int j = 0; j < count; ++j)
            out->points[j] = ToLla(s->pPoint[(first + j) % m]);
        return true;
    }
    default:
        return false;
    }
}

// The window logic; with allowStart a swath that is not the one last
// started is started first.
void UpdateSections(const FPL_SwathId* id, bool allowStart)
{
    if (!id || FPL_GetPattern() == ePTRN_PIVOT_ACB_AUTO || IsNullId(id))
        return;
    FPL_Swath* s = FPL_GetSwath(*id);
    if (!s)
        return;
    PendingSections pending;
    FPL_Lock();
    if (!Usable(s)) {
        FPL_Unlock();
        return;
    }
    // FPL_SendSwath takes the lock itself, so it is released first. That function calls back here
    // with allowStart false, which keeps the two from calling each other endlessly.
    if (g_Transfer.lastNumber == kFPLTransferNothingSent || !IsLastStarted(id)) {
        FPL_Unlock();
        if (allowStart)
            FPL_SendSwath(id);
        return;
    }
    const bool ring = id->kind == eSwathHeadland;
    const int N = ring ? s->PointCount - 1 : s->PointCount;
    // Straight swaths and short curves went over as one section already.
    if ((id->kind != eSwathCurvedMain && !ring) || N <= kFPLSectionPoints) {
        FPL_Unlock();
        return;
    }
    int k = FPL_GetSegmentHint();
    // The hint may lie outside the swath: a ring wraps it, a curve clamps it to 0..N-1.
    k = ring ? PositiveMod(k, N) : (k < 0 ? 0 : (k >= N ? N - 1 : k));
    int start = g_Transfer.windowStart;
    int end = g_Transfer.windowEnd;
    if (ring) {
        // Unwrap so that the window and the vehicle compare along one run.
        k += 2 * N;
        if (start > kUnwrapLimit)
            start += 2 * N;
        if (end > kUnwrapLimit)
            end += 2 * N;
        if (start > kUnwrapLimit && end > kUnwrapLimit) {
            // With N = 100 a stored window of 95 to 4 becomes 295 to 304. A vehicle at 2 becomes
            // 202 and then 302, inside the window instead of almost a lap behind it.
            if (end < start)
                end += N;
            if (k < start - N / 2)
                k += N;
            if (k > end + N / 2)
                k -= N;
        }
    }
    auto add = [&](int at) {
        // A refused section leaves its slot free for the next one.
        if (BuildSection(s, id, at, &pending.sections[pending.count]))
            ++pending.count;
    };
    // More than 18 points (two sections) outside the window a curve starts afresh; nearer than
    // that it slides one section per call. With a window of 46 to 55, index 74 restarts and 73
    // slides. A ring restarts only when its window was cleared.
    const bool restart = start < kNoWindowBelow || (!ring && (k + 18 < start || end < k - 18));
    if (restart) {
        // The section at the vehicle goes first, beginning four points behind it, then the one
        // before, then the one after. With N = 100 and k = 50 they start at 46, 37 and 55, and the
        // window is 46 to 55.
        start = k - 4;
        if (!ring) {
            if (k < 5)
                start = 0;
            // Pulls the section back so that it stays full: with N = 100 and k = 98 it starts at
            // 91, not 94. N is above nine here, so the start cannot become negative.
            if (start + kFPLSectionPoints > N)
                start = N - kFPLSectionPoints;
        }
        add(start);
        if (start > 0 && start < kFPLSectionPoints)
            add(0);
        else if (start >= kFPLSectionPoints)
            add(start - kFPLSectionPoints);
        end = start + kFPLSectionPoints;
        if (end < N || ring)
            add(end);
        else
            end = N;
    } else if (k < start) {
        // The section before the window went over earlier, so only the one beyond it is missing:
        // 46 to 55 becomes 37 to 46 and the section at 28 is sent.
        end = start;
        start = start < kFPLSectionPoints ? 0 : start - kFPLSectionPoints;
        add(start < kFPLSectionPoints ? 0 : start - kFPLSectionPoints);
    } else if (end < k) {
        // Forwards, 46 to 55 becomes 55 to 64 and the section at 64 is sent. At the end of a curve
        // the window stops at N and nothing is left to send.
        start = end;
        end += kFPLSectionPoints;
        if (end < N || ring)
            add(end);
        else
            end = N;
    }
    if (ring) {
        // Stored indexes stay within one lap; the next call unwraps them again.
        start = PositiveMod(start, N);
        end = PositiveMod(end, N);
    }
    g_Transfer.windowStart = start;
    g_Transfer.windowEnd = end;
    pending.callback = g_Transfer.newSection;
    FPL_Unlock();
    pending.Deliver();
}

} // namespace

bool FPL_SetSwathCallbacks(short lastNumber, FPL_NewSwathCallback newSwath, FPL_NewSectionCallback newSection,
                           FPL_NewPivotCallback newPivot)
{
    FPL_Lock();
    g_Transfer.newSwath = newSwath;
    g_Transfer.newSection = newSection;
    g_Transfer.newPivot = newPivot;
    g_Transfer.lastNumber = lastNumber;
    // An id counts as started only when number and kind both match, so the given number alone does
    // not hold back a swath of another kind.
    g_Transfer.lastKind = 0;
    g_Transfer.windowStart = kFPLTransferNothingSent;
    g_Transfer.windowEnd = kFPLTransferNothingSent;
    FPL_Unlock();
    return true;
}

FPL_SwathTransferState FPL_GetSwathTransferState()
{
    FPL_Lock();
    const FPL_SwathTransferState state{g_Transfer.lastNumber, g_Transfer.lastKind, g_Transfer.windowStart,
                                       g_Transfer.windowEnd};
    FPL_Unlock();
    return state;
}

void FPL_SendSwathStart(const FPL_SwathId* id, FPL_NewSwathData* data)
{
    if (!id || !data)
        return;
    FPL_Lock();
    // Recorded before the callback runs, so a callback that asks for an update finds this id
    // already started. It is recorded even when no callback is set.
    g_Transfer.lastNumber = id->number;
    g_Transfer.lastKind = id->kind;
    g_Transfer.windowStart = kFPLTransferNothingSent;
    g_Transfer.windowEnd = kFPLTransferNothingSent;
    const FPL_NewSwathCallback callback = g_Transfer.newSwath;
    FPL_Unlock();
    if (callback)
        callback(data);
}

void FPL_SendSwathSection(const FPL_SwathId* id, short start)
{
    if (!id)
        return;
    FPL_Swath* s = FPL_GetSwath(*id);
    if (!s)
        return;
    FPL_NewSectionData section;
    FPL_Lock();
    // Sends the section without touching the window, which the callers keep themselves.
    const bool built = BuildSection(s, id, start, &section);
    const FPL_NewSectionCallback callback = g_Transfer.newSection;
    FPL_Unlock();
    if (built && callback)
        callback(&section);
}

void FPL_SendSwath(const FPL_SwathId* id)
{
    if (!id)
        return;
    const int32_t pattern = FPL_GetPattern();
    if (pattern == ePTRN_PIVOT_ACB_AUTO) {
        const ENUPoint centre = FPL_GetPivotCentre();
        const ENUPoint a = _fpl_Field.PointA;
        if (FPL_PointIsNull(&centre) || FPL_PointIsNull(&a)) {
            FPL_Log(5, "Swath transfer: no pivot defined to send");
            return;
        }
        ENUPoint ahead;
        // The heading from the centre to A plus a quarter turn: with A due north of the centre,
        // the point lies 1 m east of A.
        FPL_ProjectPoint(&a, FPL_NormalizeHeading(FPL_Heading(&centre, &a) + kFPLHalfPi), 1.0, &ahead);
        FPL_NewPivotData pivot{};
        pivot.pointA = FPL_ltp_enu_to_lla(a);
        pivot.directionPoint = FPL_ltp_enu_to_lla(ahead);
        pivot.centre = FPL_ltp_enu_to_lla(centre);
        pivot.radius = FPL_GetPivotRadius();
        pivot.value = 3;
        FPL_Lock();
        // The marker takes the place of a swath number, so the first ordinary swath after a pivot
        // pattern is started anew. Nothing holds back a repeat: another call sends the record
        // again.
        g_Transfer.lastNumber = kFPLTransferPivotSent;
        g_Transfer.lastKind = eSwathCurvedMain;
        const FPL_NewPivotCallback callback = g_Transfer.newPivot;
        FPL_Unlock();
        if (callback)
            callback(&pivot);
        return;
    }
    FPL_Lock();
    // Contour and FreeForm swaths change under the same id: start them anew.
    if (pattern == kPatternUnboundedContour || pattern == ePTRN_FREEFORM)
        g_Transfer.lastNumber = kFPLTransferAlwaysRestart;
    const bool same = IsLastStarted(id);
    FPL_Unlock();
    if (same || IsNullId(id)) {
        // With a null id the consumer gets a record whose two ends are both the vehicle position;
        // while that position is null, nothing goes out.
        if (IsNullId(id)) {
            const ENUPoint vehicle = FPL_GetVehiclePosition();
            if (!FPL_PointIsNull(&vehicle)) {
                FPL_NewSwathData none{};
                none.swathNumber = 0;
                none.pointCount = 2;
                none.shape = eTransferShapeNone;
                none.firstPoint = FPL_ltp_enu_to_lla(vehicle);
                none.lastPoint = none.firstPoint;
                FPL_SendSwathStart(id, &none);
            }
        }
        return;
    }
    FPL_Swath* s = FPL_GetSwath(*id);
    if (!s)
        return;
    FPL_NewSwathData data{};
    FPL_Lock();
    if (!Usable(s)) {
        FPL_Unlock();
        return;
    }
    // What is needed from the points is copied before the lock is released, because they may
    // change afterwards.
    const int n = s->PointCount;
    data.swathNumber = id->number;
    data.pointCount = n;
    data.firstPoint = ToLla(s->pPoint[0]);
    data.lastPoint = ToLla(s->pPoint[n - 1]);
    FPL_Unlock();
    switch (id->kind) {
    case eSwathCurvedMain:
        data.shape = eTransferShapeCurve;
        break;
    case eSwathMain:
        data.shape = eTransferShapeLine;
        data.pointCount = 2;
        break;
    case eSwathHeadland:
        data.shape = eTransferShapeRing;
        data.pointCount = n - 1;
        break;
    default:
        // Any other kind leaves before it is recorded as started.
        return;
    }
    // The start must come first: it clears the window, and the cleared window is what makes
    // UpdateSections send the sections around the vehicle afresh.
    FPL_SendSwathStart(id, &data);
    if ((id->kind == eSwathCurvedMain || id->kind == eSwathHeadland) && data.pointCount > kFPLSectionPoints) {
        UpdateSections(id, false);
        return;
    }
    // Everything fits into one section, so the window spans the whole swath and later updates have
    // nothing to add.
    FPL_Lock();
    g_Transfer.windowStart = 0;
    g_Transfer.windowEnd = data.pointCount;
    FPL_Unlock();
    FPL_SendSwathSection(id, 0);
}

void FPL_UpdateSwathSections(const FPL_SwathId* id)
{
    UpdateSections(id, true);
}
