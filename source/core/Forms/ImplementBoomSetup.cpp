/*
 * Keeps a form's input fields and the working copy m_edit in step through one central pass,
 * handleImplementEdit. SetUp copies the target, lets configureForControllers settle the section
 * limit and the mode, then forces a first pass. A pass reads the fields into m_edit, drops the
 * section fields, checks the row assignment and builds new section fields from m_edit, so a
 * pointer to a section field does not survive it. The top view paints from references to m_edit
 * and to the range of sections shown. Until SetUp has found an implement, m_target is null and the
 * pass does nothing.
 */
#include "core/Forms/ImplementBoomSetup.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFeetPerMetre = 3.2808333;
// The limits are round numbers of feet turned into metres, the unit the fields and m_edit work in:
// 1000 feet give about 304.8 m, and the 200 feet below about 60.96 m.
constexpr double kLongestWidth = 1000.0 / kFeetPerMetre;
constexpr double kLargestOffset = 200.0 / kFeetPerMetre;
constexpr double kNarrowestSection = 0.1;
constexpr double kNarrowestSwath = 0.2;
// Widths worked out from rows may miss the application width by this much before the difference is
// logged; nothing is corrected on account of it.
constexpr double kWidthTolerance = 0.005;
constexpr int kSignageRightLeft = 2;
constexpr int kSignageForwardBack = 3;
// The section fields divide this rectangle among them, and the arrow and fence positions are
// chosen around it.
const QRect kStrip(8, 328, 624, 32);
// The page arrows below the strip, where the fence buttons also go; raised
// over the top view's lower corners, just above the strip, while the fence
// buttons are shown.
constexpr int kArrowY = 368;
// With the buttons' height of 41 pixels a raised arrow ends at 325, clear of the strip that starts
// at 328.
constexpr int kRaisedArrowY = 284;

// Whole-number fields get no decimals, the others two. The placeholder handed to Attach has the
// same rectangle as the field, and its object name is the field's name with "Place" added.
CLineEditX* NumberField(QWidget* form, const char* prompt, const char* name, const QRect& place, int kind,
                        int signage)
{
    auto* placeholder = FormWidgets::Placed<QWidget>(form, QString::fromLatin1(name) + "Place", place);
    auto* field = new CLineEditX(form, prompt);
    field->setObjectName(QString::fromLatin1(name));
    field->Attach(placeholder, kind, signage, kind == eIntegerOnly ? 0 : 2);
    field->setGeometry(place);
    return field;
}

QLabel* ColouredLabel(QWidget* form, const char* name, const QRect& place)
{
    QLabel* label = FormWidgets::Label(form, QString(), name, place);
    label->setAlignment(Qt::AlignCenter);
    // A label does not fill its own background by default, so without this the Window colour set
    // below would not show over the top view.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(153, 204, 0));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// The implement seen from above, behind the form's fields: it shows the
// edited copy, drawn by the program's implement picture (the ground colour
// alone while none is installed).
class CBoomTopView : public QWidget
{
public:
    // Keeps references, not copies: the implement and both numbers must outlive the view, and
    // after a change the owner has only to call update() for the next paint to use the new values.
    CBoomTopView(QWidget* parent, const CImplement& implement, const int& first, const int& count)
        : QWidget(parent), m_implement(implement), m_first(first), m_count(count)
    {
        setObjectName(QStringLiteral("vehicleConfigDisplay"));
        // Qt no longer clears the widget before painting, so paintEvent has to cover the whole
        // area itself; that is why it fills the rectangle when DrawImplement reports that it drew
        // nothing.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!ImplementForms::DrawImplement(painter, size(), m_implement, m_first, m_count))
            painter.fillRect(rect(), QColor(153, 204, 0));
    }

private:
    const CImplement& m_implement;
    const int& m_first;
    const int& m_count;
};

} // namespace

