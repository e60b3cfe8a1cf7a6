// The stored-swath edits of the swath management form: shift, rename,
// delete and import. Each edit goes to the field's swath files at once and
// the form's list is rebuilt from the field afterwards.

#include "plugins/Mapping/SwathSetup.h"

#include "core/Field/Field.h"
#include "core/Field/EventRecord.h"
#include "core/Field/Files/CardReady.h"
#include "core/Field/Files/ShapeFileReader.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/Keyboard.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/MessageBox.h"
#include "core/GUI/NumberKeyboard.h"
#include "core/GUI/UnitsTranslation.h"
#include "libs/fpl/base/FPLHeap.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "libs/fpl/swaths/FPLOffset.h"
#include "plugins/Mapping/ImportSwaths.h"
#include "utilities/ProgramLog.h"

#include <QListWidget>

#include <cmath>
#include <memory>

namespace {

constexpr int kPointBytes = static_cast<int>(sizeof(FPL_SwathPoint));
// Numbered marks tried for a copy's name before the last is taken anyway.
constexpr int kMostCopyNumbers = 999;

} // namespace

double CSwathSetup::ShiftedPivotRadius(double radius, double shift)
{
    const double result = radius + shift;
    if (!(result > 0.0) || result > kLargestPivotRadius)
        return -1.0;
    return result;
}

double CSwathSetup::ReducedShift(double distance, double width, bool curve)
{
    if (!curve || !(width > 0.0))
        return distance;
    // fmod keeps the sign and is exact for the whole-width steps.
    double reduced = std::fmod(distance, width);
    if (reduced == 0.0 && distance != 0.0)
        reduced = distance > 0.0 ? width : -width;
    return reduced;
}

QString CSwathSetup::FitCopyName(const QString& source, const QString& tail, const std::vector<SSwathDesc>& stored)
{
    const int width = CEventHistoryDbfFile::kLineNameWidth;
    const QString whole = source + tail;
    // Another line known by the same kept characters; the same name again
    // is the same copy again, which the field does not store twice.
    auto clash = [&stored](const QString& name, bool sameCounts) {
        const QString kept = SActiveLineNames::Kept(name);
        for (const SSwathDesc& entry : stored)
            if (SActiveLineNames::Kept(entry.name) == kept && (sameCounts || entry.name != name))
                return true;
        return false;
    };
    if (!clash(whole, false))
        return whole;
    for (const SSwathDesc& entry : stored)
        if (entry.name == whole)
            return whole;
    QString name;
    for (int n = 1; n <= kMostCopyNumbers; ++n) {
        const QString mark = n == 1 ? QStringLiteral("..") : QStringLiteral("~") + QString::number(n);
        const int room = width - static_cast<int>(tail.size()) - static_cast<int>(mark.size());
        if (room > 0) {
            QString head = source.left(room);
            while (!head.isEmpty() && (head.endsWith(QLatin1Char(' ')) || head.endsWith(QLatin1Char(','))))
                head.chop(1);
            name = head + mark + tail;
        } else {
            // A tail too long for any of the source: the whole cut.
            name = whole.left(width - static_cast<int>(mark.size())) + mark;
        }
        if (!clash(name, true))
            return name;
    }
    CProgramLog::Log(eLogWarning, "No free name for a copy of \"%s\": \"%s\" taken", source.toLocal8Bit().constData(),
                     name.toLocal8Bit().constData());
    return name;
}

QString CSwathSetup::ShiftedName(const QString& source, double distance, const std::vector<SSwathDesc>& stored)
{
    // The side a blank after the length, clear of its unit.
    return FitCopyName(source,
                       QStringLiteral(", ") + tr("Shifted") + QLatin1Char(' ') +
                           CUnitsTranslation::FormatFieldLength(std::fabs(distance)) +
                           (distance < 0.0 ? QStringLiteral(" L") : QStringLiteral(" R")),
                       stored);
}

QString CSwathSetup::PivotShiftedName(const QString& source, double distance, const std::vector<SSwathDesc>& stored)
{
    return FitCopyName(source,
                       QStringLiteral(", ") + (distance < 0.0 ? tr("Shrank") : tr("Expanded")) + QLatin1Char(' ') +
                           CUnitsTranslation::FormatFieldLength(std::fabs(distance)),
                       stored);
}

