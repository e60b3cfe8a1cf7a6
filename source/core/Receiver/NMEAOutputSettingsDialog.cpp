/*
 * Edits the stored NMEA output settings through copies held in members. The constructor builds the
 * widgets, sets the captions, connects the slots and then lets setUp() load the preferences and
 * fill the lists. From then on each slot copies its widget's state into a member, and only
 * onButtonOK() writes the members back. List rows double as the stored values, so the order of the
 * texts is part of the stored format.
 */
#include "core/Receiver/NMEAOutputSettingsDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CNMEAOutputSettingsDialog", text);
}

// The row number is what gets stored: the default index 2 stands for "9600". Inserting or
// reordering texts would change the meaning of values already saved.
const char* const kBaudTexts[] = {"2400", "4800", "9600", "19200", "38400", "57600"};
// Only "Off" is translated.
const char* const kRateTexts[] = {"1 Min", "30 Sec", "10 Sec", "1 Hz", "3 Hz", "5 Hz", "10 Hz"};
// These names, the object names and kSlots are all indexed by the sentence enum, so the order must
// stay GGA, GSA, GST, VTG, ZDA in all of them. The slots themselves do not ascend: GST is entry 2
// here but uses slot 11.
const char* const kSentenceNames[] = {"GGA", "GSA", "GST", "VTG", "ZDA"};
const char* const kSentenceObjects[] = {"pushButtonGGA", "pushButtonGSA", "pushButtonGST", "pushButtonVTG",
                                        "pushButtonZDA"};
// The preference slot of each sentence, in button order.
constexpr int kSlots[] = {CNMEAOutputSettingsDialog::kSlotGGA, CNMEAOutputSettingsDialog::kSlotGSA,
                          CNMEAOutputSettingsDialog::kSlotGST, CNMEAOutputSettingsDialog::kSlotVTG,
                          CNMEAOutputSettingsDialog::kSlotZDA};

QListWidget* List(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* list = FormWidgets::Placed<QListWidget>(parent, name, geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(kFontHelvetica16);
    return list;
}

} // namespace

CNMEAOutputSettingsDialog::CNMEAOutputSettingsDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name, true)
{
    m_pRateLabel = FormWidgets::Label(this, QString(), "textLabel1", QRect(40, 50, 150, 20));
    m_pRateList = List(this, "listBoxOutputRate", QRect(40, 80, 150, 290));
    m_pBaudLabel = FormWidgets::Label(this, QString(), "textLabel2", QRect(220, 50, 150, 20));
    m_pBaudList = List(this, "listBoxBaudRate", QRect(220, 80, 150, 290));
    m_pMessagesLabel = FormWidgets::Label(this, QString(), "textLabel3", QRect(420, 50, 180, 20));
    m_pGroup = FormWidgets::Group(this, QString(), "groupBoxMessagesEnabled", QRect(420, 80, 180, 310));
    for (int i = 0; i < eSentenceCount; ++i) {
        // Rows are 60 apart: the fifth button starts at 10 + 240 = 250 and ends at 298, inside the
        // group's height of 310. A sixth would not fit.
        m_pSentence[i] = FormWidgets::Button(m_pGroup, QString(), kSentenceObjects[i], QRect(25, 10 + 60 * i, 128, 48));
        m_pSentence[i]->setCheckable(true);
    }
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    languageChange();

    connect(m_pCancel, &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonCancel);
    connect(m_pOk, &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonOK);
    connect(m_pBaudList, &QListWidget::currentRowChanged, this,
            &CNMEAOutputSettingsDialog::onListBaudRateSelectionChanged);
    connect(m_pRateList, &QListWidget::currentRowChanged, this,
            &CNMEAOutputSettingsDialog::onListMessageRateSelectionChanged);
    // The sentence slots listen to clicked, which setChecked() does not emit, so loading the
    // states in setUp() does not run them.
    connect(m_pSentence[eGGA], &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonGGA);
    connect(m_pSentence[eGSA], &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonGSA);
    connect(m_pSentence[eGST], &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonGST);
    connect(m_pSentence[eVTG], &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonVTG);
    connect(m_pSentence[eZDA], &QPushButton::clicked, this, &CNMEAOutputSettingsDialog::onButtonZDA);
    setUp();
}

CNMEAOutputSettingsDialog::~CNMEAOutputSettingsDialog() = default;

// Leaves a single placeholder row in each list. setUp() replaces it with the real choices, so it
// has to run afterwards, as in the constructor.
void CNMEAOutputSettingsDialog::languageChange()
{
    setWindowTitle(Tr("NMEA Message Output Settings"));
    m_pRateLabel->setText(Tr("Message Rate"));
    m_pBaudLabel->setText(Tr("Baud Rate"));
    m_pMessagesLabel->setText(Tr("Messages Enabled"));
    for (int i = 0; i < eSentenceCount; ++i)
        m_pSentence[i]->setText(Tr(kSentenceNames[i]));
    m_pOk->setText(Tr("OK"));
    m_pCancel->setText(Tr("Cancel"));
    for (QListWidget* list : {m_pRateList, m_pBaudList}) {
        // Clearing a list can change its current row; unblocked, that signal would overwrite the
        // stored index with -1.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItem(Tr("New Item"));
    }
}

