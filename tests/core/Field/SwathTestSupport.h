#ifndef TESTS_FIELD_SWATHTESTSUPPORT_H
#define TESTS_FIELD_SWATHTESTSUPPORT_H

// An open field on a mounted host card with preferences, the messages it
// publishes to guidance, and writers of swath and line files laid out the
// way other tools leave them.

#include "FieldTestSupport.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/ConfigGroups/ConfigStore.h"
#include "core/Field/Files/PindleDbfFiles.h"
#include "core/Field/Files/ShapeFile.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/Configuration.h"

#include <QMutex>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace SwathTest {

inline ConfigItem*& ConfigRoot()
{
    static ConfigItem* root = nullptr;
    return root;
}
inline ConfigItem* GetConfigRoot()
{
    return ConfigRoot();
}

// The preferences over a configuration tree of the test's own.
struct ScopedPreferences {
    ScopedPreferences() : root("root")
    {
        ConfigRoot() = &root;
        ConfigStore::SHooks hooks;
        hooks.root = &GetConfigRoot;
        ConfigStore::Install(hooks);
        preferences = std::make_unique<CPreferences>();
    }
    ~ScopedPreferences()
    {
        preferences.reset();
        ConfigStore::Uninstall();
        ConfigRoot() = nullptr;
    }
    ConfigItem root;
    std::unique_ptr<CPreferences> preferences;
};

// A point so many metres east and north of a place (small distances).
inline C2DPosition Offset(double latitude, double longitude, double east, double north)
{
    const double kMetresPerDegree = 111319.49;
    return C2DPosition(longitude + east / (kMetresPerDegree * std::cos(latitude * M_PI / 180.0)),
                       latitude + north / kMetresPerDegree);
}

struct SRow {
    int code;
    std::string name;
    double dist1;
    double dist2;
};

struct SLine {
    C2DPositionVector points;
    SRow row;
};

// Writes Swaths-layout files (base without ".shp") row by row.
inline bool WriteSwathFile(const QString& base, const std::vector<SLine>& lines)
{
    CSwathDbfFile table;
    CShapeFileGroup group(eShapePolyLine, &table);
    if (!group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite))
        return false;
    bool ok = true;
    for (const SLine& line : lines) {
        table.ClearRecordBuffer();
        table.SetFeatureDate(QDateTime::currentDateTime());
        table.SetFeatureTime(QDateTime::currentDateTime());
        table.SetVersion("5.20");
        table.SetId(line.row.code);
        table.SetName(QString::fromStdString(line.row.name));
        table.SetLength(1.0);
        table.SetDist1(line.row.dist1);
        table.SetDist2(line.row.dist2);
        C2DPositionVector points = line.points;
        ok = group.WriteShape(&points, false, nullptr) && ok;
    }
    group.Close();
    return ok;
}

struct SSummaryRow {
    std::string lineType;
    double perimeter;
};

// Writes a line file with the field summary columns.
inline bool WriteSummaryFile(const QString& base, const std::vector<std::pair<C2DPositionVector, SSummaryRow>>& lines)
{
    CFieldSummaryDbfFile table;
    CShapeFileGroup group(eShapePolyLine, &table);
    if (!group.Open(base, CShapeFileGroup::eRead | CShapeFileGroup::eWrite))
        return false;
    bool ok = true;
    for (const auto& line : lines) {
        table.ClearRecordBuffer();
        table.SetString(CFieldSummaryDbfFile::eVersion, "5.20");
        table.SetString(CFieldSummaryDbfFile::eLineType, QString::fromStdString(line.second.lineType));
        table.SetDouble(CFieldSummaryDbfFile::ePerimeter, line.second.perimeter);
        table.SetDouble(CFieldSummaryDbfFile::eABLength, 12.5);
        C2DPositionVector points = line.first;
        ok = group.WriteShape(&points, false, nullptr) && ok;
    }
    group.Close();
    return ok;
}

// A straight line of n points every step metres, heading north.
inline C2DPositionVector NorthLine(double latitude, double longitude, int n, double step, double east = 0.0)
{
    C2DPositionVector points;
    for (int i = 0; i < n; ++i)
        points.push_back(Offset(latitude, longitude, east, i * step));
    return points;
}

// A ring of n points on a circle of the radius, its last point gap metres
// short of its first.
inline C2DPositionVector Ring(double latitude, double longitude, int n, double radius, double gap)
{
    C2DPositionVector points;
    for (int i = 0; i < n; ++i) {
        const double angle = 2.0 * M_PI * i / n;
        points.push_back(Offset(latitude, longitude, radius * std::sin(angle), radius * std::cos(angle)));
    }
    points.push_back(Offset(latitude, longitude, gap, radius));
    return points;
}

} // namespace SwathTest

// An open field "C/F/North" (event "E") with preferences, and the guidance
// messages (type 11) it publishes, in order.
class SwathFieldTest : public FieldCardTest
{
protected:
    void SetUp() override
    {
        FieldCardTest::SetUp();
        InitLayerDbfFieldDefinitions();
        m_prefs = std::make_unique<SwathTest::ScopedPreferences>();
        CField::SetImplementWidthSource([this] { return m_width; });
        m_record.m_pQueue = &m_queue;
        m_record.m_pMutex = &m_mutex;
        m_record.m_Name = "swath test";
        g_Dispatcher.AddThreadUser();
        ASSERT_TRUE(g_Dispatcher.Subscribe(kOperationEventMessage, &m_record, false));
        ASSERT_TRUE(m_field.Open("C", "F", "North", "E"));
    }
    void TearDown() override
    {
        m_field.Close();
        g_Dispatcher.UnSubAll(&m_record);
        g_Dispatcher.RemoveThreadUser(5000);
        CField::SetImplementWidthSource(nullptr);
        m_prefs.reset();
        FieldCardTest::TearDown();
    }

    QString FieldFolder() const { return m_field.GetFieldPath(); }
    QString SwathBase() const { return FieldFolder() + "/Swaths"; }

    // The messages published so far (and forgets them).
    std::vector<SThreadedMessagePtr> Messages()
    {
        QMutexLocker lock(&m_mutex);
        std::vector<SThreadedMessagePtr> out(m_queue.begin(), m_queue.end());
        m_queue.clear();
        return out;
    }
    // The sub-types in order.
    static std::vector<int> SubTypes(const std::vector<SThreadedMessagePtr>& messages)
    {
        std::vector<int> out;
        for (const auto& m : messages)
            out.push_back(m->m_SubType);
        return out;
    }
    // The list of the last hand-over (empty when there was none).
    static C2DPositionVector HandedOver(const std::vector<SThreadedMessagePtr>& messages)
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if ((*it)->m_SubType == eOpNewGuidanceLine) {
                const auto* m = static_cast<const SVoidPtrMessage*>(it->get());
                return m->Data<C2DPositionVector>() ? *m->Data<C2DPositionVector>() : C2DPositionVector();
            }
        }
        return C2DPositionVector();
    }
    std::vector<std::string> ListedNames() const
    {
        std::vector<std::string> names;
        for (const SSwathDesc& d : m_field.GetSwathList())
            names.push_back(d.name.toStdString());
        return names;
    }

    std::unique_ptr<SwathTest::ScopedPreferences> m_prefs;
    CField m_field;
    double m_width = 0.0;
    std::deque<SThreadedMessagePtr> m_queue;
    QMutex m_mutex;
    SSubscriberRecord m_record;
};

#endif
