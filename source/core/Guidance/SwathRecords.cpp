/*
 * Checks the swath, section and pivot records the guidance library announces, publishes copies of
 * them on the bus, and encodes such records as little-endian bytes. Each callback follows the same
 * path: refuse null, validate, copy, take the benchmark offset off the copy, publish. A record
 * that fails is reported and dropped, and the library's own record is not modified. The encoders
 * stand apart from this path and do not validate what they are given.
 */
#include "core/Guidance/SwathRecords.h"

#include "core/Operations/BenchmarkOffset.h"
#include "libs/fpl/FPL.h"
#include "libs/fpl/base/Position.h"
#include "utilities/ProgramLog.h"

#include <QtEndian>

#include <atomic>
#include <cstring>

namespace {

const int kLowestSwathNumber = -1023;
const int kHighestSwathNumber = 1023;

// Null means the dispatcher. It is atomic because a callback may read it on one thread while
// another replaces it.
std::atomic<SwathRecordPublisher> s_publisher{nullptr};

void PublishRecord(const SThreadedMessagePtr& message)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if it is replaced
    // in between.
    if (SwathRecordPublisher publisher = s_publisher.load())
        publisher(message);
    else
        g_Dispatcher.Publish(message);
}

// The caller passes its own line number, so the log points at the check that failed and not at
// this helper.
void ReportFailed(int line, const char* check)
{
    CProgramLog(line, __FILE__).LogAndAssert("%s", check);
}

bool SwathNumberValid(int number)
{
    return number >= kLowestSwathNumber && number <= kHighestSwathNumber;
}

// A point is usable when it lies on the field's local plane: within 100 km
// east and north of its origin. Without an origin nothing is (a check must
// not make one).
bool PositionValid(const LLAPoint& point)
{
    if (!FPL_ltp_origin_is_set())
        return false;
    const CPosition position(point, true);
    return !position.IsNull() && position.IsLocal();
}

// Takes the benchmark offset off a point of a copy.
void ShiftPoint(LLAPoint& point, const SBenchmarkOffset& offset)
{
    CPosition position(point, true);
    // A point that is null or off the local plane stays as it is.
    if (position.IsNull() || !position.IsLocal())
        return;
    // The benchmark offset is added to the fixes, so it is subtracted here: with an offset of 5 m
    // east, a point at east 105 becomes 100. The point is replaced only when the shifted position
    // is valid.
    const ENUPoint local = position.GetENU();
    if (position.SetENU(local.east - offset.m_East, local.north - offset.m_North, local.up - offset.m_Up)
        && !position.IsNull())
        point = position.GetLLA();
}

// The lock covers both fetching the record and reading its count, since another thread may change
// the swath.
bool HasGuidanceSwath()
{
    FPL_ScopedLock lock;
    const FPL_Swath* swath = FPL_GetCurrentSwathRecord();
    return swath && swath->PointCount > 0;
}

double LibrarySwathWidth()
{
    FPL_ScopedLock lock;
    return FPL_GetSwathWidth();
}

// Little-endian writers of the wire records.
class CWireWriter
{
public:
    // The size only reserves memory and is not enforced; the order of the calls below is what
    // defines the wire layout.
    explicit CWireWriter(int size) { m_bytes.reserve(size); }

