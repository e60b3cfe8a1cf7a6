// The open field's prescription: a new field takes its origin from the
// chosen prescription, and choosing again leaves the field's ground alone.

#include "FieldTestSupport.h"

#include "core/Field/Files/PrescriptionStore.h"
#include "libs/fpl/base/FPLLocalTangentPlane.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace {

class FieldPrescriptionTest : public FieldCardTest
{
protected:
    void SetUp() override
    {
        FieldCardTest::SetUp();
        const QString folder = Platform::Path(QStringLiteral("/mnt/cardext/Tillnav/Prescriptions/"));
        QDir().mkpath(folder);
        QFile file(folder + "zones.gdx");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Eight cells hold three values in connected groups: 5 and 6 in the first row, 7 across
        // the second. Neighbours with equal values merge, which gives the three polygons expected
        // below.
        file.write("ncols 4\nnrows 2\nxllcorner 147.2\nyllcorner -33.5\ncellsize 10\nnodata_value -9999\n"
                   "5 5 6 6\n7 7 7 7\n");
        file.close();
        // The chooser answers in place of a user and records the names it was offered. It captures
        // this and is stored on the class, so TearDown must remove it before the fixture is gone.
        CPrescriptionStore::SetPrescriptionChooser([this](const QStringList& names, SPrescriptionChoice& choice) {
            offers << names;
            choice.m_FileName = "zones.gdx";
            choice.m_Columns = QStringList() << "Prescription";
            return true;
        });
    }
    void TearDown() override
    {
        CPrescriptionStore::SetPrescriptionChooser(nullptr);
        FieldCardTest::TearDown();
    }
    // One entry for each time the chooser was asked.
    QList<QStringList> offers;
};

TEST_F(FieldPrescriptionTest, ANewFieldTakesItsOriginFromThePrescription)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    CPosition origin;
    // The field must start without an origin, otherwise the import would have none to supply.
    ASSERT_FALSE(field.GetFieldOrigin(origin));
    field.ImportPrescriptions();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0], QStringList() << "zones.gdx");
    EXPECT_TRUE(field.GetPrescriptionStore()->IsImported());
    EXPECT_EQ(field.GetPrescriptionStore()->GetPolygonCount(), 3u);
    ASSERT_TRUE(field.GetFieldOrigin(origin));
    // The grid's centre: 20 m east and 10 m south of its north-west corner.
    EXPECT_NEAR(origin.GetLLA().latitude, -33.5 - 10.0 / 110900.0, 2e-6);
    EXPECT_GT(origin.GetLLA().longitude, 147.2);
    EXPECT_TRUE(field.HasOriginFile());
    // The origin must be on the card as well as in memory, so that the next open finds it.
    EXPECT_FALSE(QDir(field.GetFieldPath()).entryList(QStringList() << "*.pos").isEmpty());
    field.Close();
    EXPECT_EQ(field.GetPrescriptionStore()->GetPolygonCount(), 0u);
}

TEST_F(FieldPrescriptionTest, ChoosingAgainLeavesTheFieldsGroundAlone)
{
    CField field;
    ASSERT_TRUE(field.Open("C", "F", "North", "E"));
    CPosition origin;
    origin.SetLLA(-33.5, 147.2, 20.0, true);
    ASSERT_TRUE(field.RecordFieldOrigin(origin));
    // The origin is also set in the field's info, so the import meets a field whose ground is
    // already placed.
    field.GetFieldInfo().m_origin = origin;
    CBoundingRect ground;
    ground.Set(-20, -20, 30, 30);
    field.ExtendExtents(ground);
    // A copy, so later changes to the field cannot alter it.
    const CBoundingRect before = field.GetExtents();
    for (int i = 0; i < 3; ++i)
        field.ImportPrescriptions();
    ASSERT_EQ(offers.size(), 3);
    EXPECT_EQ(offers[2], QStringList() << "zones.gdx");
    const CBoundingRect after = field.GetExtents();
    // Exact equality is intended: the extents must stay untouched, not merely close.
    EXPECT_EQ(after.GetMinX(), before.GetMinX());
    EXPECT_EQ(after.GetMaxX(), before.GetMaxX());
    EXPECT_EQ(after.GetMinY(), before.GetMinY());
    EXPECT_EQ(after.GetMaxY(), before.GetMaxY());
    // Still 3 and not 9, because each import replaces the polygons of the one before.
    EXPECT_EQ(field.GetPrescriptionStore()->GetPolygonCount(), 3u);
}

} // namespace
