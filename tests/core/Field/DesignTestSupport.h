#ifndef TESTS_FIELD_DESIGNTESTSUPPORT_H
#define TESTS_FIELD_DESIGNTESTSUPPORT_H

// A mounted card with a design folder and levelling design files written by
// make_design.py (Python's struct, big-endian) from a JSON description.

#include "FieldTestSupport.h"

#include "core/Field/Files/PrescriptionImporter.h"
#include "platform/SystemInfo.h"


constexpr double kOriginLat = -34.2;
constexpr double kOriginLon = 146.1;
constexpr int kOriginLatMas = -123120000;
constexpr int kOriginLonMas = 525960000;

// Answers Stop once the import has gone past a share of the rows.
class CStopAt : public IPrescriptionProgress
{
public:
    explicit CStopAt(int percent) : m_stopAt(percent) {}
    bool WasStopped() override { return m_last >= m_stopAt; }
    void SetProgress(int percent) override { m_last = percent; }
    int m_stopAt;
    int m_last = 0;
};

class DesignFileTest : public FieldCardTest
{
protected:
    void SetUp() override
    {
        FieldCardTest::SetUp();
        Platform::SystemInfo::Host::SetMemory(1ull << 32, 1ull << 31);
        MakeDirs(Card("Tillnav/Designs"));
    }
    void TearDown() override
    {
        Platform::SystemInfo::Host::Reset();
        FieldCardTest::TearDown();
    }

    // Writes the design of the JSON text to the card's design folder.
    QString Design(const std::string& name, const QString& json)
    {
        const QString path = QCard("Tillnav/Designs/" + name);
        QString out;
        const bool ran = RunTool("python3",
                                 {QStringLiteral(PELVAN_SOURCE_DIR "/tests/core/Field/make_design.py"), path, json},
                                 out);
        EXPECT_TRUE(ran && out.isEmpty()) << out.toStdString();
        return path;
    }
    // A grid of columns x rows cells of step units with the same raw height.
    static QString Grid(int maxX, int maxY, int step, int height, const QString& extra = QString(),
                        const QString& gridExtra = QString())
    {
        return GridAt(kOriginLatMas, kOriginLonMas, maxX, maxY, step, height, extra, gridExtra);
    }
    // The same with the design origin elsewhere (milliarcseconds).
    static QString GridAt(int latMas, int lonMas, int maxX, int maxY, int step, int height,
                          const QString& extra = QString(), const QString& gridExtra = QString())
    {
        const int cells = (maxX / step + 1) * (maxY / step + 1);
        QString heights;
        for (int i = 0; i < cells; ++i)
            heights += (i ? "," : "") + QString::number(height);
        return QStringLiteral("{\"lat\": %1, \"lon\": %2, \"grid\": {\"minx\": 0, \"miny\": 0, \"maxx\": %3, "
                              "\"maxy\": %4, \"step\": %5, \"heights\": [%6]%7}%8}")
            .arg(latMas)
            .arg(lonMas)
            .arg(maxX)
            .arg(maxY)
            .arg(step)
            .arg(heights, gridExtra, extra);
    }
    void OpenField()
    {
        ASSERT_TRUE(m_field.Open("C", "F", "North", "Spring"));
        FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
    }
    int CountLines(int id)
    {
        int n = 0;
        for (int i = 0; i < m_field.GetLineFeatureSet()->GetNumFeatures(); ++i)
            n += m_field.GetLineFeatureSet()->GetFeature(i)->GetIdOrUnset() == id;
        return n;
    }

    CField m_field;
};

#endif
