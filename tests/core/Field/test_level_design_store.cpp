// The choice of levelling design for the open field: which designs of the
// card are offered (all of them for a field with no place yet, else those
// within 100 m of the field, or of the vehicle), the progress box of a long
// scan, the origin a field without one takes from the chosen design, and
// what a cancel or a stop leaves behind.

#include "DesignTestSupport.h"

#include "core/Field/Files/GpsDesignFile.h"
#include "core/Field/LevelDesignStore.h"
#include "core/Operations/LevellingDesign.h"

#include <memory>

namespace {

// 0.045 degrees of latitude: about 5 km north of the origin.
constexpr int kFarNorthMas = kOriginLatMas + 162000;

class CScriptedProgress : public IPrescriptionProgress
{
public:
    explicit CScriptedProgress(bool stop) : m_stop(stop) {}
    bool WasStopped() override { return m_stop; }
    void SetProgress(int) override {}

private:
    bool m_stop;
};

class LevelDesignStoreTest : public DesignFileTest
{
protected:
    void SetUp() override
    {
        DesignFileTest::SetUp();
        SPrescriptionServices services;
        services.progress = [this](const QString& label) -> std::unique_ptr<IPrescriptionProgress> {
            m_boxes << label;
            return std::make_unique<CScriptedProgress>(label == m_stopBox);
        };
        SetPrescriptionServices(services);
        SDesignSelectionServices selection;
        selection.chooser = [this](const QStringList& offered, QString& chosen) {
            m_offers.push_back(offered);
            chosen = m_choice;
            return !m_choice.isEmpty();
        };
        selection.vehiclePosition = [this](LLAPoint& position) {
            position = m_vehicle;
            return m_hasVehicle;
        };
        CLevelDesignStore::SetServices(selection);
        OpenField();
        m_field.SetGradeonSystem(new CGradeonSystem());
    }
    void TearDown() override
    {
        CLevelDesignStore::SetServices({});
        SetPrescriptionServices({});
        DesignFileTest::TearDown();
    }
    void NearAndFar()
    {
        Design("near.gps", Grid(8, 8, 4, 100));
        Design("far.gps", GridAt(kFarNorthMas, kOriginLonMas, 8, 8, 4, 200));
    }
    void PlaceField(int minX, int minY, int maxX, int maxY)
    {
        CPosition origin;
        ASSERT_TRUE(origin.SetLLA(kOriginLat, kOriginLon, 0.0, true));
        m_field.SetFieldOrigin(origin);
        CBoundingRect box;
        box.Extend(minX, minY);
        box.Extend(maxX, maxY);
        m_field.ExtendExtents(box);
    }
    bool Select() { return m_field.GetLevelDesignStore().SelectDesign(); }
    // Another field of the farm, without origin, with a levelling site.
    void Reopen(const QString& name)
    {
        m_field.Close();
        FPL_ltp_clear_origin();
        ASSERT_TRUE(m_field.Open("C", "F", name, "Spring"));
        FPL_ltp_set_origin({kOriginLat, kOriginLon, 0.0});
        m_field.SetGradeonSystem(new CGradeonSystem());
    }