void CNMEAOutputSettingsDialog::setUp()
{
    // findChildren() searches recursively, so the sentence buttons inside the group box get the
    // font as well.
    for (QWidget* widget : findChildren<QWidget*>())
        widget->setFont(kFontHelvetica16);
    // The captions as tall as their font's line, their "g"s whole.
    for (QLabel* caption : {m_pRateLabel, m_pBaudLabel, m_pMessagesLabel})
        FormWidgets::TallEnough(caption);
    // After the body's font: the title bar keeps its own.
    SetTitle(windowTitle());
    // Without preferences the member defaults stay: 9600 baud, rate Off and no sentence enabled.
    if (g_pPreferences) {
        m_baudIndex = g_pPreferences->m_nmeaOutputBaudRate.Get();
        m_rateIndex = g_pPreferences->m_nmeaOutputMessageRate.Get();
        for (int i = 0; i < eSentenceCount; ++i)
            m_enabled[i] = g_pPreferences->m_nmeaMessageOutputEnable[kSlots[i]].Get();
    }
    {
        // The slots are already connected here. Without the blocker, clearing the list could set
        // m_baudIndex to -1 before setCurrentRow() below uses it; the rate list needs the same
        // protection.
        const QSignalBlocker quiet(m_pBaudList);
        m_pBaudList->clear();
        for (const char* text : kBaudTexts)
            m_pBaudList->addItem(Tr(text));
        m_pBaudList->setCurrentRow(m_baudIndex);
    }
    {
        const QSignalBlocker quiet(m_pRateList);
        m_pRateList->clear();
        // "Off" takes row 0, so row r shows kRateTexts[r - 1]: a stored 4 selects "1 Hz".
        m_pRateList->addItem(Tr("Off"));
        for (const char* text : kRateTexts)
            m_pRateList->addItem(QString::fromLatin1(text));
        m_pRateList->setCurrentRow(m_rateIndex);
    }
    for (int i = 0; i < eSentenceCount; ++i)
        m_pSentence[i]->setChecked(m_enabled[i]);
    // Called explicitly because the blocked rate list did not trigger its slot.
    EnableChoices();
}

void CNMEAOutputSettingsDialog::EnableChoices()
{
    // Only row 0 counts as Off; -1, a list without a current row, leaves the choices enabled.
    const bool on = m_rateIndex != 0;
    for (QPushButton* button : m_pSentence)
        button->setEnabled(on);
    m_pBaudList->setEnabled(on);
}

void CNMEAOutputSettingsDialog::onListMessageRateSelectionChanged()
{
    m_rateIndex = m_pRateList->currentRow();
    EnableChoices();
}

void CNMEAOutputSettingsDialog::onListBaudRateSelectionChanged()
{
    m_baudIndex = m_pBaudList->currentRow();
}

// A checkable button has already switched when clicked arrives, so isChecked() gives the new
// state.
void CNMEAOutputSettingsDialog::onButtonGGA() { m_enabled[eGGA] = m_pSentence[eGGA]->isChecked(); }
void CNMEAOutputSettingsDialog::onButtonGSA() { m_enabled[eGSA] = m_pSentence[eGSA]->isChecked(); }
void CNMEAOutputSettingsDialog::onButtonGST() { m_enabled[eGST] = m_pSentence[eGST]->isChecked(); }
void CNMEAOutputSettingsDialog::onButtonVTG() { m_enabled[eVTG] = m_pSentence[eVTG]->isChecked(); }
void CNMEAOutputSettingsDialog::onButtonZDA() { m_enabled[eZDA] = m_pSentence[eZDA]->isChecked(); }

void CNMEAOutputSettingsDialog::onButtonOK()
{
    if (g_pPreferences) {
        // A list without a current row keeps the stored value.
        if (m_baudIndex >= 0)
            g_pPreferences->m_nmeaOutputBaudRate.Set(m_baudIndex);
        if (m_rateIndex >= 0)
            g_pPreferences->m_nmeaOutputMessageRate.Set(m_rateIndex);
        // Each sentence goes to its own slot through kSlots; the other slots of the preference
        // array are not touched.
        for (int i = 0; i < eSentenceCount; ++i)
            g_pPreferences->m_nmeaMessageOutputEnable[kSlots[i]].Set(m_enabled[i]);
    }
    accept();
}

// Nothing has to be undone, as the edits so far live only in this dialog's members.
void CNMEAOutputSettingsDialog::onButtonCancel()
{
    reject();
}