// Builds the widgets without texts, gives the number fields their ranges and first values, and
// connects the signals last, so that this filling cannot run the edit handlers. OK stays disabled
// until SetUp has an implement to work on.
ImplementBoomSetup::ImplementBoomSetup(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "ImplementBoomSetup", true)
{
    setFixedSize(640, 480);
    m_topView = new CBoomTopView(this, m_edit, m_shownFirst, m_shownCount);
    m_topView->setGeometry(8, 96, 624, 232);
    m_typeLabel = FormWidgets::Label(this, QString(), "typeLabel", QRect(6, 48, 50, 40));
    // Wide enough for "Hitch / 3pt" clear of its arrow.
    m_type = FormWidgets::Placed<QComboBox>(this, "type", QRect(64, 48, 124, 41));
    m_leftRightLabel = FormWidgets::Label(this, QString(), "leftRightOffsetLabel", QRect(296, 56, 72, 24));
    m_swathWidthLabel = FormWidgets::Label(this, QString(), "swathWidthLabel", QRect(416, 48, 112, 40));
    m_frontBackLabel = ColouredLabel(this, "frontBackOffsetLabel", QRect(80, 192, 96, 32));
    m_rowCountLabel = ColouredLabel(this, "rowCountLabel", QRect(464, 192, 96, 32));
    m_sectionEditors = FormWidgets::Placed<QFrame>(this, "sectionEditors", kStrip);
    m_leftFence = FormWidgets::Button(this, QString(), "leftFenceSection", QRect(8, 368, 135, 41));
    m_rightFence = FormWidgets::Button(this, QString(), "rightFenceSection", QRect(488, 368, 144, 41));
    m_leftFence->setCheckable(true);
    m_rightFence->setCheckable(true);
    m_leftArrow = FormWidgets::Button(this, QString(), "leftArrow", QRect(8, 368, 128, 41));
    m_rightArrow = FormWidgets::Button(this, QString(), "rightArrow", QRect(504, 368, 128, 41));
    m_applicationWidthLabel = FormWidgets::Label(this, QString(), "applicationWidthLabel", QRect(192, 380, 161, 32));
    m_sectionCountLabel = FormWidgets::Label(this, QString(), "sectionCountLabel", QRect(192, 430, 161, 32));
    m_infoMessage = FormWidgets::Label(this, QString(), "txtInfoMessage", QRect(8, 464, 480, 16));
    m_infoMessage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont infoFont(QStringLiteral("helvetica"));
    infoFont.setPixelSize(12);
    m_infoMessage->setFont(infoFont);
    m_okButton = FormWidgets::Button(this, QString(), "okButton", QRect(504, 424, 129, 49));
    m_cancelButton = FormWidgets::Button(this, QString(), "cancelButton", QRect(8, 424, 128, 49));

    m_sectionCount = NumberField(this, QT_TR_NOOP("Enter Number of Sections"), "sectionCount",
                                 QRect(360, 424, 96, 41), eIntegerOnly, 0);
    m_leftRightOffset = NumberField(this, QT_TR_NOOP("Enter Left/Right Implement Offset"), "leftRightOffset",
                                    QRect(280, 80, 96, 41), eDistance, kSignageRightLeft);
    m_frontBackOffset = NumberField(this, QT_TR_NOOP("Enter Front/Back Offset"), "frontBackOffset",
                                    QRect(80, 224, 96, 41), eDistance, kSignageForwardBack);
    m_applicationWidth = NumberField(this, QT_TR_NOOP("Enter Application Width"), "applicationWidth",
                                     QRect(360, 376, 96, 41), eDistance, 0);
    m_swathWidth = NumberField(this, QT_TR_NOOP("Enter Swath Width"), "swathWidth", QRect(536, 48, 96, 40),
                               eDistance, 0);
    m_rowCount = NumberField(this, QT_TR_NOOP("Enter Rows"), "rowCount", QRect(464, 224, 96, 41), eIntegerOnly, 0);
    // Ranges are set before values, and the first values lie within them. The section count's
    // range is narrowed later, once SetUp knows the controllers' limit.
    m_sectionCount->SetRange(1, kMaxSections);
    m_leftRightOffset->SetRange(-kLargestOffset, kLargestOffset);
    m_frontBackOffset->SetRange(-kLargestOffset, kLargestOffset);
    m_applicationWidth->SetRange(kNarrowestSection, kLongestWidth);
    m_swathWidth->SetRange(kNarrowestSwath, kLongestWidth);
    m_rowCount->SetRange(1, kMaxRows);
    m_sectionCount->SetInt(1);
    m_leftRightOffset->SetDouble(0.0, 2);
    m_frontBackOffset->SetDouble(0.0, 2);
    m_applicationWidth->SetDouble(kNarrowestSection, 2);
    m_swathWidth->SetDouble(kNarrowestSwath, 2);
    m_rowCount->SetInt(1);

    for (QWidget* widget : std::initializer_list<QWidget*>{m_typeLabel, m_type, m_leftFence, m_rightFence, m_leftArrow,
                                                           m_rightArrow, m_okButton, m_cancelButton})
        widget->setFont(kFontHelvetica16);
    // Supplies the texts left empty above and also fills the type list, which SetUp needs before
    // it can select a mount type.
    languageChange();
    SetTitle(tr("Implement Boom Setup"));

    connect(m_okButton, &QPushButton::clicked, this, &ImplementBoomSetup::onOkClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes from the user's choice alone, so the setCurrentIndex calls in
    // SetUp, languageChange and handleImplementEdit do not lead back to onMountTypeEdit.
    connect(m_type, QOverload<int>::of(&QComboBox::activated), this, &ImplementBoomSetup::onMountTypeEdit);
    connect(m_rightArrow, &QPushButton::clicked, this, &ImplementBoomSetup::rightArrow_clicked);
    connect(m_leftArrow, &QPushButton::clicked, this, &ImplementBoomSetup::leftArrow_clicked);
    for (CLineEditX* field : {m_swathWidth, m_sectionCount, m_leftRightOffset, m_frontBackOffset})
        connect(field, &CLineEditX::ValueChanged, this, &ImplementBoomSetup::onImplementEdit);
    connect(m_leftFence, &QPushButton::clicked, this, &ImplementBoomSetup::onImplementEdit);
    connect(m_rightFence, &QPushButton::clicked, this, &ImplementBoomSetup::onImplementEdit);
    connect(m_rowCount, &CLineEditX::ValueChanged, this, &ImplementBoomSetup::onRowCountEdit);
    connect(m_applicationWidth, &CLineEditX::ValueChanged, this, &ImplementBoomSetup::onApplicationWidthEdit);
    m_okButton->setEnabled(false);
    // Several fields and labels lie inside the view's rectangle; at the bottom of the stack it
    // cannot cover them.
    m_topView->lower();
}

ImplementBoomSetup::~ImplementBoomSetup()
{
    deleteSectionEditors();
}

// Refilling the type list loses its selection, so the index is kept and set again; on the first
// call it is -1 and becomes 0. The order of the items matters, because the index is stored as the
// mount type.
void ImplementBoomSetup::languageChange()
{
    setWindowTitle(tr("Implement Boom Setup"));
    m_typeLabel->setText(tr("Type"));
    const int type = m_type->currentIndex();
    m_type->clear();
    m_type->addItems({tr("Hitch / 3pt"), tr("Drawbar")});
    m_type->setCurrentIndex(std::max(type, 0));
    m_leftRightLabel->setText(tr("L/R Offset"));
    m_swathWidthLabel->setText(tr("Swath Width"));
    m_frontBackLabel->setText(tr("F/B Offset"));
    m_rowCountLabel->setText(tr("Rows"));
    m_leftFence->setText(tr("Left Fence Nozzle"));
    m_rightFence->setText(tr("Right Fence Nozzle"));
    m_leftArrow->setText(tr("<<<"));
    m_rightArrow->setText(tr(">>>"));
    m_applicationWidthLabel->setText(tr("Application Width"));
    m_sectionCountLabel->setText(tr("Number of Sections"));
    m_okButton->setText(tr("OK"));
    m_cancelButton->setText(tr("Cancel"));
}

bool ImplementBoomSetup::SetUp(CImplement* implement)
{
    m_target = implement ? implement : ImplementForms::Current();
    if (!m_target) {
        CProgramLog::Log(eLogWarning, "Implement boom setup: no implement to edit");
        m_okButton->setEnabled(false);
        return false;
    }
    // From here on the edits go to the copy; the target is not written before onOkClick.
    m_edit = *m_target;
    m_maxSections = kMaxSections;
    m_rowsMode = false;
    m_infoMessage->clear();
    m_rowsPerSection.fill(0);

    // The full range is restored first, because a limit left by an earlier call could be lower
    // than this implement's section count.
    m_sectionCount->SetRange(1, kMaxSections);
    m_sectionCount->SetInt(m_edit.getSectionCount());
    m_type->setCurrentIndex(m_edit.getMountType());
    m_leftRightOffset->SetDouble(m_edit.getAntennaLeftRightOffset(), 2);
    m_frontBackOffset->SetDouble(m_edit.getAntennaFrontBackOffset(), 2);
    m_applicationWidth->SetDouble(m_edit.getApplicationWidth(), 2);
    m_swathWidth->SetDouble(m_edit.getWidth(), 2);
    m_rowCount->SetInt(m_edit.getRows());

    // Must come before the first pass, which relies on the section limit, the rows mode and the
    // serial kind decided here.
    configureForControllers();

    // The count is set a second time because a serial controller's report may have changed it in
    // m_edit since it was loaded above.
    m_sectionCount->SetRange(1, m_maxSections);
    m_sectionCount->SetInt(m_edit.getSectionCount());
    m_page = 0;
    // The implement holds widths but no rows per section, so the rows are worked out once here.
    // The forced pass that follows then derives the widths from these whole rows.
    if (m_rowsMode)
        assignRowsFromWidths();
    handleImplementEdit(true);
    return true;
}

void ImplementBoomSetup::showSectionCount(bool shown)
{
    m_sectionCount->setVisible(shown);
    m_sectionCountLabel->setVisible(shown);
}

// Starts from a limit of one section and lets the boom, product and serial controllers change it
// in that order, so a product controller that switches sections replaces the boom controller's
// limit instead of adding to it. The fence buttons are shown for a boom controller alone.
void ImplementBoomSetup::configureForControllers()
{
    m_maxSections = 1;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_leftFence, m_rightFence, m_leftArrow, m_rightArrow})
        widget->hide();
    m_leftFence->setChecked(false);
    m_rightFence->setChecked(false);
    showSectionCount(false);
    m_serial = eNoSerial;
    m_serialName.clear();
    m_serialFields = GuiServices::IsPluginActive(ImplementForms::kSerialRatePlugin);

    // The boom controller's limit holds only once its rate controller is
    // there; without one the implement keeps its own layout (below).
    bool boomSwitching = false;
    const SRateSectionReport boom = GuiServices::IsPluginActive(ImplementForms::kCanBoomPlugin)
                                        ? ImplementForms::RateReport(ImplementForms::kCanBoomPlugin)
                                        : SRateSectionReport();
    if (boom.m_present) {
        boomSwitching = boom.m_sectionControl;
        m_maxSections = kCanBoomSectionLimit;
        m_leftFence->show();
        m_rightFence->show();
        showSectionCount(true);
        m_leftFence->setChecked(m_edit.hasLeftFenceSection());
        m_rightFence->setChecked(m_edit.hasRightFenceSection());
    }

    bool productSwitching = false;
    if (GuiServices::IsPluginActive(ImplementForms::kProductControlPlugin)) {
        const SProductSectionReport product = ImplementForms::ProductReport();
        productSwitching = product.m_sectionControl;
        if (productSwitching) {
            // More than one clutch output means that sections are entered as rows instead of
            // widths. The limit is the larger of the two reported counts: 4 boom sections and 6
            // clutch outputs give 6.
            m_rowsMode = product.m_clutchOutputs > 1;
            // A working set with neither boom sections nor clutch outputs
            // still leaves the implement one section.
            m_maxSections = std::clamp(std::max(product.m_boomSections, product.m_clutchOutputs), 1, kMaxSections);
            if (m_maxSections != m_edit.getSectionCount())
                ImplementForms::CheckProductSections(tr("Implement Setup"), m_edit, m_maxSections);
            showSectionCount(true);
        }
    }

    bool serialSwitching = false;
    const SRateSectionReport serial = GuiServices::IsPluginActive(ImplementForms::kSerialRatePlugin)
                                          ? ImplementForms::RateReport(ImplementForms::kSerialRatePlugin)
                                          : SRateSectionReport();
    // A serial controller counts only if it switches sections and its name is one of the two known
    // here; with another name m_serial stays eNoSerial and the fields remain the source of the
    // layout.
    if (serial.m_present && serial.m_sectionControl) {
        m_serialName = serial.m_name;
        if (m_serialName == QLatin1String(ImplementForms::kMidTechName))
            m_serial = eMidTech;
        else if (m_serialName == QLatin1String(ImplementForms::kRavenName))
            m_serial = eRaven;
        serialSwitching = m_serial != eNoSerial;
        // Until the controller reports its layout the implement keeps its own.
        if (serialSwitching && !fetchSerialLayout())
            m_maxSections = std::max(m_maxSections, m_edit.getSectionCount());
    }

    m_sectionsEditable = boomSwitching || productSwitching || serialSwitching;
    // Keeps an implement from losing sections merely because no controller switches them: with no
    // controller and 6 sections the limit rises from 1 to 6 and the fields become editable.
    if (!m_sectionsEditable && m_edit.getSectionCount() > m_maxSections) {
        m_maxSections = m_edit.getSectionCount();
        m_sectionsEditable = true;
        showSectionCount(true);
    }
    // The section count comes from the controller, so it is shown but cannot be typed. Where the
    // controller reports the widths themselves, the application width follows from them and is
    // locked too.
    if (m_serial != eNoSerial) {
        showSectionCount(true);
        m_sectionCount->setEnabled(false);
        if (m_serial == eMidTech)
            m_applicationWidth->setEnabled(false);
    }
}

