/*
 * Edits four linked numbers and a guidance choice in entry fields, away from the guidance library
 * until Ok. The constructor builds the labels and buttons, gives them their texts and then lets
 * init() read the library under its lock and create the fields. From then on a change in a field
 * runs onValueChanged(), which reads all four, brings them into agreement and decides whether Ok
 * can be pressed. Ok writes the fields back under the same lock; Cancel leaves the library as it
 * was.
 */
#include "plugins/Mapping/AccessPathSetupDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "libs/fpl/base/FPLLock.h"
#include "libs/fpl/base/FPLState.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/UnitsConverter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kMostSwathsBetween = 250;
constexpr double kWidestPath = 1000.0;

// An empty label that marks where a CLineEditX goes: the field is attached to it, and the dialog
// owns it as its Qt parent.
QLabel* Placeholder(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new QLabel(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

void Enable(CLineEditX* field, QWidget* label, bool on)
{
    field->setEnabled(on);
    label->setEnabled(on);
}

} // namespace

AccessPathSetupDialog::AccessPathSetupDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "AccessPathSetupDialog", true)
{
    m_pPeriodLabel = FormWidgets::Label(this, QString(), "pathPeriodLabel", QRect(40, 60, 330, 48));
    m_pWidthLabel = FormWidgets::Label(this, QString(), "pathWidthLabel", QRect(40, 120, 330, 48));
    m_pFirstGroupLabel = FormWidgets::Label(this, QString(), "firstPathLabel", QRect(40, 180, 330, 48));
    m_pLinePlaceLabel = FormWidgets::Label(this, QString(), "absInTheFirstGroupLabel", QRect(40, 240, 330, 56));
    m_pGuideToLabel = FormWidgets::Label(this, QString(), "guideToLabel", QRect(40, 310, 330, 48));
    m_pGuideTo = new QComboBox(this);
    m_pGuideTo->setObjectName("guideTo");
    m_pGuideTo->setGeometry(390, 310, 200, 48);
    m_pGuideTo->setFont(kFontHelvetica16);
    // Two empty entries have to exist before languageChange() runs, because setItemText() on a
    // missing index does nothing.
    m_pGuideTo->addItem(QString());
    m_pGuideTo->addItem(QString());
    m_pWhyNotOk = FormWidgets::Label(this, QString(), "whyNotOK", QRect(150, 364, 470, 52));
    m_pWhyNotOk->setWordWrap(true);
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    connect(m_pOk, &QPushButton::clicked, this, &AccessPathSetupDialog::onOkClick);
    connect(m_pCancel, &QPushButton::clicked, this, &AccessPathSetupDialog::onCancelClick);
    languageChange();
    init();
}

// The fields are deleted by hand while the labels they are attached to still exist: Qt deletes the
// dialog's remaining children only after this body has run.
AccessPathSetupDialog::~AccessPathSetupDialog()
{
    delete m_pPeriod;
    delete m_pWidth;
    delete m_pFirstGroup;
    delete m_pLinePlace;
}

