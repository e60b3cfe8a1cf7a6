/*
 * Shows the list of calibrations and runs the form behind the item clicked. The forms are reached
 * through a table of makers shared by the whole process, which SetFormMaker fills and a click
 * reads. Each list item carries its own kind, so the path from a click runs through KindOf to the
 * table and on to the form, whatever the item's text or row.
 */
#include "core/Forms/ImplementCalibrationDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/ProgramLog.h"

#include <QListWidget>
#include <QPushButton>

#include <atomic>
#include <memory>

namespace {

// Static, so each entry is null until SetFormMaker stores a maker; atomic, so storing and reading
// need no lock.
std::atomic<ImplementCalibrationDialog::FormMaker> g_makers[ImplementCalibrationDialog::eCalibrationKinds] = {};

// The kind is kept on the item because rows shift: without the flow item, valve calibration is row
// 0 but still kind 1.
constexpr int kKindRole = Qt::UserRole + 1;

} // namespace

void ImplementCalibrationDialog::SetFormMaker(ECalibration kind, FormMaker maker)
{
    // Also turns away eCalibrationKinds itself, which is the table's size and not an index.
    if (kind >= 0 && kind < eCalibrationKinds)
        g_makers[kind].store(maker);
}

ImplementCalibrationDialog::ImplementCalibrationDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "ImplementCalibrationDialog", true)
{
    calibrationItems = new QListWidget(this);
    calibrationItems->setObjectName(QStringLiteral("calibrationItems"));
    calibrationItems->setGeometry(QRect(10, 70, 615, 340));
    QFont itemFont(QStringLiteral("helvetica"));
    itemFont.setPixelSize(18);
    itemFont.setBold(true);
    calibrationItems->setFont(itemFont);
    okButton = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    okButton->setFixedSize(128, 48);
    okButton->setAutoDefault(true);
    okButton->setDefault(true);
    // Needs both widgets to exist, since it sets the button's text and fills the list.
    languageChange();
    SetTitle(tr("Implement Calibration"));
    connect(calibrationItems, &QListWidget::itemClicked, this, &ImplementCalibrationDialog::onCalibrationItemClick);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void ImplementCalibrationDialog::languageChange()
{
    // The dialog's own caption; the title bar names the implement's menu.
    setWindowTitle(tr("Vehicle Calibration"));
    okButton->setText(tr("OK"));
    FillItems();
}

void ImplementCalibrationDialog::FillItems()
{
    // Deletes the old items, so a second language change does not list everything twice.
    calibrationItems->clear();
    // Without preferences the flow item is offered.
    const bool rateControl = !g_pPreferences || g_pPreferences->m_nalveValveType.Get() != kSectionOnlyValveType;
    auto add = [this](const QString& text, int kind) {
        // Passing the list to the constructor appends the item and hands its ownership to the
        // list.
        auto* item = new QListWidgetItem(text, calibrationItems);
        item->setData(kKindRole, kind);
    };
    if (rateControl)
        add(tr("Flow Calibration"), eFlowCalibration);
    add(tr("Valve Calibration"), eValveCalibration);
    add(tr("Pressure Calibration"), ePressureCalibration);
}

int ImplementCalibrationDialog::KindOf(const QListWidgetItem* item)
{
    if (!item)
        return -1;
    // An item without a stored kind gives an invalid variant, which leaves ok false and ends in
    // -1.
    bool ok = false;
    const int kind = item->data(kKindRole).toInt(&ok);
    return ok && kind >= 0 && kind < eCalibrationKinds ? kind : -1;
}

void ImplementCalibrationDialog::onCalibrationItemClick(QListWidgetItem* item)
{
    const int kind = KindOf(item);
    if (kind < 0)
        return;
    // Read once into a local, so the pointer tested is the pointer called.
    FormMaker maker = g_makers[kind].load();
    if (!maker) {
        CProgramLog::Log(eLogWarning, "Implement calibration: no form for \"%s\"", qPrintable(item->text()));
        return;
    }
    // The form has no parent to delete it, so this pointer does, once exec returns.
    std::unique_ptr<QDialog> form(maker());
    if (form)
        form->exec();
}
