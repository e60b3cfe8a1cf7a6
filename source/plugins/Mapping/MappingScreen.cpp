/*
 * Builds a fixed 640 by 480 dialog in code, fills it from the preferences and writes them back on
 * OK. The constructor creates the widgets without text, languageChange() supplies the words, and
 * init() then adds the two numeric fields and loads the values. onOkClick() compares what each
 * preference holds before and after its write, so that only a real change is published. Without
 * g_pPreferences the dialog still opens with built-in defaults, and OK merely closes it.
 */
#include "plugins/Mapping/MappingScreen.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kOrientationChanged = 2;
constexpr int kTrackThresholdsChanged = 30;
// Upper ends of the ranges given to the two entry fields: metres for the distance, seconds for the
// time.
constexpr double kLongestDistance = 1000.0;
constexpr double kLongestTime = 600.0;

} // namespace

MappingScreen::MappingScreen(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "MappingScreen", true)
{
    m_pCancel = FormWidgets::Button(this, QString(), "cancelButton", QRect(10, 420, 128, 48));
    m_pOk = FormWidgets::Button(this, QString(), "okButton", QRect(500, 420, 128, 48));
    m_pOrientationLabel = FormWidgets::Label(this, QString(), "textLabelOrientation", QRect(32, 40, 200, 25));
    m_pOrientation = new QListWidget(this);
    m_pOrientation->setObjectName("mapOrientationListbox");
    m_pOrientation->setGeometry(32, 80, 161, 72);
    m_pOrientation->setFont(kFontHelvetica16);
    // Both rows must exist before languageChange() runs, because it calls item(0) and item(1)
    // without a null check. Row 0 means north up and row 1 vehicle up; init() and onOkClick()
    // depend on this order.
    m_pOrientation->addItem(QString());
    m_pOrientation->addItem(QString());
    m_pTrackLabel = FormWidgets::Label(this, QString(), "textLabelTrackLogging", QRect(32, 192, 184, 25));
    m_pDistanceLabel = FormWidgets::Label(this, QString(), "textLabelDistance", QRect(32, 240, 80, 35));
    m_pDistancePlaceholder = FormWidgets::Label(this, QString(), "LineEditDistance", QRect(112, 240, 141, 35));
    m_pTimeLabel = FormWidgets::Label(this, QString(), "textLabelTime", QRect(272, 240, 80, 35));
    m_pTimePlaceholder = FormWidgets::Label(this, QString(), "LineEditTime", QRect(352, 240, 141, 35));
    m_pHelp = FormWidgets::Label(this, QString(), "textLabel3", QRect(40, 296, 424, 100));
    for (QLabel* label : {m_pOrientationLabel, m_pTrackLabel, m_pDistanceLabel, m_pTimeLabel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Comes after every label, button and list row is made, since it writes to each of them. It
    // does not touch m_pDistance or m_pTime, which init() creates later.
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &MappingScreen::onOkClick);
    connect(m_pCancel, &QPushButton::clicked, this, &MappingScreen::onCancelClick);
    init();
}

MappingScreen::~MappingScreen()
{
    delete m_pDistance;
    delete m_pTime;
}

void MappingScreen::languageChange()
{
    SetTitle(tr("Mapping"));
    setWindowTitle(tr("Mapping"));
    m_pCancel->setText(tr("Cancel"));
    m_pOk->setText(tr("OK"));
    m_pOrientationLabel->setText(tr("Map Orientation"));
    m_pOrientation->item(0)->setText(tr("North Up"));
    m_pOrientation->item(1)->setText(tr("Vehicle Up"));
    m_pTrackLabel->setText(tr("Track Logging"));
    m_pDistanceLabel->setText(tr("Distance"));
    m_pTimeLabel->setText(tr("Time"));
    m_pHelp->setText(tr("Points will be logged at the greater of the two values.") + QLatin1Char('\n') +
                     tr("To always log a point based on one,") + QLatin1Char('\n') + tr("set the other to zero.") +
                     QLatin1Char('\n') + tr("Setting both to zero will turn off Track Logging"));
}

void MappingScreen::init()
{
    setFixedSize(640, 480);
    move(0, 0);
    m_pDistance = new CLineEditX(this, "distanceField", tr("Enter Track Logging Distance"));
    m_pDistance->Attach(m_pDistancePlaceholder, eDistance, 0, 2);
    m_pDistance->SetRange(0.0, kLongestDistance);
    m_pDistance->SetDouble(g_pPreferences ? g_pPreferences->m_trackLoggingDistance.Get() : 50.0, 2);
    m_pTime = new CLineEditX(this, "timeField", tr("Enter Track Logging Time Interval"));
    m_pTime->Attach(m_pTimePlaceholder, eSeconds, 0, 2);
    m_pTime->SetRange(0.0, kLongestTime);
    m_pTime->SetDouble(g_pPreferences ? g_pPreferences->m_trackLoggingTime.Get() : 5.0, 2);
    // The condition groups as (preferences exist and north up), so a missing preferences object
    // selects row 1, vehicle up.
    m_pOrientation->setCurrentRow(g_pPreferences && g_pPreferences->m_isNorthUp.Get() ? 0 : 1);
}

void MappingScreen::onOkClick()
{
    if (g_pPreferences) {
        // A change is what the preference holds afterwards against before
        // (a store that cannot be written still holds the new value).
        CPreferences& p = *g_pPreferences;
        const bool northUp = p.m_isNorthUp.Get();
        // Any row other than 0 is stored as vehicle up, including -1, which Qt returns when no row
        // is current.
        p.m_isNorthUp.Set(m_pOrientation->currentRow() == 0);
        if (p.m_isNorthUp.Get() != northUp)
            Publish(MakeThreadedMessage<SThreadedMessage>(kSettingChangeMessage, kOrientationChanged));
        const double distance = m_pDistance->GetDouble();
        const double time = m_pTime->GetDouble();
        // Both old values are taken before either write and compared after both. Changing the
        // distance from 50 to 60 and the time from 5 to 10 therefore publishes one threshold
        // message, not two.
        const double oldDistance = p.m_trackLoggingDistance.Get();
        const double oldTime = p.m_trackLoggingTime.Get();
        p.m_trackLoggingDistance.Set(distance);
        p.m_trackLoggingTime.Set(time);
        const bool distanceChanged = p.m_trackLoggingDistance.Get() != oldDistance;
        const bool timeChanged = p.m_trackLoggingTime.Get() != oldTime;
        if (distanceChanged || timeChanged) {
            CProgramLog::Log(eLogDebug, "Track Logging settings: %.2fm %.1fs", distance, time);
            Publish(MakeThreadedMessage<SThreadedMessage>(kOperationEventMessage, kTrackThresholdsChanged));
        }
    }
    accept();
}

void MappingScreen::onCancelClick()
{
    reject();
}