std::vector<CPosition> CSwathSetup::LoadSwathShape(int recordNumber) const
{
    std::vector<CPosition> result;
    if (!m_pField || recordNumber < 1)
        return result;
    CShapeFileReader reader(m_pField->GetFieldPath() + "/Swaths.shp");
    if (!FieldFiles::CardReady() || !reader.IsHeaderRead())
        return result;
    const int count = reader.GetRecordCount();
    for (int n = 1; n <= count && FieldFiles::CardReady(); ++n) {
        bool isNull = false;
        C2DPositionVector* points = nullptr;
        int pointCount = 0;
        int* parts = nullptr;
        int partCount = 0;
        const bool ok = reader.ReadNextPolyShape(isNull, points, pointCount, parts, partCount);
        std::unique_ptr<C2DPositionVector> owned(points);
        std::unique_ptr<int[]> ownedParts(parts);
        if (!ok)
            break;
        if (n != recordNumber)
            continue;
        if (!isNull && owned && pointCount > 0 && static_cast<int>(owned->size()) >= pointCount) {
            result.reserve(static_cast<std::size_t>(pointCount));
            for (int i = 0; i < pointCount; ++i) {
                const C2DPosition& p = (*owned)[static_cast<std::size_t>(i)];
                CPosition position;
                position.SetLLA(p.GetY(), p.GetX(), 0.0, true);
                result.push_back(position);
            }
        }
        break;
    }
    return result;
}

bool CSwathSetup::PassAdminGate()
{
    if (GuiServices::IsAdminMode())
        return true;
    // The application's prompt checks the entry against the stored hash.
    if (!GuiServices::RequestAdminMode(tr("Enter Administration Password")))
        return false;
    UpdateButtons();
    return true;
}

void CSwathSetup::SelectLastEntry()
{
    const int last = m_pSwathsList->count() - 1;
    if (last < 0)
        return;
    m_pSwathsList->setCurrentRow(last);
    m_pSwathsList->item(last)->setSelected(true);
}

bool CSwathSetup::AdminEditTarget(int& index, SSwathDesc& entry)
{
    if (!PassAdminGate())
        return false;
    index = m_pSwathsList->currentRow();
    if (m_pSwathsList->count() == 0 || index < 0 || !m_pSwathsList->item(index)->isSelected())
        return false;
    return EntryAt(index, entry) && m_pField;
}

void CSwathSetup::btnRename_clicked()
{
    int index = -1;
    SSwathDesc entry;
    if (!AdminEditTarget(index, entry))
        return;
    Keyboard keyboard;
    keyboard.SetText(entry.name);
    keyboard.SetTitle(tr("Enter new swath name"));
    if (keyboard.exec() != 1)
        return;
    const QString name = keyboard.GetText();
    if (name.isEmpty())
        return;
    const int before = static_cast<int>(m_pField->GetSwathList().size());
    if (!m_pField->RenameSwath(index, name))
        CProgramLog::Log(eLogWarning, "Swath %d could not be renamed", index);
    // The name that marks a swath deleted deletes it: the list is built
    // again with nothing chosen, as after Delete, so that no edit and no
    // Load is offered until the driver picks a line.
    if (static_cast<int>(m_pField->GetSwathList().size()) < before) {
        EntryRemoved(index);
        RefreshSwathList();
        UpdateButtons();
        return;
    }
    m_SelectedSwath = index;
    m_pSwathsList->item(index)->setText(name);
    RefreshSwathList();
    m_pSwathsList->setCurrentRow(index);
    m_pSwathsList->setFocus();
}

void CSwathSetup::EntryRemoved(int index)
{
    if (m_RadiusSwath == index)
        m_RadiusSwath = -1;
    else if (m_RadiusSwath > index)
        --m_RadiusSwath;
}

void CSwathSetup::btnDelete_clicked()
{
    int index = -1;
    SSwathDesc entry;
    if (!AdminEditTarget(index, entry))
        return;
    QString question = tr("Are you sure you want to delete the swath named %SWATH%?");
    question.replace(QStringLiteral("%SWATH%"), entry.name);
    CMessageBox box(this, question, CMessageBox::eQuestion, CMessageBox::eYes, CMessageBox::eNo);
    box.SetButtonText(CMessageBox::eYes, tr("Yes, Delete"));
    box.SetButtonText(CMessageBox::eNo, tr("No"));
    if (box.exec() != CMessageBox::eYes)
        return;
    if (!m_pField->DeleteSwath(index)) {
        CProgramLog::Log(eLogWarning, "Swath %d could not be deleted", index);
        return;
    }
    EntryRemoved(index);
    delete m_pSwathsList->takeItem(index);
    RefreshSwathList();
    UpdateButtons();
}

void CSwathSetup::btnShift_clicked()
{
    const int index = m_pSwathsList->currentRow();
    SSwathDesc entry;
    if (!EntryAt(index, entry))
        return;
    if (entry.patternCode == eLine_Pivot)
        ShiftPivot(entry);
    else if (entry.patternCode == eLine_ABStraight || entry.patternCode == eLine_ABCurve)
        ShiftLine(entry);
    else
        CProgramLog::Log(eLogInfo, "Swath \"%s\" is no line, curve or pivot: not shifted",
                         entry.name.toLocal8Bit().constData());
}

