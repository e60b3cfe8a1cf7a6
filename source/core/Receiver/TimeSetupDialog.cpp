/*
 * Shows the display's local time and lets the user shift its hour offset or set the system clock
 * from the receiver's time. The offset is subtracted from UTC, so "+" lowers it and "-" raises it;
 * both go through ApplyOffset, which applies, stores and shows the new value. Syncing leaves the
 * offset alone and changes only the clock. The constructor raises the flag that IsActive reads and
 * the destructor lowers it.
 */
#include "core/Receiver/TimeSetupDialog.h"

#include "core/GUI/FormWidgets.h"
#include "core/PelvanApp.h"
#include "core/Preferences/PreferencesEntry.h"
#include "core/Receiver/GPSDateTime.h"
#include "platform/Shell.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> s_timeSetupActive{false};
}

bool TimeSetupDialog::IsActive()
{
    return s_timeSetupActive.load();
}

void TimeSetupDialog::SetActive(bool active)
{
    s_timeSetupActive = active;
}

QDateTime TimeSetupDialog::GetGPSTime()
{
    return g_GPSDateTime.Get();
}

QString TimeSetupDialog::LocalTimeText()
{
    // At 18:30 UTC an offset of 6 shows 12:30 and an offset of -2 shows 20:30. The shift is made
    // on a UTC value, so the system's own time zone plays no part.
    const int offset = g_pPreferences ? g_pPreferences->m_timeZone.Get() : 0;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Platform::Shell::Now()), Qt::UTC);
    return utc.addSecs(-3600 * static_cast<qint64>(offset)).toString("d MMM yy hh:mm");
}

TimeSetupDialog::TimeSetupDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    m_pLocalTimeLabel = FormWidgets::Label(this, QString(), "localTimeLabel", QRect(206, 120, 224, 40));
    m_pCurrent = FormWidgets::Label(this, QString(), "currentLocalTime", QRect(216, 176, 200, 56));
    for (QLabel* label : {m_pLocalTimeLabel, m_pCurrent}) {
        label->setAlignment(Qt::AlignCenter);
        label->setFont(kFontHelvetica16Bold);
    }
    m_pDecrement = FormWidgets::Button(this, QString(), "decrementTimeButton", QRect(152, 176, 57, 57));
    m_pIncrement = FormWidgets::Button(this, QString(), "incrementTimeButton", QRect(424, 176, 57, 57));
    for (QPushButton* button : {m_pDecrement, m_pIncrement})
        button->setFont(kFontHelvetica24Bold);
    m_pSync = FormWidgets::Button(this, QString(), "syncGPSButton", QRect(216, 248, 200, 49));
    m_pSync->setFixedHeight(48);
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    languageChange();
    connect(m_pIncrement, &QPushButton::clicked, this, &TimeSetupDialog::onTimeIncrementClick);
    connect(m_pDecrement, &QPushButton::clicked, this, &TimeSetupDialog::onTimeDecrementClick);
    connect(m_pSync, &QPushButton::clicked, this, &TimeSetupDialog::onSyncToGPSClick);
    connect(m_pOk, &QPushButton::clicked, this, &TimeSetupDialog::onOkClick);

    SetTitle(windowTitle());
    ShowLocalTime();
    const QDateTime gps = GetGPSTime();
    m_pSync->setEnabled(gps.isValid());
    m_offset = g_pPreferences ? g_pPreferences->m_timeZone.Get() : 0;
    // At 13 only "+" can be used and at -13 only "-": an offset of 12 still enables "-", 13 does
    // not.
    m_pDecrement->setEnabled(m_offset <= kLargestOffset - 1);
    m_pIncrement->setEnabled(m_offset >= -(kLargestOffset - 1));
    SetActive(true);
}

TimeSetupDialog::~TimeSetupDialog()
{
    SetActive(false);
}

void TimeSetupDialog::languageChange()
{
    setWindowTitle(tr("Setup Time"));
    m_pLocalTimeLabel->setText(tr("Current Local Time"));
    m_pDecrement->setText(tr("-"));
    m_pIncrement->setText(tr("+"));
    m_pSync->setText(tr("Sync to GPS"));
    m_pOk->setText(tr("OK"));
}

void TimeSetupDialog::ShowLocalTime()
{
    m_pCurrent->setText(LocalTimeText());
}

void TimeSetupDialog::ApplyOffset(int offset)
{
    m_offset = offset;
    CPelvanApplication::SetTimeZone(offset);
    if (g_pPreferences)
        g_pPreferences->m_timeZone.Set(offset);
    // Comes last, because LocalTimeText reads the offset back from the preferences.
    ShowLocalTime();
}

void TimeSetupDialog::onTimeIncrementClick()
{
    // The button is disabled at the limit too; this check covers a direct call of the public slot.
    if (m_offset <= -kLargestOffset)
        return;
    m_pDecrement->setEnabled(true);
    ApplyOffset(m_offset - 1);
    if (std::abs(m_offset) == kLargestOffset)
        m_pIncrement->setEnabled(false);
}

void TimeSetupDialog::onTimeDecrementClick()
{
    if (m_offset >= kLargestOffset)
        return;
    m_pIncrement->setEnabled(true);
    ApplyOffset(m_offset + 1);
    if (std::abs(m_offset) == kLargestOffset)
        m_pDecrement->setEnabled(false);
}

void TimeSetupDialog::onSyncToGPSClick()
{
    const QDateTime gps = GetGPSTime();
    if (!gps.isValid())
        return;
    // This text goes only to the log; the clock is set by SetSystemClock below.
    const QByteArray command = "date -u " + gps.toString("MMddhhmmyy").toLatin1();
    CProgramLog::Log(eLogVerbose, "Setting system date with: %s", command.constData());
    // The seconds are dropped, as in the command text: 10:42:37 sets 10:42:00.
    const QDateTime minute(gps.date(), QTime(gps.time().hour(), gps.time().minute(), 0), Qt::UTC);
    if (Platform::Shell::SetSystemClock(static_cast<std::time_t>(minute.toSecsSinceEpoch())) != 0)
        CProgramLog::Log(eLogError, "The system clock could not be set");
    m_pCurrent->setText(tr("Synchronizing..."));
    // Draws the notice at once, without waiting for the event loop. The timer is tied to this
    // form, so closing the form early also cancels the pending ShowLocalTime.
    m_pCurrent->repaint();
    QTimer::singleShot(kSyncNoticeMs, this, &TimeSetupDialog::ShowLocalTime);
}

void TimeSetupDialog::onOkClick()
{
    accept();
}
