/*
 * Moves the choices of four combo boxes to and from g_pPreferences. The constructor fills the
 * boxes through languageChange, selects the stored choices and only then connects the signals.
 * Picking an alarm or warning entry writes its Sonalert flag immediately, while the speaker flags
 * and the touch click setting wait for OK. Cancel therefore has just the two Sonalert flags to put
 * back, from the values read at opening. Without a preferences object the form still opens and
 * closes but stores nothing.
 */
#include "core/Forms/SoundsDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/TouchScreenHandler.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/SoundManager.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

QComboBox* Combo(QWidget* parent, const char* name, int y)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(300, y, 190, 30);
    box->setFont(kFontHelvetica16);
    return box;
}

QLabel* RightLabel(QWidget* parent, const char* name, int y)
{
    QLabel* label = FormWidgets::Label(parent, QString(), name, QRect(80, y, 170, 26));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Replaces the entries but keeps the selected position, so a language change does not lose the
// user's choice. The index has to be read before clear(), which drops it to -1. On the first fill
// current is -1 and the restore is skipped; a box at index 2 that gets three new entries returns
// to 2.
void Fill(QComboBox* box, const QStringList& items)
{
    const int current = box->currentIndex();
    box->clear();
    box->addItems(items);
    if (current >= 0 && current < box->count())
        box->setCurrentIndex(current);
}

} // namespace

SoundsDialog::SoundsDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    m_pAlarmLabel = RightLabel(this, "textLabelAlarm", 100);
    m_pAlarm = Combo(this, "comboBoxAlarm", 100);
    m_pWarningLabel = RightLabel(this, "textLabelWarning", 170);
    m_pWarning = Combo(this, "comboBoxWarning", 170);
    m_pTrackLoggingLabel = RightLabel(this, "textLabelTrackLogging", 240);
    m_pTrackLogging = Combo(this, "comboBoxTrackLogging", 240);
    m_pTouchScreenLabel = RightLabel(this, "textLabelTouchScreen", 310);
    m_pTouchScreen = Combo(this, "comboBoxTouchScreen", 310);
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    // Needs the labels, boxes and buttons to exist, and must run before the indices are set below,
    // since an empty box cannot take a selection.
    languageChange();
    SetTitle(windowTitle());

    if (g_pPreferences) {
        const CPreferences& prefs = *g_pPreferences;
        m_openedAlarmSonAlert = prefs.m_alarmSonAlert.Get();
        m_openedWarningSonAlert = prefs.m_warningSonAlert.Get();
        // The Sonalert flag wins over the speaker flag: with both set the box shows entry 2, with
        // the speaker flag alone 1, with neither 0.
        m_pAlarm->setCurrentIndex(m_openedAlarmSonAlert ? eSxSonalert : prefs.m_alarmSound.Get() ? eKvdSound : eOff);
        m_pWarning->setCurrentIndex(m_openedWarningSonAlert ? eSxSonalert
                                    : prefs.m_warningSound.Get() ? eKvdSound
                                                                 : eOff);
        m_pTrackLogging->setCurrentIndex(prefs.m_trackLoggingSound.Get() ? eKvdSound : eOff);
        m_pTouchScreen->setCurrentIndex(prefs.m_touchScreenSound.Get() ? eKvdSound : eOff);
        m_openedTouchScreenSound = prefs.m_touchScreenSound.Get();
    }
    // activated fires for the user's picks, not for setCurrentIndex, so refilling a box in
    // languageChange plays no sample.
    connect(m_pAlarm, qOverload<int>(&QComboBox::activated), this, &SoundsDialog::onSelectAlarmChanged);
    connect(m_pWarning, qOverload<int>(&QComboBox::activated), this, &SoundsDialog::onSelectWarningChanged);
    connect(m_pTrackLogging, qOverload<int>(&QComboBox::activated), this,
            &SoundsDialog::onSelectTrackLoggingChanged);
    connect(m_pOk, &QPushButton::clicked, this, &SoundsDialog::pushButtonOK_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &SoundsDialog::pushButtonCancel_clicked);
}

void SoundsDialog::languageChange()
{
    setWindowTitle(tr("Sounds Setup"));
    m_pAlarmLabel->setText(tr("Alarm"));
    m_pWarningLabel->setText(tr("Warning"));
    m_pTrackLoggingLabel->setText(tr("Track Logging"));
    m_pTouchScreenLabel->setText(tr("Touch Screen"));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
    const QStringList three = {tr("Off"), tr("KVD Sound"), tr("SX Sonalert")};
    const QStringList two = {tr("Off"), tr("KVD Sound")};
    Fill(m_pAlarm, three);
    Fill(m_pWarning, three);
    Fill(m_pTrackLogging, two);
    Fill(m_pTouchScreen, two);
}

// The Sonalert flag is stored before the sample is requested. Off and the speaker choice both
// clear it, and Off stays silent.
void SoundsDialog::onSelectAlarmChanged(int index)
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_alarmSonAlert.Set(index == eSxSonalert);
    if (index == eSxSonalert)
        Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, kSonalertAlarmEvent));
    else if (index == eKvdSound)
        CSoundManager::Play(CSoundManager::eAlarm, true);
}

void SoundsDialog::onSelectWarningChanged(int index)
{
    if (!g_pPreferences)
        return;
    g_pPreferences->m_warningSonAlert.Set(index == eSxSonalert);
    if (index == eSxSonalert)
        Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, kSonalertWarningEvent));
    else if (index == eKvdSound)
        CSoundManager::Play(CSoundManager::eWarning, true);
}

// Plays the sample only; the choice itself is read from the box on OK.
void SoundsDialog::onSelectTrackLoggingChanged(int index)
{
    if (index == eKvdSound)
        CSoundManager::Play(CSoundManager::eTrackLogBeep, true);
}

void SoundsDialog::pushButtonOK_clicked()
{
    if (g_pPreferences) {
        CPreferences& prefs = *g_pPreferences;
        // A box left on Sonalert stores false here; its own flag was already written when the
        // entry was picked.
        prefs.m_alarmSound.Set(m_pAlarm->currentIndex() == eKvdSound);
        prefs.m_warningSound.Set(m_pWarning->currentIndex() == eKvdSound);
        prefs.m_trackLoggingSound.Set(m_pTrackLogging->currentIndex() == eKvdSound);
        const bool clicks = m_pTouchScreen->currentIndex() == eKvdSound;
        prefs.m_touchScreenSound.Set(clicks);
        // The handler is told only when the choice differs from the one at opening, and only if a
        // handler exists.
        if (clicks != m_openedTouchScreenSound)
            if (QWSOXTSHandler* handler = QWSOXTSHandler::Instance())
                ApplyTouchClickSounds(*handler, clicks);
    }
    accept();
}

void SoundsDialog::pushButtonCancel_clicked()
{
    reject();
    if (g_pPreferences) {
        g_pPreferences->m_alarmSonAlert.Set(m_openedAlarmSonAlert);
        g_pPreferences->m_warningSonAlert.Set(m_openedWarningSonAlert);
    }
}