short CSwathSetup::ShiftPoints(const std::vector<CPosition>& source, double& distance, bool curve,
                               std::vector<CPosition>& shifted)
{
    shifted.clear();
    const int n = static_cast<int>(source.size());
    short result = -13;
    FPL_ScopedLock lock;
    FPL_Swath swath = kFPLEmptySwath;
    swath.pPoint = n > 0 && n <= INT16_MAX ? static_cast<FPL_SwathPoint*>(FPL_HeapAlloc(n * kPointBytes)) : nullptr;
    if (swath.pPoint) {
        swath.PointCount = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            const ENUPoint enu = source[static_cast<std::size_t>(i)].GetENU();
            swath.pPoint[i] = FPL_SwathPoint{enu.east, enu.north, enu.up, 0.0, 0.0, 0.0};
        }
        distance = ReducedShift(distance, FPL_GetSwathWidth(), curve);
        // The library moves positive distances to the left.
        result = FPL_OffsetSwath(&swath, -distance, true);
        if (result == 0 && swath.pPoint) {
            shifted.reserve(static_cast<std::size_t>(swath.PointCount));
            for (int i = 0; i < swath.PointCount; ++i) {
                CPosition position(ENUPoint{swath.pPoint[i].east, swath.pPoint[i].north, swath.pPoint[i].up});
                position.UpdateLLA();
                shifted.push_back(position);
            }
        }
    }
    FPL_HeapFreeArray(swath.pPoint);
    return result;
}

void CSwathSetup::ShiftLine(const SSwathDesc& entry)
{
    NumberKeyboard keypad;
    keypad.setWindowTitle(tr("Enter the Shift Distance"));
    keypad.SetTitle(tr("Enter the Shift Distance"));
    keypad.SetDouble(0.0, eDistance, 2);
    keypad.SetCustomUnit(tr("Rows"), RowSpacing());
    keypad.SetRange(-kLargestShift, kLargestShift);
    if (keypad.exec() != 1)
        return;
    double d = keypad.GetDouble();
    if (!(std::fabs(d) > kLeastShift))
        return;
    const std::vector<CPosition> source = LoadSwathShape(entry.recordNumber);
    if (source.empty()) {
        CProgramLog::Log(eLogWarning, "ASSERT: \"%s\" in %s (%d)", "0", "Mapping/cSwathSetup", __LINE__);
        CProgramLog::Log(eLogError, "Can't Shift due to load failure of original Swath");
        return;
    }
    std::vector<CPosition> lineData;
    const short result = ShiftPoints(source, d, source.size() > 2, lineData);
    if (result != 0 || lineData.empty() || !m_pField)
        return;
    SSwathLine line;
    line.lineData = std::move(lineData);
    line.dist1 = 0.0;
    line.dist2 = entry.heading;
    QString name = ShiftedName(entry.name, d, m_pField->GetSwathList());
    const int kind = entry.patternCode == eLine_ABCurve ? eSwathKind_Curve : eSwathKind_AB;
    if (!m_pField->StoreSwath(line, name, false, kind))
        CProgramLog::Log(eLogWarning, "Shifted swath \"%s\" not stored", name.toLocal8Bit().constData());
    RefreshSwathList();
    SelectLastEntry();
}

void CSwathSetup::ShiftPivot(const SSwathDesc& entry)
{
    QString prompt = tr("Enter Edge Shift distance (Edge radius currently %DIST%)");
    prompt.replace(QStringLiteral("%DIST%"), CUnitsTranslation::FormatFieldLength(entry.dist1));
    NumberKeyboard keypad;
    keypad.setWindowTitle(prompt);
    keypad.SetTitle(prompt);
    keypad.SetDouble(0.0, eDistance, 5);
    keypad.SetCustomUnit(tr("Rows"), RowSpacing());
    if (keypad.exec() != 1)
        return;
    const double d = keypad.GetDouble();
    if (d == 0.0)
        return;
    // A radius of nothing or beyond a mile makes no pivot.
    const double radius = ShiftedPivotRadius(entry.dist1, d);
    if (radius < 0.0) {
        CProgramLog::Log(eLogWarning, "Pivot edge radius %.3f m out of range: not shifted", entry.dist1 + d);
        return;
    }
    std::vector<CPosition> lineData = LoadSwathShape(entry.recordNumber);
    if (lineData.empty() || !m_pField)
        return;
    SSwathLine line;
    line.lineData = std::move(lineData);
    line.dist1 = radius;
    line.dist2 = entry.dist2;
    QString name = PivotShiftedName(entry.name, d, m_pField->GetSwathList());
    if (!m_pField->StoreSwath(line, name, false, eSwathKind_Pivot))
        CProgramLog::Log(eLogWarning, "Shifted pivot \"%s\" not stored", name.toLocal8Bit().constData());
    RefreshSwathList();
    SelectLastEntry();
    m_pPivotRadius->SetDouble(radius, 2);
}

void CSwathSetup::btnImport_clicked()
{
    ImportSwaths form;
    if (form.exec() == QDialog::Accepted && m_pField)
        m_pField->ImportABLineFile(ImportSwaths::Folder() + form.GetSelectedName() + QStringLiteral(".shp"));
    RefreshSwathList();
}