// Copies the reported count and widths into m_edit. It runs again on each pass, so a layout
// reported after SetUp is picked up at the next edit.
bool ImplementBoomSetup::fetchSerialLayout()
{
    const SRateSectionReport rate = ImplementForms::RateReport(ImplementForms::kSerialRatePlugin);
    // Read before the count and the widths are changed, so that all shares below are taken of the
    // same total.
    const double applicationWidth = m_edit.getApplicationWidth();
    const int count = std::min(rate.m_sectionCount, kMaxSections);
    // A count of zero means nothing has been reported; the limit, the field and the implement's
    // own count are then left alone.
    if (count > 0) {
        m_maxSections = count;
        m_edit.setSectionCount(count);
        m_sectionCount->SetRange(1, count);
        m_sectionCount->SetInt(count);
    }
    // The report may hold more or fewer values than there are sections; extra values are ignored,
    // and sections without one keep their width.
    const int values = std::min(static_cast<int>(rate.m_sectionValues.size()), m_edit.getSectionCount());
    double sum = 0.0;
    for (int i = 0; i < values; ++i) {
        const double value = rate.m_sectionValues[static_cast<size_t>(i)];
        if (value < 0.0)
            continue; // not reported yet: the width stays
        // This kind reports shares of the application width: with 12 m, a value of 0.25 gives a
        // section of 3 m. The other kind reports the width itself.
        if (m_serial == eRaven)
            m_edit.setSectionWidth(i, static_cast<float>(applicationWidth * value));
        else
            m_edit.setSectionWidth(i, value);
    }
    if (m_serial == eMidTech) {
        sum = m_edit.getApplicationWidth();
        m_applicationWidth->SetRange(kNarrowestSection, kLongestWidth);
        m_applicationWidth->SetDouble(sum, 2);
    }
    return count > 0;
}

