/*
 * Lets the operator edit one variety in place and pick a first and last row for it. The edit form
 * has no entries until SetVariety hands it a variety; that call builds them from a table of rows,
 * and OK walks the same table to write them back. The colour takes a shorter path and reaches the
 * variety as soon as it is picked. The row-range form touches no variety: it disables OK while the
 * end lies before the start, and its getters give the chosen range once OK has accepted it.
 */
#include "plugins/System/VarietyForms.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/GUI/SelectDialogs.h"
#include "core/Operations/Variety.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace {

constexpr int kSignagePlusMinus = 1;
// Rows are placed by hand at kRowTop + kRowPitch * row: the colour row 0 at y 20, row 1 at 65, row
// 32 at 1460.
constexpr int kRowPitch = 45;
constexpr int kRowTop = 20;
const QColor kPanelColour(102, 153, 153);

// What an attribute row edits: a text or a rate of the attributes.
struct SAttributeRow
{
    // Untranslated source text; SetVariety passes it through tr() when it makes the caption.
    const char* label;
    // Tells which numbering the index below belongs to: true for GetRate/SetRate, false for
    // GetText/SetText. The two must not be mixed.
    bool rate;
    int which;
    // The bounds matter for rate rows alone; text rows carry 0, 0, which nothing reads.
    double lower;
    double upper;
};

constexpr double kSeedRateMost = 1000000.0;
constexpr double kRateMost = 5000.0;

// Gives the rows in display order: 6 for seed and fertilizer, 4 for each of 4 chemicals, 10 user
// defined, 32 together. SetVariety and onOkClick both call it and pair entry i with field i + 1,
// so the order must be the same on every call. A row added here also needs kAttributeRows and the
// panel height raised, as the field vector is sized from that constant and not from this table.
std::vector<SAttributeRow> AttributeRows()
{
    using A = CEventAttributes;
    std::vector<SAttributeRow> rows = {
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Seed Variety"), false, A::eSeedVariety, 0, 0},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Seed Rate"), true, A::eSeedRate, 0.0, kSeedRateMost},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Seed Rate Units"), false, A::eSeedRateUnits, 0, 0},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Fertilizer Type"), false, A::eFertiliserType, 0, 0},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Fertilizer Rate"), true, A::eFertiliserRate, -kRateMost, kRateMost},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Fertilizer Rate Units"), false, A::eFertiliserRateUnits, 0, 0},
    };
    // The strings are marked with the CVarietyEdit context because they stand outside the class,
    // while the tr() that looks them up runs inside it.
    static const char* const kChemical[4][4] = {
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 1 Type"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 1 Rate"),
         QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 1 EPA Code"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 1 Carrier")},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 2 Type"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 2 Rate"),
         QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 2 EPA Code"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 2 Carrier")},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 3 Type"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 3 Rate"),
         QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 3 EPA Code"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 3 Carrier")},
        {QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 4 Type"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 4 Rate"),
         QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 4 EPA Code"), QT_TRANSLATE_NOOP("CVarietyEdit", "Chemical 4 Carrier")},
    };
    for (int n = 0; n < 4; ++n) {
        // The texts of a chemical lie three together (type, EPA code, carrier), while the rates
        // are numbered one after another. For the third chemical, n = 2, the texts are
        // eChemical1Type + 6, + 7 and + 8 and the rate is eChemical1Rate + 2. This relies on the
        // enumerators staying contiguous in that order.
        const int text = A::eChemical1Type + 3 * n;
        rows.push_back({kChemical[n][0], false, text, 0, 0});
        rows.push_back({kChemical[n][1], true, A::eChemical1Rate + n, -kRateMost, kRateMost});
        rows.push_back({kChemical[n][2], false, text + 1, 0, 0});
        rows.push_back({kChemical[n][3], false, text + 2, 0, 0});
    }
    static const char* const kUser[10] = {
        QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 1"), QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 2"),
        QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 3"), QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 4"),
        QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 5"), QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 6"),
        QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 7"), QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 8"),
        QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 9"), QT_TRANSLATE_NOOP("CVarietyEdit", "User Defined 10")};
    // Relies on the ten user-defined enumerators following one another.
    for (int n = 0; n < 10; ++n)
        rows.push_back({kUser[n], false, A::eUserDefined1 + n, 0, 0});
    return rows;
}

// Sets the colour by palette and by style sheet, since some platform styles ignore the palette's
// button colour. The name() form is #rrggbb, so qRgb(255, 102, 102) becomes #ff6666.
void PaintButton(QPushButton* button, QRgb colour)
{
    button->setAutoFillBackground(true);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(colour));
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(QColor(colour).name()));
}

} // namespace