    void Int(int32_t value)
    {
        char raw[4];
        qToLittleEndian<qint32>(value, raw);
        m_bytes.append(raw, 4);
    }
    void Double(double value)
    {
        quint64 bits;
        // Copies the bit pattern, since reading a double through an integer pointer is undefined.
        // Swapping it as an integer gives the same bytes on every host: 1.0 becomes 00 00 00 00 00
        // 00 F0 3F.
        std::memcpy(&bits, &value, sizeof bits);
        char raw[8];
        qToLittleEndian<quint64>(bits, raw);
        m_bytes.append(raw, 8);
    }
    // Takes 24 bytes, in the order latitude, longitude, altitude.
    void Point(const LLAPoint& point)
    {
        Double(point.latitude);
        Double(point.longitude);
        Double(point.altitude);
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace

void SbySNewSwathCallback(const SSwathBySwathInit* pNewSwathData)
{
    if (!pNewSwathData) {
        ReportFailed(__LINE__, "pNewSwathData != __null");
        return;
    }
    const SSwathBySwathInit& record = *pNewSwathData;
    bool valid = SwathNumberValid(record.swathNumber) && record.pointCount >= 2;
    // A two-point curve announced while the library has no guidance swath
    // yet carries no positions to check.
    const bool positionsFree = record.shape == eTransferShapeCurve && record.pointCount == 2 && !HasGuidanceSwath();
    // Positions are looked at only once the number and the count have passed.
    if (valid && !positionsFree)
        valid = PositionValid(record.firstPoint) && PositionValid(record.lastPoint);
    if (!valid) {
        ReportFailed(__LINE__, "patternIsValid");
        return;
    }
    CProgramLog::Log(eLogTrace4, ">>SX : NewSwath  %d:%d (%d)", record.swathNumber, record.pointCount, record.shape);
    // The message shares ownership of this copy, so the data stays valid after the callback
    // returns and the offset can be removed without touching the library's record.
    auto copy = std::make_shared<SSwathBySwathInit>(record);
    // Read once, so that both ends are shifted by the same amount even if the offset changes
    // meanwhile.
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    if (offset.m_bSet) {
        ShiftPoint(copy->firstPoint, offset);
        ShiftPoint(copy->lastPoint, offset);
    }
    PublishRecord(MakeThreadedMessage<SSbySDataMessage>(std::shared_ptr<const SSwathBySwathInit>(copy)));
}

void SbySSwathSectionCallback(const SSwathSectionDefinition* pNewSectionData)
{
    if (!pNewSectionData) {
        ReportFailed(__LINE__, "pNewSectionData != __null");
        return;
    }
    const SSwathSectionDefinition& record = *pNewSectionData;
    // The limit on sectionCount must hold before the loop below indexes points; the loop's valid
    // test keeps it from running otherwise and stops it at the first bad point.
    bool valid = SwathNumberValid(record.swathNumber) && record.pointCount >= 2 && record.sectionCount >= 1
                 && record.sectionCount <= kFPLSectionPoints && record.sectionCount <= record.pointCount
                 && record.startIndex >= 0 && record.startIndex <= record.pointCount;
    for (int i = 0; valid && i < record.sectionCount; ++i)
        valid = PositionValid(record.points[i]);
    if (!valid) {
        ReportFailed(__LINE__, "patternIsValid");
        return;
    }
    CProgramLog::Log(eLogTrace4, ">>SX : SwathSection  %d:%d  %d:%d", record.swathNumber, record.pointCount,
                     record.startIndex, record.sectionCount);
    auto copy = std::make_shared<SSwathSectionDefinition>(record);
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    if (offset.m_bSet) {
        // Only the points in use are shifted; the remaining slots are not meaningful positions.
        for (int i = 0; i < copy->sectionCount; ++i)
            ShiftPoint(copy->points[i], offset);
    }
    PublishRecord(MakeThreadedMessage<SSbySDataMessage>(std::shared_ptr<const SSwathSectionDefinition>(copy)));
}

void SbySNewPivotCallback(const SPivotPatternDefinition* pNewPivotData)
{
    if (!pNewPivotData) {
        ReportFailed(__LINE__, "pNewPivotData != __null");
        return;
    }
    const SPivotPatternDefinition& record = *pNewPivotData;
    // A radius below half the swath width is refused: with a 12 m swath it must be at least 6 m. A
    // NaN radius fails the comparison as well.
    const bool valid = PositionValid(record.centre) && PositionValid(record.pointA)
                       && PositionValid(record.directionPoint) && record.radius >= LibrarySwathWidth() / 2.0;
    if (!valid) {
        ReportFailed(__LINE__, "pivotIsValid");
        return;
    }
    CProgramLog::Log(eLogTrace4, ">>SX : NewPivot  %.2fm (%d)", record.radius, record.value);
    auto copy = std::make_shared<SPivotPatternDefinition>(record);
    const SBenchmarkOffset offset = CBenchmarkOffset::Get();
    if (offset.m_bSet) {
        ShiftPoint(copy->centre, offset);
        ShiftPoint(copy->pointA, offset);
        ShiftPoint(copy->directionPoint, offset);
    }
    PublishRecord(MakeThreadedMessage<SSbySDataMessage>(std::shared_ptr<const SPivotPatternDefinition>(copy)));
}

bool InstallSwathRecordCallbacks()
{
    // Returns the library's own answer, so the caller can tell whether the callbacks were
    // accepted.
    return FPL_SetSwathCallbacks(-12344, &SbySNewSwathCallback, &SbySSwathSectionCallback, &SbySNewPivotCallback);
}

bool RemoveSwathRecordCallbacks()
{
    // Hands over null for all three functions and, like the install, returns the library's answer.
    return FPL_SetSwathCallbacks(-9999, nullptr, nullptr, nullptr);
}

// Null goes back to the dispatcher. There is no wait for a callback that has already loaded the
// old function, so that function must stay callable for a while after the change.
void SetSwathRecordPublisher(SwathRecordPublisher publisher)
{
    s_publisher.store(publisher);
}

// Three integers and two points make 60 bytes: 3 x 4 + 2 x 24.
QByteArray EncodeSwathBySwathInit(const SSwathBySwathInit& record)
{
    CWireWriter out(kSwathBySwathInitSize);
    out.Int(record.swathNumber);
    out.Int(record.pointCount);
    out.Int(record.shape);
    out.Point(record.firstPoint);
    out.Point(record.lastPoint);
    return out.Bytes();
}

QByteArray EncodeSwathSectionDefinition(const SSwathSectionDefinition& record)
{
    CWireWriter out(kSwathSectionDefinitionSize);
    out.Int(record.swathNumber);
    out.Int(record.pointCount);
    out.Int(record.sectionCount);
    out.Int(record.startIndex);
    // Limits the reads to the points array, as a record passed in directly has not been through
    // the callback's checks; a negative count reads nothing.
    const int used = record.sectionCount < 0 ? 0 : (record.sectionCount > kFPLSectionPoints ? kFPLSectionPoints
                                                                                             : record.sectionCount);
    // Every slot is written, so the length does not depend on sectionCount. With a count of 1,
    // slot 0 carries the point and the others are zeros.
    for (int i = 0; i < kSwathSectionWireSlots; ++i)
        out.Point(i < used ? record.points[i] : LLAPoint{0.0, 0.0, 0.0});
    return out.Bytes();
}

// Three points, a double and an integer make 84 bytes: 72 + 8 + 4. The centre comes third, after
// pointA and directionPoint, and a reader has to keep to that order.
QByteArray EncodePivotPatternDefinition(const SPivotPatternDefinition& record)
{
    CWireWriter out(kPivotPatternDefinitionSize);
    out.Point(record.pointA);
    out.Point(record.directionPoint);
    out.Point(record.centre);
    out.Double(record.radius);
    out.Int(record.value);
    return out.Bytes();
}