void AccessPathSetupDialog::languageChange()
{
    SetTitle(tr("Access Path Setup"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
    m_pWhyNotOk->setText(
        tr("All values must be non-zero.\n(To disable, set \"Swaths between access paths\" to zero)"));
    m_pPeriodLabel->setText(tr("Swaths between access paths"));
    m_pWidthLabel->setText(tr("Path width"));
    m_pFirstGroupLabel->setText(tr("Swaths in first group"));
    m_pLinePlaceLabel->setText(tr("AB's place in the first group\n(left to right)"));
    m_pGuideToLabel->setText(tr("Provide Guidance to"));
    m_pGuideTo->setItemText(0, tr("Swaths"));
    m_pGuideTo->setItemText(1, tr("Access Paths"));
}

void AccessPathSetupDialog::init()
{
    setFixedSize(640, 480);
    move(0, 0);
    double width = 0.0;
    int period = 0;
    int firstGroup = 0;
    int linePlace = 0;
    unsigned guideTo = 0;
    {
        // One lock spans both calls, so the numbers and the guidance choice belong to the same
        // state of the library.
        FPL_ScopedLock lock;
        FPL_GetAccessPaths(&width, &period, &firstGroup, &linePlace);
        guideTo = FPL_GetAccessPathGuideTo();
    }
    m_pPeriod = new CLineEditX(this, "pathPeriodField", tr("Enter swaths in most groups"));
    m_pPeriod->Attach(Placeholder(this, "pathPeriod", QRect(390, 60, 200, 48)), eIntegerOnly, 0, 0);
    m_pPeriod->SetRange(0, kMostSwathsBetween);
    m_pPeriod->SetInt(period);
    m_pWidth = new CLineEditX(this, "pathWidthField", tr("Enter path width"));
    m_pWidth->Attach(Placeholder(this, "pathWidth", QRect(390, 120, 200, 48)), eDistance, 0, CUnitsConverter::kLengthDecimals);
    m_pWidth->SetRange(0.0, kWidestPath);
    m_pWidth->SetDouble(width, CUnitsConverter::kLengthDecimals);
    m_pLinePlace = new CLineEditX(this, "absInTheFirstGroupField", tr("Enter AB line # in first group"));
    m_pLinePlace->Attach(Placeholder(this, "absInTheFirstGroup", QRect(390, 244, 200, 48)), eIntegerOnly, 0, 0);
    // The bounds depend on the loaded values: AB's place ends at the first group's size, and the
    // first group ends at the period. With a period of 12 and a first group of 6, the place runs
    // from 0 to 6.
    m_pLinePlace->SetRange(0, firstGroup);
    m_pLinePlace->SetInt(linePlace);
    m_pFirstGroup = new CLineEditX(this, "firstPathField", tr("Enter swaths in first group"));
    m_pFirstGroup->Attach(Placeholder(this, "firstPath", QRect(390, 180, 200, 48)), eIntegerOnly, 0, 0);
    m_pFirstGroup->SetRange(0, period);
    m_pFirstGroup->SetInt(firstGroup);
    m_pGuideTo->setCurrentIndex(guideTo == 1 ? 1 : 0);
    // Connected after all four fields exist and hold their loaded values, since onValueChanged()
    // reads every one of them. The direct call below then applies the rules once to what was
    // loaded.
    for (CLineEditX* field : {m_pPeriod, m_pWidth, m_pFirstGroup, m_pLinePlace})
        connect(field, &CLineEditX::ValueChanged, this, &AccessPathSetupDialog::onValueChanged);
    onValueChanged();
}

// A period of 0 switches access paths off: the other numbers go to 0, guidance returns to the
// swaths, and Ok stays available. With a period of 12 and zeros for the first group and AB's
// place, these become 12 and 1; a width of 0 is left alone and blocks Ok until a width is entered.
void AccessPathSetupDialog::onValueChanged()
{
    const int period = m_pPeriod->GetInt();
    double width = m_pWidth->GetDouble();
    int firstGroup = m_pFirstGroup->GetInt();
    int linePlace = m_pLinePlace->GetInt();
    if (period != 0) {
        if (firstGroup == 0)
            firstGroup = period;
        if (linePlace == 0)
            linePlace = 1;
    } else {
        firstGroup = 0;
        m_pGuideTo->setCurrentIndex(0);
    }
    Enable(m_pFirstGroup, m_pFirstGroupLabel, period != 0);
    if (period == 0) {
        linePlace = 0;
        width = 0.0;
    }
    Enable(m_pLinePlace, m_pLinePlaceLabel, period != 0);
    Enable(m_pWidth, m_pWidthLabel, period != 0);
    const bool consistent = period == 0 || width != 0.0;
    m_pOk->setEnabled(consistent);
    m_pWhyNotOk->setVisible(!consistent);
    m_pGuideTo->setEnabled(period != 0 && width != 0.0);
    m_pGuideToLabel->setEnabled(period != 0 && width != 0.0);
    // Ranges first, so that the values below stay inside them.
    m_pFirstGroup->SetRange(0, period);
    m_pLinePlace->SetRange(0, firstGroup);
    m_pFirstGroup->SetInt(firstGroup);
    m_pLinePlace->SetInt(linePlace);
    m_pWidth->SetDouble(width, CUnitsConverter::kLengthDecimals);
}

void AccessPathSetupDialog::onOkClick()
{
    {
        // The inner braces release the lock before accept() closes the form.
        FPL_ScopedLock lock;
        FPL_SetAccessPaths(m_pWidth->GetDouble(), m_pPeriod->GetInt(), m_pFirstGroup->GetInt(),
                           m_pLinePlace->GetInt());
        FPL_SetAccessPathGuideTo(static_cast<unsigned>(m_pGuideTo->currentIndex()));
    }
    accept();
}

void AccessPathSetupDialog::onCancelClick()
{
    reject();
}