int ImplementBoomSetup::RowsOfSection(int i) const
{
    return i >= 0 && i < kMaxSections ? m_rowsPerSection[static_cast<size_t>(i)] : 0;
}

CLineEditX* ImplementBoomSetup::SectionField(int i) const
{
    return i >= 0 && i < kMaxSections ? m_sectionFields[static_cast<size_t>(i)] : nullptr;
}

int ImplementBoomSetup::assignedRows() const
{
    int sum = 0;
    // Stops at the current section count, since entries beyond it may still hold rows from a time
    // when there were more sections.
    for (int i = 0; i < m_edit.getSectionCount(); ++i)
        sum += m_rowsPerSection[static_cast<size_t>(i)];
    return sum;
}

// The one place where the fields are read back into m_edit. The section fields have to be read
// before they are deleted, and the row check has to come before the rebuild because it may change
// widths. The force flag lets the widths follow the section rows even when these do not add up to
// the implement's rows.
void ImplementBoomSetup::handleImplementEdit(bool force)
{
    if (!m_target)
        return;
    int sections = m_sectionCount->GetInt();
    const int fences = (m_leftFence->isChecked() ? 1 : 0) + (m_rightFence->isChecked() ? 1 : 0);
    // Hidden on each pass; rebuildSectionEditors shows them again if the sections need more than
    // one page.
    m_leftArrow->hide();
    m_rightArrow->hide();
    // With a limit of 10 and both fence nozzles, 9 sections make 11 and are cut to 8. With a limit
    // of 1 the subtraction gives -1, which is raised to 1.
    if (sections + fences > m_maxSections) {
        // Fence nozzles count against the limit, but never leave less than
        // one section.
        sections = std::max(1, m_maxSections - fences);
        m_sectionCount->SetInt(sections);
    }

    m_edit.setWidth(m_swathWidth->GetDouble());
    m_edit.setSectionCount(sections);
    m_edit.setRows(m_rowCount->GetInt());
    m_edit.setAntennaLeftRightOffset(m_leftRightOffset->GetDouble());
    m_edit.setAntennaFrontBackOffset(m_frontBackOffset->GetDouble());
    // A positive front/back offset allows the fixed mount alone, so the type is set and locked.
    // This has to happen before the index is stored below.
    if (m_edit.getAntennaFrontBackOffset() > 0.0) {
        m_type->setCurrentIndex(CImplement::eFixedMount);
        m_type->setEnabled(false);
    } else {
        m_type->setEnabled(true);
    }
    m_edit.setMountType(std::max(m_type->currentIndex(), 0));
    m_edit.setFenceSections(m_leftFence->isChecked(), m_rightFence->isChecked());

    // With a serial controller the report takes the place of the section fields, whose contents
    // are not read.
    if (m_serial != eNoSerial) {
        fetchSerialLayout();
    } else {
        // Goes through all slots, not just the page shown, so the fields of hidden pages are read
        // as well. A slot is null where the section has no field, as with a single section; its
        // stored value then stays.
        for (int i = 0; i < kMaxSections; ++i) {
            CLineEditX* field = m_sectionFields[static_cast<size_t>(i)];
            if (!field)
                continue;
            if (m_rowsMode)
                m_rowsPerSection[static_cast<size_t>(i)] = field->GetInt();
            else
                m_edit.setSectionWidth(i, field->GetDouble());
        }
    }
    deleteSectionEditors();
    updateInfoText(force);
    rebuildSectionEditors();
    // In the excluded case fetchSerialLayout has already put the total into the field.
    if (m_serial != eMidTech) {
        m_applicationWidth->SetRange(kNarrowestSection, kLongestWidth);
        m_applicationWidth->SetDouble(m_edit.getApplicationWidth(), 2);
    }
    m_topView->update();
    update();
}

