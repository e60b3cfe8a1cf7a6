/*
 * Builds a scrolling form from a table of rows, fills it from the field's event attributes and
 * writes it back on OK. The constructor and onOkClick walk the same table, so loading and storing
 * stay matched by row index. The operator row is special: CreateOperatorField decides once, at
 * construction, between a normal entry and a touch box that opens the code keypad, and
 * m_bOperatorCode tells the accessors which widget holds the name. A keypad pick also goes
 * straight to the productivity plugin's settings node, ahead of OK.
 */
#include "plugins/ProductivityMonitoring/RecordKeepingEventAttributes.h"

#include "core/Field/DataDictionary.h"
#include "core/Field/Field.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/GuiServices.h"
#include "core/GUI/LineEditX.h"
#include "plugins/PluginManager/Plugin.h"
#include "plugins/PluginManager/PluginManager.h"
#include "plugins/ProductivityMonitoring/CodeNumberKeyboard.h"
#include "utilities/Configuration.h"
#include "utilities/ProgramLog.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

namespace {

enum ERowKind { eTextRow, eNumberRow, eOperatorRow };

// One form row. Only the member pointer that fits kind is set, number for eNumberRow and text for
// the two other kinds, so a change of kind needs a change of pointer too.
struct SRow
{
    const char* label;
    ERowKind kind;
    QString SEventInfo::*text;  // text rows
    double SEventInfo::*number; // number rows
    int section;                // dictionary list offered, or -1
};

// The rows top to bottom. The two wind speed rows offer no suggestions: no
// dictionary file has a list for them.
const SRow kRows[CRecordKeepingEventAttributes::kRowCount] = {
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Operator Name"), eOperatorRow, &SEventInfo::m_operator, nullptr, 4},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Operator EPA#"), eTextRow, &SEventInfo::m_OpEPA, nullptr, 5},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Harvest Year"), eTextRow, &SEventInfo::m_HarvestYr, nullptr, 6},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Farm Location"), eTextRow, &SEventInfo::m_FarmLoc, nullptr, 7},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Vehicle"), eTextRow, &SEventInfo::m_Vehicle, nullptr, 8},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Implement"), eTextRow, &SEventInfo::m_Implement, nullptr, 9},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Application Method"), eTextRow, &SEventInfo::m_AppMethod, nullptr, 10},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Wind Speed"), eTextRow, &SEventInfo::m_WindSpeed, nullptr, -1},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Wind Gust Speed"), eTextRow, &SEventInfo::m_WGSpeed, nullptr, -1},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Wind Direction"), eTextRow, &SEventInfo::m_WDirection, nullptr, 13},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Sky Conditions"), eTextRow, &SEventInfo::m_SkyCond, nullptr, 14},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Soil Conditions"), eTextRow, &SEventInfo::m_Soil, nullptr, 15},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Soil Type"), eTextRow, &SEventInfo::m_SoilType, nullptr, 16},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Temperature"), eNumberRow, nullptr, &SEventInfo::m_Temper, -1},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Relative humidity"), eNumberRow, nullptr, &SEventInfo::m_Humidity, -1},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Crop"), eTextRow, &SEventInfo::m_Crop, nullptr, 17},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Target Pests"), eTextRow, &SEventInfo::m_Pest, nullptr, 18},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Material"), eTextRow, &SEventInfo::m_Material, nullptr, 23},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Custom 1"), eTextRow, &SEventInfo::m_Custom1, nullptr, 19},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Custom 2"), eTextRow, &SEventInfo::m_Custom2, nullptr, 20},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Custom 3"), eTextRow, &SEventInfo::m_Custom3, nullptr, 21},
    {QT_TRANSLATE_NOOP("CRecordKeepingEventAttributes", "Custom 4"), eTextRow, &SEventInfo::m_Custom4, nullptr, 22},
};

// Index into kRows, counted from 0. It must move with the Temperature row, since a number row at
// another index gets the percent unit and the range 0 to 100.
constexpr int kTemperatureRow = 13;
// A number row's value while nobody entered it.
constexpr double kNotEntered = 1e308;
constexpr int kRowX = 50;
constexpr int kEntryX = 250;
// Row i starts at 20 + 45 * i: row 13 at 605 and the last, row 21, at 965. The entry height of 40
// leaves a gap of 5.
constexpr int kRowTop = 20;
constexpr int kRowStep = 45;
constexpr int kEntryHeight = 40;

// Marks the place of a row's entry. Entries are attached to it, while the operator touch box
// copies its geometry and hides it.
QWidget* Placeholder(QFrame* rows, int row)
{
    auto* placeholder = new QLineEdit(rows);
    placeholder->setGeometry(kEntryX, kRowTop + kRowStep * row, 300, kEntryHeight);
    return placeholder;
}

} // namespace

// Reports on release, y first and x second. The connected slot runs a modal keypad, so accept() is
// reached only after that keypad has closed.
void CClickableTextBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit clicked(pos.y(), pos.x());
    event->accept();
}