    QStringList m_boxes;
    QString m_stopBox;
    std::vector<QStringList> m_offers;
    QString m_choice;
    LLAPoint m_vehicle = kFPLNullLLA;
    bool m_hasVehicle = false;
};

TEST_F(LevelDesignStoreTest, FieldWithoutPlaceIsOfferedEveryReadableDesignAndTakesTheChosenOrigin)
{
    NearAndFar();
    Write(Card("Tillnav/Designs/broken.gps"), std::string(40, 'x'));
    m_choice = "far.gps";
    ASSERT_TRUE(Select());
    ASSERT_EQ(1u, m_offers.size());
    EXPECT_EQ(QStringList({"far.gps", "near.gps"}), [&] {
        QStringList names = m_offers[0];
        names.sort();
        return names;
    }());
    EXPECT_NE(std::string::npos, Log().find("Error reading design file \"broken.gps\""));
    // Three files scan without a box; the import shows its own.
    EXPECT_EQ(QStringList({"Importing Design... please wait"}), m_boxes);
    // The chosen design's origin is the field's now, recorded on the card.
    CPosition origin;
    ASSERT_TRUE(m_field.GetFieldOrigin(origin));
    EXPECT_NEAR(kFarNorthMas / 3600000.0, origin.GetLLA().latitude, 1e-7);
    EXPECT_TRUE(m_field.HasOriginFile());
    EXPECT_EQ(1, QDir(m_field.GetFieldPath()).entryList({"*.pos"}, QDir::Files).size());
    EXPECT_TRUE(m_field.GetLevelDesignStore().IsDesignLoaded());
    EXPECT_TRUE(m_field.GetDesignGrid()->IsValid());
    EXPECT_NE(std::string::npos, Log().find("Memory available before importing design"));
}

TEST_F(LevelDesignStoreTest, OnlyDesignsNearTheFieldOrTheVehicleAreOffered)
{
    NearAndFar();
    struct Case {
        const char* what;
        bool placed;
        int box[4];
        bool vehicle;
        double vehicleLat;
        QStringList offered;
    };
    const Case cases[] = {
        {"field 88 m from near.gps", true, {-100, 0, -90, 10}, false, 0.0, {"near.gps"}},
        {"field 108 m from near.gps", true, {-200, 0, -110, 10}, false, 0.0, {}},
        {"no origin, vehicle at far.gps", false, {0, 0, 0, 0}, true, kFarNorthMas / 3600000.0, {"far.gps"}},
        {"no origin, vehicle between", false, {0, 0, 0, 0}, true, kOriginLat + 0.02, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        Reopen(QString("Field%1").arg(++n));
        if (c.placed)
            PlaceField(c.box[0], c.box[1], c.box[2], c.box[3]);
        m_hasVehicle = c.vehicle;
        m_vehicle = {c.vehicleLat, kOriginLon, 30.0};
        m_offers.clear();
        const CBoundingRect before = m_field.GetExtents();
        CPosition originBefore;
        const bool hadOrigin = m_field.GetFieldOrigin(originBefore);
        // Twice: the field's own extent does not grow with each selection.
        for (int round = 0; round < 2; ++round) {
            EXPECT_FALSE(Select()) << c.what; // no choice made
            if (c.offered.isEmpty()) {
                EXPECT_TRUE(m_offers.empty()) << c.what << ": no form without designs";
            } else {
                ASSERT_EQ(static_cast<size_t>(round + 1), m_offers.size()) << c.what;
                EXPECT_EQ(c.offered, m_offers.back()) << c.what;
            }
        }
        const CBoundingRect after = m_field.GetExtents();
        EXPECT_EQ(before.IsValid(), after.IsValid()) << c.what;
        EXPECT_EQ(before.GetMinX(), after.GetMinX()) << c.what;
        EXPECT_EQ(before.GetMaxY(), after.GetMaxY()) << c.what;
        CPosition originAfter;
        EXPECT_EQ(hadOrigin, m_field.GetFieldOrigin(originAfter)) << c.what;
        EXPECT_FALSE(m_field.GetDesignGrid()->IsValid()) << c.what;
    }
}

TEST_F(LevelDesignStoreTest, SixFilesScanUnderAProgressBoxThatCanStopTheScan)
{
    for (int i = 0; i < 5; ++i)
        Design("d" + std::to_string(i) + ".gps", Grid(8, 8, 4, 100));
    m_choice = "d3.gps";
    ASSERT_TRUE(Select());
    EXPECT_FALSE(m_boxes.contains("Processing Available Designs..."));

    // The field has the design's origin now; a new one has none.
    Reopen("Second");
    Design("d5.gps", Grid(8, 8, 4, 100));
    m_boxes.clear();
    m_offers.clear();
    ASSERT_TRUE(Select());
    EXPECT_EQ(QStringList({"Processing Available Designs...", "Importing Design... please wait"}), m_boxes);
    ASSERT_EQ(1u, m_offers.size());
    EXPECT_EQ(6, m_offers[0].size());

    // Stop in the scan: no form, nothing imported.
    Reopen("Third");
    m_stopBox = "Processing Available Designs...";
    m_offers.clear();
    EXPECT_FALSE(Select());
    EXPECT_TRUE(m_offers.empty());
    EXPECT_FALSE(m_field.GetDesignGrid()->IsValid());
    EXPECT_FALSE(m_field.GetLevelDesignStore().IsDesignLoaded());
}

TEST_F(LevelDesignStoreTest, CancelStopAndMissingSiteImportNothing)
{
    Design("big.gps", Grid(400, 400, 4, 10));
    // "No Design".
    EXPECT_FALSE(Select());
    ASSERT_EQ(1u, m_offers.size());
    EXPECT_FALSE(m_field.GetDesignGrid()->HasArrays());

    // Stop during the import is a failure: nothing loaded.
    m_choice = "big.gps";
    m_stopBox = "Importing Design... please wait";
    EXPECT_FALSE(Select());
    EXPECT_FALSE(m_field.GetLevelDesignStore().IsDesignLoaded());
    EXPECT_FALSE(m_field.GetDesignGrid()->IsValid());
    EXPECT_FALSE(m_field.GetDesignGrid()->HasArrays());

    // The chosen design gave the field its origin before the import; the
    // next tries are made on a field without one.
    Reopen("Second");
    // A name the form did not offer is not read.
    m_stopBox.clear();
    m_choice = "../elsewhere.gps";
    EXPECT_FALSE(Select());
    EXPECT_FALSE(m_field.GetDesignGrid()->IsValid());

    // Without a levelling site there is nothing to import into.
    m_choice = "big.gps";
    m_field.SetGradeonSystem(nullptr);
    m_offers.clear();
    EXPECT_FALSE(Select());
    EXPECT_TRUE(m_offers.empty());
    EXPECT_FALSE(m_field.GetDesignGrid()->IsValid());
    CPosition origin;
    EXPECT_FALSE(m_field.GetFieldOrigin(origin));
    EXPECT_NE(std::string::npos, Log().find("No levelling site"));
    EXPECT_EQ(CGpsDesignFile::eNotInitialised, m_field.GetLevelDesignStore().ImportDesign(QCard("Tillnav/Designs/big.gps")));

    m_field.SetGradeonSystem(new CGradeonSystem());
    EXPECT_TRUE(Select());
    EXPECT_TRUE(m_field.GetDesignGrid()->IsValid());
    // The field closes: nothing loaded any more.
    m_field.Close();
    EXPECT_FALSE(m_field.GetLevelDesignStore().IsDesignLoaded());
}

} // namespace