void ImplementBoomSetup::deleteSectionEditors()
{
    for (CLineEditX*& field : m_sectionFields) {
        if (!field)
            continue;
        // The field may be the one whose signal runs this edit.
        field->hide();
        // A field that waits for its deletion must not start another pass. Its name is cleared
        // because the new field for the same section gets the same one, and a search by name
        // should find the new field.
        field->disconnect(this);
        field->setObjectName(QString());
        field->deleteLater();
        field = nullptr;
    }
}

int ImplementBoomSetup::PageCount() const
{
    const int count = m_edit.getSectionCount();
    // Rounds up: 7 sections give 13 / 7 = 1 page, 8 give 14 / 7 = 2.
    return count <= 1 ? 1 : (count + kSectionsPerPage - 1) / kSectionsPerPage;
}

// Pages of even sizes, the first ones one larger where they cannot all be.
int ImplementBoomSetup::PageFirst(int page) const
{
    const int pages = PageCount();
    const int count = m_edit.getSectionCount();
    // With 9 sections on 2 pages each page has at least 4 and one is left over, so page 0 starts
    // at section 0 and page 1 at 4 + 1 = 5.
    return page * (count / pages) + std::min(page, count % pages);
}

int ImplementBoomSetup::PageSize(int page) const
{
    const int pages = PageCount();
    const int count = m_edit.getSectionCount();
    return count / pages + (page < count % pages ? 1 : 0);
}