// With no dictionary at all the form is still built, with empty suggestion lists. A null field
// leaves the rows at the defaults of SEventInfo.
CRecordKeepingEventAttributes::CRecordKeepingEventAttributes(QWidget* parent, const char* name, CField* field,
                                                             CPluginManager* plugins,
                                                             const CDataDictionary* dictionary)
    : CBaseDialog(parent, name ? name : "CRecordKeepingEventAttributes", true),
      m_pField(field),
      m_pPlugins(plugins),
      m_pDictionary(dictionary ? dictionary : GuiServices::DataDictionary())
{
    setFixedSize(640, 480);
    move(0, 0);
    m_pOk = new QPushButton(this);
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pOk->setGeometry(500, 420, 128, 48);
    m_pCancel = new QPushButton(this);
    m_pCancel->setObjectName(QStringLiteral("cancelButton"));
    m_pCancel->setGeometry(12, 420, 128, 48);
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &CRecordKeepingEventAttributes::onOkClick);
    connect(m_pCancel, &QPushButton::clicked, this, &CRecordKeepingEventAttributes::onCancelClick);

    SEventInfo info;
    if (m_pField)
        m_pField->GetEventAttributes(info);

    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName(QStringLiteral("attributesView"));
    m_pScroll->setGeometry(10, 50, 616, 350);
    m_pScroll->setFrameShape(QFrame::StyledPanel);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent yet; setWidget() below passes it, with the row widgets in it, to the scroll
    // area, which then owns it.
    auto* rows = new QFrame;
    rows->setObjectName(QStringLiteral("attributesFrame"));
    // Captions black on the rows' colour: the display's yellow stands out
    // under 3:1 from it. Only plain captions (".QLabel"): the entry fields,
    // labels of a kind of their own, keep the value field's face and text.
    rows->setStyleSheet(
        QStringLiteral("QFrame#attributesFrame, .QLabel { background-color: rgb(102,153,153); color: black; }"));

    for (int i = 0; i < kRowCount; ++i) {
        const SRow& row = kRows[i];
        const QString label = tr(row.label);
        auto* caption = new QLabel(label, rows);
        caption->setGeometry(kRowX, kRowTop + kRowStep * i, 150, kEntryHeight);
        QWidget* placeholder = Placeholder(rows, i);
        // Filled before the row's widget is made, because CreateOperatorField points the operator
        // entry at list 0 and a keypad pick is checked against the same list.
        if (row.section >= 0 && m_pDictionary)
            m_suggestions[i] = m_pDictionary->GetSection(row.section);
        // CreateOperatorField sets m_pEdits[i] itself, to null in code mode, so the common setup
        // below must be skipped.
        if (row.kind == eOperatorRow) {
            CreateOperatorField(rows, placeholder, &m_pEdits[i], info.*row.text);
            continue;
        }
        auto* edit = new CLineEditX(rows, qPrintable(tr("Edit ") + label));
        m_pEdits[i] = edit;
        if (row.kind == eTextRow) {
            edit->Attach(placeholder, eText, 0, 2);
            edit->SetString(info.*row.text);
            edit->SetAllowEmpty(true);
            edit->SetMaxLength(kMaxTextLength);
            if (row.section >= 0)
                edit->SetSuggestions(&m_suggestions[i]);
        } else {
            if (i == kTemperatureRow) {
                edit->Attach(placeholder, eTemperature, 1, 2);
                edit->SetRange(-100.0, 100.0);
            } else {
                edit->Attach(placeholder, ePercent, 0, 2);
                edit->SetRange(0.0, 100.0);
            }
            // A reading nobody entered shows blank (the keypad opens at 0)
            // and stays not entered unless a value is put in; one cleared
            // on the keypad is no reading again.
            edit->SetAllowEmpty(true);
            const double value = info.*row.number;
            // A stored 21.5 is shown as it is. 1e308 fails the test, so the entry gets 0 and is
            // blanked afterwards, as onOkClick takes empty text for not entered. The negated test
            // also blanks a NaN, which fails every comparison.
            edit->SetDouble(value < kNotEntered ? value : 0.0, 2);
            if (!(value < kNotEntered))
                edit->setText(QString());
        }
    }
    // 350 + 30 * 22 gives 1010, just enough for the last row, which ends at 965 + 40 = 1005. The
    // height grows by 30 a row but the rows are 45 apart, so a 23rd row would end at 1050 on a
    // frame 1040 high.
    rows->setFixedSize(616, 350 + 30 * kRowCount);
    m_pScroll->setWidget(rows);
}

