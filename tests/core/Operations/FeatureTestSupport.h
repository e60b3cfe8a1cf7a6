// What the feature recording and proximity tests share: the track thread's
// fixture with an open field (origin, point, line and area sets), the three
// feature dictionaries on the card, an implement 6 m wide, and helpers that
// build fixes and feature requests and read back the sets and the boxes.
#ifndef TESTS_CORE_OPERATIONS_FEATURETESTSUPPORT_H
#define TESTS_CORE_OPERATIONS_FEATURETESTSUPPORT_H

#include "TrackTestSupport.h"

#include "../Field/Files/DbaseTestSupport.h"

#include "core/Field/FeatureDictionary.h"
#include "core/Field/FeatureSet.h"
#include "core/Field/Field.h"
#include "core/Field/Files/PelvanDbfFiles.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "core/Operations/Implement.h"

#include <QFileInfo>
#include <QStringList>

#include <mutex>

namespace FeatureTest {

using namespace TrackTest;

// Point ids: 3001 single, 3002 averaged (warning 20 m, alarm 5 m), 3003
// without radii. Lines: 1001 a driver's own, the border comes with the
// reserved entries. Areas: 2001 warns on entering, 2002 on leaving, 2003
// no warning but the remote output, 2004 neither.
const char* const kPointDictionary = "3001, Rock, 9, 2, 4, 0, 0\r\n"
                                     "3002, Well, 1, 5, 20, 0, 1\r\n"
                                     "3003, Post, 2, 0, 0, 0, 0\r\n";
const char* const kLineDictionary = "1001, Drain, 2, 0.5\r\n";
const char* const kAreaDictionary = "2001, Pond, 4, 0, 0, 1, 0\r\n"
                                    "2002, Wet Patch, 5, 0, 0, 2, 0\r\n"
                                    "2003, Marker Zone, 6, 1, 0, 0, 1\r\n"
                                    "2004, Crop, 7, 1, 0, 0, 0\r\n";

// A fix of the vehicle and the implement (one receiver), with the parts
// the feature code reads.
struct SFeatureFix
{
    double east = 0.0;
    double north = 0.0;
    double up = 0.0;
    int code = 2;  // RTK fixed
    int level = 3;
    bool valid = true;
    double heading = 0.5;
};

inline std::shared_ptr<SNavDataMessage> MakeFeatureNav(const SFeatureFix& spec)
{
    SFixSpec base;
    base.east = spec.east;
    base.north = spec.north;
    std::shared_ptr<SNavDataMessage> nav = MakeNav(base);
    auto fix = std::make_shared<SGPSData>(*nav->m_pImplementGPSData);
    if (spec.valid) {
        fix->m_Position.SetENU(spec.east, spec.north, spec.up);
        fix->m_Position.SetLLAHeld(true);
    } else {
        fix->m_Position = CPosition();
    }
    fix->m_GPSQuality = spec.code;
    fix->m_QualityLevel = spec.level;
    fix->m_Heading = spec.heading;
    fix->m_Speed = 0.0; // no velocity: the look-ahead position is the fix
    nav->m_pVehicleGPSData = fix;
    nav->m_pImplementGPSData = fix;
    nav->m_pSecondImplementGPSData = fix;
    return nav;
}

inline SThreadedMessagePtr Request(int command, int featureId, int kind = 0)
{
    return std::make_shared<SCreateFeatureMessage>(command, kind, featureId);
}

inline CPosition Local(double east, double north, double up = 0.0)
{
    CPosition p;
    p.SetENU(east, north, up);
    p.SetLLAHeld(true);
    return p;
}

class FeatureFixture : public TrackFixture
{
protected:
    void SetUp() override
    {
        TrackFixture::SetUp();
        InitDbfFieldDefinitions();
        WriteDictionaries(kLineDictionary);
        m_field = std::make_unique<CField>();
        ASSERT_TRUE(m_field->Open("Client", "Farm", "Field", "Event"));
        CPosition origin;
        origin.SetLLA(kOrigin.latitude, kOrigin.longitude, kOrigin.altitude, true);
        ASSERT_TRUE(m_field->SetFieldOrigin(origin));
        ASSERT_TRUE(FPL_ltp_origin_is_set());
        CField* field = m_field.get();
        CTrackLoggingThread::SServices services;
        services.field = [field] { return field; };
        CTrackLoggingThread::SetServices(services);
        m_implement.setSectionCount(1);
        m_implement.setApplicationWidth(6.0);
        CImplement* implement = &m_implement;
        COperationsManager::SetImplementSource([implement] { return implement; });
    }
    void TearDown() override
    {
        m_thread.reset();
        COperationsManager::SetImplementSource(nullptr);
        CTrackLoggingThread::SetServices(CTrackLoggingThread::SServices());
        m_field.reset();
        DeleteFeatureDictionaries();
        TrackFixture::TearDown();
    }

    // The three dictionaries on the card, read; lines as given.
    void WriteDictionaries(const char* lines)
    {
        DeleteFeatureDictionaries();
        CreateFeatureDictionaries();
        QDir().mkpath(QFileInfo(g_pPointDictionary->GetFileName()).path());
        TempRoot::WriteFile(g_pPointDictionary->GetFileName().toStdString(), kPointDictionary);
        TempRoot::WriteFile(g_pLineDictionary->GetFileName().toStdString(), lines);
        TempRoot::WriteFile(g_pAreaDictionary->GetFileName().toStdString(), kAreaDictionary);
        ReadFeatureDictionaries();
    }

    void Fix(const SFeatureFix& spec)
    {
        m_thread->HandleMessage(MakeFeatureNav(spec));
        m_thread->RunTask();
    }
    void Fix(double east, double north)
    {
        SFeatureFix spec;
        spec.east = east;
        spec.north = north;
        Fix(spec);
    }

    // The points of feature i of a set, copied under the feature lock.
    static std::vector<CPosition> PointsOf(const CFeatureSet* set, int i)
    {
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        const CFeature* feature = set->GetFeature(i);
        return feature ? feature->GetPoints() : std::vector<CPosition>();
    }
    static int CountOf(const CFeatureSet* set)
    {
        std::lock_guard<std::recursive_mutex> lock(CFeatureSet::FeatureMutex());
        return set->GetNumFeatures();
    }

    // The texts of the boxes of one id, in order.
    std::vector<QString> BoxTexts(int id) const
    {
        std::vector<QString> texts;
        for (const auto& box : Boxes())
            if (box.first == id)
                texts.push_back(box.second);
        return texts;
    }
    int Closes(int id) const
    {
        int n = 0;
        for (const SThreadedMessagePtr& m : m_published) {
            if (m->m_Type != kMessageBoxMessage)
                continue;
            const auto* box = static_cast<const SMessageBoxDataMessage*>(m.get());
            if (box->m_pCloseRequest && box->m_pCloseRequest->m_IdText == QString::number(id))
                ++n;
        }
        return n;
    }
    int Events(int id) const
    {
        int n = 0;
        for (const SThreadedMessagePtr& m : m_published)
            if (m->m_Type == kOperationEventMessage && m->m_SubType == id)
                ++n;
        return n;
    }

    QString FieldFile(const char* name) const { return QDir(m_field->GetFieldPath()).filePath(name); }

    std::unique_ptr<CField> m_field;
    CImplement m_implement;
};

} // namespace FeatureTest

#endif