// Expects the old fields to be gone: the new pointers overwrite the slots in m_sectionFields, so
// callers run deleteSectionEditors first.
void ImplementBoomSetup::rebuildSectionEditors()
{
    const int count = m_edit.getSectionCount();
    m_shownFirst = 0;
    m_shownCount = count;
    // A single section needs no field of its own, as its width is the application width.
    if (count <= 1) {
        m_sectionEditors->hide();
        return;
    }
    m_sectionEditors->show();
    const int pages = PageCount();
    // The count may have shrunk since the page was chosen, so the page is brought back into range.
    m_page = std::clamp(m_page, 0, pages - 1);
    if (pages == 1) {
        createSectionEditors(0, count);
        return;
    }
    // Sections are numbered from 1 for the user: 9 sections read "1 - 5" and "6 - 9".
    auto range = [this](int page) {
        return QStringLiteral("%1 - %2").arg(PageFirst(page) + 1).arg(PageFirst(page) + PageSize(page));
    };
    // Each arrow names the page it leads to; at either end it names the
    // page shown and is disabled.
    const bool previous = m_page > 0;
    const bool next = m_page < pages - 1;
    m_leftArrow->setText(tr("<<< %1").arg(range(previous ? m_page - 1 : m_page)));
    m_rightArrow->setText(tr("%1 >>>").arg(range(next ? m_page + 1 : m_page)));
    m_leftArrow->setEnabled(previous);
    m_rightArrow->setEnabled(next);
    // Tests isHidden and not isVisible, because SetUp runs before the form is shown, when
    // isVisible would be false even for buttons that are going to appear.
    const int arrowY = m_leftFence->isHidden() && m_rightFence->isHidden() ? kArrowY : kRaisedArrowY;
    m_leftArrow->move(m_leftArrow->x(), arrowY);
    m_rightArrow->move(m_rightArrow->x(), arrowY);
    m_leftArrow->show();
    m_rightArrow->show();
    m_leftArrow->raise();
    m_rightArrow->raise();
    // The pages not shown are built first, hidden under the page shown.
    for (int page = 0; page < pages; ++page) {
        if (page == m_page)
            continue;
        createSectionEditors(PageFirst(page), PageSize(page));
        // createSectionEditors makes editable fields visible, so these are hidden again. They stay
        // in m_sectionFields and keep taking part in the passes.
        for (int i = PageFirst(page); i < PageFirst(page) + PageSize(page); ++i)
            m_sectionFields[static_cast<size_t>(i)]->hide();
    }
    m_shownFirst = PageFirst(m_page);
    m_shownCount = PageSize(m_page);
    createSectionEditors(m_shownFirst, m_shownCount);
}