void CRecordKeepingEventAttributes::languageChange()
{
    SetTitle(tr("Event Record Keeping"));
    setWindowTitle(tr("Event Record Keeping"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
}

// Returns the entry, or null in code mode, through edit. The constructor calls it, and a virtual
// call made there runs this class's version, not a subclass's override.
void CRecordKeepingEventAttributes::CreateOperatorField(QFrame* rows, QWidget* placeholder, CLineEditX** edit,
                                                        const QString& text)
{
    // Code mode needs the plugin active and its setting not switched off. An active plugin without
    // an object or a settings node counts as switched on.
    m_bOperatorCode = m_pPlugins && m_pPlugins->isPluginActive(kProductivityPluginType);
    if (m_bOperatorCode) {
        CPlugin* plugin = m_pPlugins->findPlugin(kProductivityPluginType);
        ConfigItem* node = plugin ? plugin->configurationNode() : nullptr;
        m_bOperatorCode = !node || node->getBool("Enable Verdal CCT", true);
    }
    if (m_bOperatorCode) {
        m_pOperatorBox = new CClickableTextBox(rows);
        m_pOperatorBox->setObjectName(QStringLiteral("Edit Operator name"));
        m_pOperatorBox->setGeometry(placeholder->geometry());
        // The value fields' frame and face, so that the name reads as the
        // other rows' values do (the forms' text colour is light).
        m_pOperatorBox->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        // A QLabel takes its background from the Window role, so the application's Base colour is
        // copied into it. Without auto fill the colour of the rows' frame would show through.
        QPalette face = m_pOperatorBox->palette();
        face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Active, QPalette::Base));
        m_pOperatorBox->setPalette(face);
        m_pOperatorBox->setAutoFillBackground(true);
        placeholder->hide();
        // Comes after the mode flag and the box are set, since SetOperatorName picks its target by
        // them.
        SetOperatorName(text);
        m_pOperatorBox->setFont(font());
        connect(m_pOperatorBox, &CClickableTextBox::clicked, this,
                &CRecordKeepingEventAttributes::textEditOperator_clicked);
        *edit = nullptr;
        return;
    }
    auto* field = new CLineEditX(rows, qPrintable(tr("Edit Operator name")));
    field->Attach(placeholder, eText, 0, 2);
    // Index 0 is fixed here and in the operator accessors, so the operator has to stay the first
    // row of the table.
    field->SetSuggestions(&m_suggestions[0]);
    field->SetString(text);
    field->SetAllowEmpty(true);
    field->SetMaxLength(kMaxTextLength);
    field->setFont(font());
    *edit = field;
}

QString CRecordKeepingEventAttributes::GetOperatorName() const
{
    if (m_bOperatorCode)
        return m_pOperatorBox ? m_pOperatorBox->text() : QString();
    return m_pEdits[0] ? m_pEdits[0]->GetString() : QString();
}

void CRecordKeepingEventAttributes::SetOperatorName(const QString& text)
{
    if (m_bOperatorCode) {
        if (m_pOperatorBox)
            m_pOperatorBox->setText(text);
    } else if (m_pEdits[0]) {
        m_pEdits[0]->SetString(text);
    }
}

// Reads the attributes afresh, lays the rows over them and stores the whole structure. Without a
// field nothing is stored, yet the dialog still closes as accepted.
void CRecordKeepingEventAttributes::onOkClick()
{
    SEventInfo info;
    if (m_pField)
        m_pField->GetEventAttributes(info); // keeps the members this form does not show
    for (int i = 0; i < kRowCount; ++i) {
        const SRow& row = kRows[i];
        // The operator goes through GetOperatorName() because m_pEdits[0] is null in code mode. A
        // blank number row is stored as 1e308, while an entered 0 stays 0.
        if (row.kind == eOperatorRow)
            info.*row.text = GetOperatorName();
        else if (row.kind == eTextRow)
            info.*row.text = m_pEdits[i]->GetString();
        else
            info.*row.number = m_pEdits[i]->text().isEmpty() ? kNotEntered : m_pEdits[i]->GetDouble();
    }
    if (m_pField)
        m_pField->SetEventAttributes(info);
    accept();
}

void CRecordKeepingEventAttributes::onCancelClick()
{
    reject();
}

void CRecordKeepingEventAttributes::textEditOperator_clicked(int, int)
{
    // Made without a parent, so it is deleted by hand below, after its code has been read.
    auto* keyboard = new CodeNumberKeyboard(nullptr, "CodeNumberKeyboard", m_pDictionary);
    keyboard->SetCategory(CDataDictionary::eOperator);
    keyboard->exec();
    // The keypad's entry is taken however it was closed. A keypad closed
    // without one (no code file on the card, nothing picked, or its
    // not-found notice in the entry) keeps the operator there was.
    const QString chosen = keyboard->GetCode();
    delete keyboard;
    // The pick must equal an entry of the operator list exactly, case included; with an empty list
    // no pick is accepted.
    if (!chosen.isEmpty() && m_suggestions[0].contains(chosen)) {
        SetOperatorName(chosen);
        // The node is written here, so a later Cancel leaves the new ID in it while the event
        // keeps its old operator. Without a node the name is still shown and goes to the event on
        // OK.
        CPlugin* plugin = m_pPlugins ? m_pPlugins->findPlugin(kProductivityPluginType) : nullptr;
        if (ConfigItem* node = plugin ? plugin->configurationNode() : nullptr)
            node->setString("Operator ID", chosen.toStdString());
        else
            CProgramLog::Log(eLogInfo, "Event attributes: no productivity plugin settings for the operator ID");
    }
    setFocus();
}