// The position in this table is the colour's index: the colour dialog is given the table and its
// answer goes to ChooseColour as an index. Reordering it changes what an index means, but not the
// colours varieties already hold, as they store the value.
const QRgb CVarietyEdit::kColours[kColourCount] = {
    qRgb(255, 102, 102), qRgb(255, 153, 102), qRgb(255, 204, 102), qRgb(204, 204, 51),
    qRgb(204, 255, 102), qRgb(153, 255, 102), qRgb(102, 255, 102), qRgb(102, 255, 153),
    qRgb(102, 255, 204), qRgb(102, 255, 255), qRgb(102, 204, 255), qRgb(102, 153, 255),
    qRgb(102, 102, 255), qRgb(153, 102, 255), qRgb(204, 102, 255), qRgb(255, 102, 255)};

// The buttons are made without text and must exist before languageChange, which writes their
// captions through the member pointers.
CVarietyEdit::CVarietyEdit(QWidget* parent, const char* name) : CBaseDialog(parent, name ? name : "CVarietyEdit", true)
{
    setFixedSize(640, 480);
    m_cancelButton = FormWidgets::Button(this, QString(), "cancelButton", QRect(12, 420, 128, 48));
    m_okButton = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    languageChange();
    // The blue bar from the start, with the title the variety setup gives it.
    SetTitle(tr("Variety Attributes"));
    connect(m_okButton, &QPushButton::clicked, this, &CVarietyEdit::onOkClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &CVarietyEdit::onCancelClick);
}

// Covers the window title and the two buttons; the attribute captions are translated when
// SetVariety builds them.
void CVarietyEdit::languageChange()
{
    setWindowTitle(tr("Variety Edit Dialog"));
    m_cancelButton->setText(tr("Cancel"));
    m_okButton->setText(tr("OK"));
}

// Builds the entries on the first call with a variety; m_name doubles as the mark that they exist.
// With null nothing is built, and OK then just closes the form. The variety is not copied, so it
// must outlive the form's use of it.
void CVarietyEdit::SetVariety(CVariety* variety)
{
    m_variety = variety;
    if (!variety || m_name)
        return;
    FormWidgets::Label(this, tr("Variety Name"), "varietyNameLabel", QRect(62, 42, 150, 33));
    m_name = new CLineEditX(this, QT_TR_NOOP("Enter Label"));
    m_name->setObjectName("varietyName");
    m_name->Attach(nullptr, eText, 0, 0);
    m_name->SetString(variety->GetName());
    m_name->setGeometry(262, 42, 300, 33);

    m_scroll = FormWidgets::Placed<QScrollArea>(this, "attributeScroll", QRect(10, 85, 616, 320));
    m_scroll->setFrameStyle(QFrame::StyledPanel);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new QFrame();
    panel->setObjectName("attributePanel");
    // The height is 45 * 32 + 320 = 1760, while the last field ends at 1460 + 33 = 1493, so the
    // lowest rows can be scrolled well up from the bottom edge.
    panel->setFixedSize(616, kRowPitch * 32 + 320);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPanelColour);
    panel->setPalette(palette);
    // The captions black on the teal: the display's yellow stands out under
    // 3:1 from it (the fields keep their own grey).
    auto caption = [panel](const QString& text, const QString& name, const QRect& geometry) {
        QLabel* label = FormWidgets::Label(panel, text, name, geometry);
        QPalette black = label->palette();
        black.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(black);
    };

    const CEventAttributes& attributes = variety->GetAttributes();
    const std::vector<SAttributeRow> rows = AttributeRows();
    // Slot 0 stands for the colour row and stays null, so a row's number is also its index here.
    m_fields.assign(kAttributeRows, nullptr);
    caption(tr("Coverage Color"), "attributeLabel0", QRect(50, kRowTop, 150, 33));
    m_colour = FormWidgets::Button(panel, QString(), "colourButton", QRect(250, kRowTop, 100, 33));
    PaintButton(m_colour, variety->GetColour());
    connect(m_colour, &QPushButton::clicked, this, &CVarietyEdit::onColourClick);
    for (size_t i = 0; i < rows.size(); ++i) {
        const SAttributeRow& row = rows[i];
        const int y = kRowTop + kRowPitch * static_cast<int>(i + 1);
        caption(tr(row.label), QStringLiteral("attributeLabel%1").arg(i + 1), QRect(50, y, 150, 33));
        auto* field = new CLineEditX(panel, row.rate ? QT_TR_NOOP("Enter Value") : QT_TR_NOOP("Enter Label"));
        field->setObjectName(QStringLiteral("attributeField%1").arg(i + 1));
        if (row.rate) {
            field->Attach(nullptr, eDecimal, kSignagePlusMinus, 2);
            field->SetRange(row.lower, row.upper);
            field->SetDouble(attributes.GetRate(row.which), 2);
        } else {
            field->Attach(nullptr, eText, 0, 0);
            field->SetString(attributes.GetText(row.which));
        }
        field->setGeometry(250, y, 300, 33);
        m_fields[i + 1] = field;
    }
    // The scroll area takes ownership of the panel, and with it of the captions and fields that
    // are the panel's children.
    m_scroll->setWidget(panel);
}