void ImplementBoomSetup::createSectionEditors(int first, int count)
{
    if (count < 1)
        return;
    // Pixels that do not divide evenly become gaps of one pixel after the first fields: 5 fields
    // are 124 wide, and the 4 left over separate them, filling all 624.
    const int width = kStrip.width() / count;
    const int spare = kStrip.width() % count;
    int x = kStrip.x();
    const double spacing = m_edit.getRowSpacing();
    for (int k = 0; k < count && first + k < kMaxSections; ++k) {
        const int i = first + k;
        QString prompt = m_rowsMode ? tr("Enter number of rows for section %d") : tr("Enter Section %d Width");
        prompt.replace(QLatin1String("%d"), QString::number(i + 1));
        const QByteArray promptText = prompt.toUtf8();
        auto* field = new CLineEditX(this, promptText.constData());
        field->setObjectName(QStringLiteral("sectionField%1").arg(i + 1));
        if (m_rowsMode) {
            field->Attach(nullptr, eIntegerOnly, 0, 0);
            // The upper end is held at 1 or more, so the range stays valid for an implement
            // without rows.
            field->SetRange(1, std::max(1, m_edit.getRows()));
            field->SetInt(m_rowsPerSection[static_cast<size_t>(i)]);
        } else {
            field->Attach(nullptr, eDistance, 0, 2);
            field->SetRange(kNarrowestSection, kLongestWidth);
            field->SetDouble(m_edit.getSectionWidth(i), 2);
            field->SetCustomUnit(tr("Rows"), spacing);
        }
        // The body text's size, so a page's fields hold their longest width.
        field->setFont(kFontHelvetica16);
        field->setGeometry(x, kStrip.y(), width, kStrip.height());
        x += width + (k < spare ? 1 : 0);
        field->setVisible(m_sectionsEditable);
        // Follows from the serial rate plugin being active, even where its controller does not
        // switch sections.
        if (m_serialFields)
            field->setEnabled(false);
        // Connected after the value is set; otherwise filling a field could start a pass that
        // deletes the fields still being built.
        connect(field, &CLineEditX::ValueChanged, this, &ImplementBoomSetup::onSectionEdit);
        m_sectionFields[static_cast<size_t>(i)] = field;
    }
}

// Turning a page reads nothing back, because each edit of a section field has already run a pass.
// The fields are rebuilt from m_edit and m_rowsPerSection.
void ImplementBoomSetup::rightArrow_clicked()
{
    m_page = std::min(m_page + 1, PageCount() - 1);
    deleteSectionEditors();
    rebuildSectionEditors();
    m_topView->update();
}

void ImplementBoomSetup::leftArrow_clicked()
{
    m_page = std::max(m_page - 1, 0);
    deleteSectionEditors();
    rebuildSectionEditors();
    m_topView->update();
}

void ImplementBoomSetup::onMountTypeEdit(int index)
{
    m_edit.setMountType(std::max(index, 0));
}

void ImplementBoomSetup::onApplicationWidthEdit()
{
    if (!m_target)
        return;
    // The new widths or rows must also be written into the section fields below. The pass at the
    // end reads those fields back and would otherwise restore the old values.
    m_edit.setApplicationWidth(m_applicationWidth->GetDouble());
    if (m_edit.getSectionCount() > 1) {
        if (m_rowsMode) {
            // In rows mode a new application width discards the rows entered per section and
            // spreads them evenly again, then derives the widths from them.
            updateSectionRowAssignments();
            updateSectionWidthsFromAssignedRows(true);
        }
        const double spacing = m_edit.getRowSpacing();
        for (int i = 0; i < kMaxSections; ++i) {
            CLineEditX* field = m_sectionFields[static_cast<size_t>(i)];
            if (!field)
                continue;
            if (m_rowsMode) {
                field->SetInt(m_rowsPerSection[static_cast<size_t>(i)]);
            } else {
                field->SetDouble(m_edit.getSectionWidth(i), 2);
                field->SetCustomUnit(tr("Rows"), spacing);
            }
        }
    }
    handleImplementEdit(true);
}