// Row 0, the colour, gives null, as do numbers past the end. Before SetVariety has built the rows
// the vector is empty, so any number gives null.
CLineEditX* CVarietyEdit::AttributeField(int row) const
{
    return row >= 1 && row < static_cast<int>(m_fields.size()) ? m_fields[static_cast<size_t>(row)] : nullptr;
}

// Writes to the variety at once, without waiting for OK. An index outside the table is ignored, as
// is any call made before there is a variety; in that state m_colour would be null too.
void CVarietyEdit::ChooseColour(int index)
{
    if (!m_variety || index < 0 || index >= kColourCount)
        return;
    m_variety->SetColour(kColours[index]);
    PaintButton(m_colour, kColours[index]);
}

void CVarietyEdit::onColourClick()
{
    CColourSelectDialog dialog(kColours, kColourCount, this);
    if (dialog.exec() == QDialog::Accepted)
        ChooseColour(dialog.GetSelectedColour());
}

// Copies the fields back by the same row numbers SetVariety used. Rates are clamped again on the
// way, so what is stored keeps to the row's range whatever the field returns: a fertilizer rate of
// 6000 is stored as 5000, a seed rate of -5 as 0.
void CVarietyEdit::onOkClick()
{
    if (m_variety) {
        CEventAttributes& attributes = m_variety->GetAttributes();
        const std::vector<SAttributeRow> rows = AttributeRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const SAttributeRow& row = rows[i];
            CLineEditX* field = m_fields[i + 1];
            if (row.rate)
                attributes.SetRate(row.which, std::clamp(field->GetDouble(), row.lower, row.upper));
            else
                attributes.SetText(row.which, field->GetString());
        }
        m_variety->SetName(m_name->GetString());
    }
    accept();
}

// A row count below 1 is raised to 1, so the fields get the range 1 to 1 and not an inverted one
// such as 1 to 0.
CVarietyAssignment::CVarietyAssignment(int rows, QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "CVarietyAssignment", true), m_rows(std::max(1, rows))
{
    setFixedSize(640, 480);
    m_cancelButton = FormWidgets::Button(this, QString(), "cancelButton", QRect(12, 420, 128, 48));
    m_okButton = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    m_startLabel = FormWidgets::Label(this, QString(), "startRowLabel", QRect(50, 100, 150, 41));
    m_endLabel = FormWidgets::Label(this, QString(), "endRowLabel", QRect(50, 160, 150, 41));
    auto field = [this](const char* prompt, const char* objectName, int y) {
        auto* edit = new CLineEditX(this, prompt);
        edit->setObjectName(objectName);
        edit->Attach(nullptr, eIntegerOnly, 0, 0);
        edit->SetRange(1, m_rows);
        edit->SetInt(1);
        edit->setGeometry(250, y, 300, 41);
        // Connected after the first value is set: onRowChanged reads both fields, and the end
        // field does not exist yet while the start field is being made.
        connect(edit, &CLineEditX::ValueChanged, this, &CVarietyAssignment::onRowChanged);
        return edit;
    };
    m_startField = field(QT_TR_NOOP("Enter Start Row Number"), "startRow", 100);
    m_endField = field(QT_TR_NOOP("Enter End Row Number"), "endRow", 160);
    languageChange();
    // The blue bar from the start, with the title the variety setup gives it.
    SetTitle(tr("Set row range for variety"));
    connect(m_okButton, &QPushButton::clicked, this, &CVarietyAssignment::onOkClick);
    connect(m_cancelButton, &QPushButton::clicked, this, &CVarietyAssignment::onCancelClick);
}

void CVarietyAssignment::languageChange()
{
    setWindowTitle(tr("Variety Assignment Dialog"));
    m_startLabel->setText(tr("Start Row"));
    m_endLabel->setText(tr("End Row"));
    m_cancelButton->setText(tr("Cancel"));
    m_okButton->setText(tr("OK"));
}

// Checks the pair once both values are in. On the way the fields can be briefly out of order:
// going from 1 - 1 to 5 - 8, the start is 5 while the end is still 1. The getters keep their old
// values until OK.
void CVarietyAssignment::SetRows(int start, int end)
{
    m_startField->SetInt(start);
    m_endField->SetInt(end);
    onRowChanged();
}

void CVarietyAssignment::onRowChanged()
{
    // Equal numbers are allowed and mean a single row.
    m_okButton->setEnabled(m_endField->GetInt() >= m_startField->GetInt());
}

void CVarietyAssignment::onOkClick()
{
    // Repeats the button's condition because this is a public slot, which can be called without
    // the button.
    if (m_endField->GetInt() < m_startField->GetInt())
        return;
    m_start = m_startField->GetInt();
    m_end = m_endField->GetInt();
    accept();
}