void ImplementBoomSetup::updateSectionRowAssignments()
{
    if (!m_rowsMode)
        return;
    const int rows = m_edit.getRows();
    const int sections = std::max(1, m_edit.getSectionCount());
    const int each = rows / sections;
    for (int i = 0; i < sections; ++i)
        m_rowsPerSection[static_cast<size_t>(i)] = each;
    // The last section takes the remainder: 20 rows on 6 sections give 3 each, and the last gets 3
    // + 2 = 5.
    m_rowsPerSection[static_cast<size_t>(sections - 1)] += rows - sections * each;
}

void ImplementBoomSetup::assignRowsFromWidths()
{
    const double width = m_edit.getApplicationWidth();
    const int rows = m_edit.getRows();
    for (int i = 0; i < m_edit.getSectionCount(); ++i) {
        // Each section is rounded on its own: 3 m of 12 m with 24 rows give 6 rows. The sum can
        // therefore miss the total, as 10 rows on three equal sections give 3 each, 9 in all. A
        // width of zero gives no rows.
        const double share = width > 0.0 ? m_edit.getSectionWidth(i) * rows / width : 0.0;
        m_rowsPerSection[static_cast<size_t>(i)] = static_cast<int>(share + 0.5);
    }
}

// Unless forced, the widths wait until the assigned rows match the implement's rows, so a
// half-finished entry does not shift them.
void ImplementBoomSetup::updateSectionWidthsFromAssignedRows(bool force)
{
    if (!m_rowsMode)
        return;
    const int assigned = assignedRows();
    if (assigned != m_edit.getRows() && !force)
        return;
    // With no rows assigned the widths stay as they are (they already add
    // up to the application width).
    if (assigned < 1)
        return;
    const double width = m_edit.getApplicationWidth();
    double sum = 0.0;
    for (int i = 0; i < m_edit.getSectionCount(); ++i) {
        // Divides by the assigned rows, not by the implement's, so the sections still fill the
        // application width: 12 m with 4 and 2 rows assigned give 8 m and 4 m.
        const double section = m_rowsPerSection[static_cast<size_t>(i)] * width / assigned;
        m_edit.setSectionWidth(i, section);
        sum += section;
    }
    if (std::fabs(sum - width) > kWidthTolerance)
        CProgramLog::Log(eLogWarning, "Implement width adjustment from %f to %f", width, sum);
}

void ImplementBoomSetup::updateInfoText(bool force)
{
    // OK is enabled first and disabled again at the end if the rows do not fit. Without rows mode
    // an implement to edit is enough.
    m_okButton->setEnabled(m_target != nullptr);
    if (!m_rowsMode)
        return;
    const int assigned = assignedRows();
    updateSectionWidthsFromAssignedRows(force);
    const int rows = m_edit.getRows();
    const double swath = m_edit.getWidth();
    // The rows that fall within the application width, rounded down: 24 rows on a 12 m swath with
    // 6 m applied give 12. Any assignment from 12 to 24 is then accepted, and so is none at all. A
    // swath of zero counts all rows.
    const int across = swath > 0.0 ? static_cast<int>(rows * m_edit.getApplicationWidth() / swath) : rows;
    if (assigned < 1 || (assigned >= std::min(rows, across) && assigned <= std::max(rows, across))) {
        m_infoMessage->clear();
        return;
    }
    m_infoMessage->setText(assigned > across ? tr("More rows in sections than across the implement.")
                                             : tr("Implement has more rows than are assigned to sections."));
    m_okButton->setEnabled(false);
}

void ImplementBoomSetup::onOkClick()
{
    if (!m_target || !m_okButton->isEnabled())
        return;
    // A last forced pass applies the limits to what the fields hold now. It may disable OK, so the
    // button is tested again, and the form then stays open with its message and the target
    // unchanged.
    handleImplementEdit(true);
    if (!m_okButton->isEnabled())
        return;
    if (m_rowsMode)
        updateSectionWidthsFromAssignedRows(true);
    *m_target = m_edit;
    // Saving comes after the copy has been written back, so that the stored data includes this
    // edit.
    ImplementForms::Save();
    accept();
}
