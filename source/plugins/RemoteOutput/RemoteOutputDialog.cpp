/*
 * Lets the user choose one of five output types and edit the values that belong to it, loading
 * from the global preferences and storing back on OK. The constructor makes the labels, the type
 * box and the buttons, then languageChange() sets the texts and init() adds the entries and loads
 * the values. ShowFieldsForType() shows the widgets that the type uses and hides the others. The
 * type box is connected before the entries exist, so m_live holds its signals back until init() is
 * done.
 */
#include "plugins/RemoteOutput/RemoteOutputDialog.h"

#include "core/GUI/DialogEntryUnits.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/LineEditX.h"
#include "core/Preferences/PreferencesEntry.h"
#include "utilities/FontsAndPalettes.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtGlobal>

namespace {

// The values serve both as the type box's index and as the stored preference, so they must keep
// the order of the names in languageChange().
enum EOutputType { eNoOutput = 0, eTimePulse = 1, eDistancePulse = 2, eWithinArea = 3, eWhenEngaged = 4 };

// Reads the preference named by a member pointer, or gives the fallback when there are no
// preferences.
double Pref(CPreferencesEntry<double> CPreferences::*entry, double fallback)
{
    return g_pPreferences ? (g_pPreferences->*entry).Get() : fallback;
}

} // namespace

RemoteOutputDialog::RemoteOutputDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "RemoteOutputDialog", true)
{
    m_pTypeLabel = FormWidgets::Label(this, QString(), "textLabel1", QRect(32, 72, 240, 40));
    m_pType = new QComboBox(this);
    m_pType->setObjectName("comboBoxRemoteOutput");
    m_pType->setGeometry(320, 72, 300, 40);
    m_pType->setFont(kFontHelvetica16);
    // Empty items that languageChange() names later by index; setItemText() does nothing for an
    // index that does not exist.
    for (int i = 0; i < 5; ++i)
        m_pType->addItem(QString());
    m_pLeadLabel = FormWidgets::Label(this, QString(), "textLabelTime", QRect(32, 136, 139, 40));
    m_pBasedLabel = FormWidgets::Label(this, QString(), "textLabelTimeOrDistance", QRect(32, 184, 220, 40));
    m_pDurationLabel = FormWidgets::Label(this, QString(), "textLabelDuration", QRect(32, 232, 139, 40));
    m_pWithinLabel = FormWidgets::Label(this, QString(), "textLabelDistance", QRect(32, 280, 220, 40));
    const char* const unitNames[4] = {"textLabelTimeUnits", "textLabelBasedUnits", "textLabelDurationUnits",
                                      "textLabelDistanceUnits"};
    for (int i = 0; i < 4; ++i)
        m_pUnits[i] = FormWidgets::Label(this, QString(), unitNames[i], QRect(528, 136 + 48 * i, 83, 40));
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOK", QRect(500, 420, 128, 48));
    m_pCancel = FormWidgets::Button(this, QString(), "pushButtonCancel", QRect(10, 420, 128, 48));
    connect(m_pOk, &QPushButton::clicked, this, &RemoteOutputDialog::pushButtonOK_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &RemoteOutputDialog::pushButtonCancel_clicked);
    // highlighted previews a type's fields while the list is open, and currentIndexChanged follows
    // the actual choice. OK reads currentIndex(), so a highlight alone is not stored.
    connect(m_pType, QOverload<int>::of(&QComboBox::highlighted), this,
            &RemoteOutputDialog::comboBoxRemoteOutput_highlighted);
    connect(m_pType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RemoteOutputDialog::comboBoxRemoteOutput_highlighted);
    languageChange();
    init();
}

RemoteOutputDialog::~RemoteOutputDialog()
{
    destroy();
}

QLabel* RemoteOutputDialog::Placeholder(const char* name, const QRect& geometry)
{
    auto* widget = new QLabel(this);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

void RemoteOutputDialog::languageChange()
{
    SetTitle(tr("Remote Output"));
    m_pTypeLabel->setText(tr("Remote Output Type"));
    const char* const types[5] = {"No Output", "Time Based Pulse", "Distance Based Pulse", "When Within Area Feature",
                                  "When Engaged"};
    // Renames the items in place, which keeps the chosen index.
    for (int i = 0; i < 5; ++i)
        m_pType->setItemText(i, tr(types[i]));
    m_pLeadLabel->setText(tr("Lead Time"));
    m_pBasedLabel->setText(tr("Time/Distance"));
    m_pDurationLabel->setText(tr("Duration"));
    m_pWithinLabel->setText(tr("Within Distance"));
    const char* const units[4] = {"s", "s or m", "ms", "m"};
    for (int i = 0; i < 4; ++i)
        m_pUnits[i]->setText(tr(units[i]));
    m_pOk->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}

void RemoteOutputDialog::init()
{
    setFixedSize(640, 480);
    move(0, 0);
    const int type = g_pPreferences ? g_pPreferences->m_remoteOutputType.Get() : 0;
    // A stored type outside 0 to 4, say 7, is shown as No Output, and OK then stores 0 in its
    // place. Any other change of index signals the slot here, which ignores it while m_live is
    // false and the entries are still null.
    m_pType->setCurrentIndex(type >= 0 && type < 5 ? type : 0);

    // Both interval entries are attached to this one place. They do not collide because
    // ShowFieldsForType() shows at most one of them.
    QLabel* based = Placeholder("lineEditBased", QRect(320, 184, 200, 40));
    m_pTimeInterval = new CLineEditX(this, "timeIntervalField", tr("Enter Interval Time for Output Pulse"));
    m_pTimeInterval->Attach(based, eSeconds, 0, 2);
    m_pTimeInterval->SetRange(1.0, 1000.0);
    m_pTimeInterval->SetDouble(Pref(&CPreferences::m_timeBasedInterval, 10.0), 2);
    m_pDistanceInterval = new CLineEditX(this, "distanceIntervalField", tr("Enter Interval Distance for Output Pulse"));
    m_pDistanceInterval->Attach(based, eDistance, 0, 2);
    m_pDistanceInterval->SetRange(0.1, 1000.0);
    m_pDistanceInterval->SetDouble(Pref(&CPreferences::m_distanceBasedInterval, 1.0), 2);
    // The output times its pulse in whole milliseconds: the duration reads
    // in them, without hundredths it could not keep.
    m_pDuration = new CLineEditX(this, "durationField", tr("Enter Output Pulse Duration"));
    m_pDuration->Attach(Placeholder("lineEditDuration", QRect(320, 232, 200, 40)), eMilliseconds, 0, 0);
    m_pDuration->SetRange(10.0, 1000.0);
    m_pDuration->SetDouble(Pref(&CPreferences::m_duration, 0.1), 0);
    m_pWithin = new CLineEditX(this, "withinDistanceField", tr("Enter Trigger Distance for Output Pulse"));
    m_pWithin->Attach(Placeholder("lineEditWithinDistance", QRect(320, 280, 200, 40)), eDistance, 0, 2);
    m_pWithin->SetRange(0.1, 5.0);
    m_pWithin->SetDouble(Pref(&CPreferences::m_withinDistance, 0.5), 2);
    m_pLeadTime = new CLineEditX(this, "leadTimeField", tr("Enter Lead Time for Output Pulse"));
    m_pLeadTime->Attach(Placeholder("lineEditLeadTime", QRect(320, 136, 200, 40)), eSeconds, 0, 2);
    m_pLeadTime->SetRange(0.0, 100.0);
    m_pLeadTime->SetDouble(Pref(&CPreferences::m_remoteOutputLeadTime, 0.0), 2);

    for (QLabel* units : m_pUnits)
        units->hide();
    m_pInformation = new QLabel(this);
    // Covers y 232 to 372 and so lies over the duration and within distance rows. That works
    // because the text is shown only for the area type, which hides both.
    m_pInformation->setGeometry(32, 232, 550, 140);
    m_pInformation->setWordWrap(true);
    m_pInformation->setFont(kFontHelvetica16);
    m_pInformation->setText(
        tr("Remote Output will now activate a continuous signal when within an area feature of your choice.") +
        QLatin1Char('\n') + tr("Please visit Mapping/Area feature/Edit to enable remote output for the chosen area feature."));
    m_pInformation->hide();
    // Set once all entries exist. The explicit call is needed because the index change above was
    // ignored, and index 0 would have raised no signal at all.
    m_live = true;
    ShowFieldsForType(m_pType->currentIndex());
}

// Time pulse shows its interval and the duration; distance pulse shows its interval, duration,
// within distance and lead time; the area type shows lead time and the information text; the other
// two show none of these. A type out of range logs a warning and leaves the form as it was. The
// entries must exist, as they are used unchecked.
void RemoteOutputDialog::ShowFieldsForType(int type)
{
    if (type < eNoOutput || type > eWhenEngaged) {
        qWarning("ASSERT: \"%s\" in %s (%d)", "0", __FILE__, __LINE__);
        return;
    }
    const bool time = type == eTimePulse;
    const bool distance = type == eDistancePulse;
    const bool area = type == eWithinArea;
    m_pBasedLabel->setVisible(time || distance);
    if (time)
        m_pBasedLabel->setText(tr("Time"));
    else if (distance)
        m_pBasedLabel->setText(tr("Distance"));
    m_pTimeInterval->setVisible(time);
    m_pDistanceInterval->setVisible(distance);
    m_pDurationLabel->setVisible(time || distance);
    m_pDuration->setVisible(time || distance);
    m_pWithinLabel->setVisible(distance);
    m_pWithin->setVisible(distance);
    m_pLeadLabel->setVisible(distance || area);
    m_pLeadTime->setVisible(distance || area);
    m_pInformation->setVisible(area);
}

void RemoteOutputDialog::comboBoxRemoteOutput_highlighted(int type)
{
    if (m_live)
        ShowFieldsForType(type);
}

// Without preferences nothing is stored, but the dialog still closes as accepted.
void RemoteOutputDialog::pushButtonOK_clicked()
{
    if (g_pPreferences) {
        const int type = m_pType->currentIndex();
        // Derived from the type and not editable here: type 3 stores true, each other type stores
        // false.
        g_pPreferences->m_masterSignalPin.Set(type == eWithinArea);
        g_pPreferences->m_remoteOutputType.Set(type);
        g_pPreferences->m_timeBasedInterval.Set(m_pTimeInterval->GetDouble());
        g_pPreferences->m_distanceBasedInterval.Set(m_pDistanceInterval->GetDouble());
        g_pPreferences->m_duration.Set(m_pDuration->GetDouble());
        g_pPreferences->m_withinDistance.Set(m_pWithin->GetDouble());
        g_pPreferences->m_remoteOutputLeadTime.Set(m_pLeadTime->GetDouble());
    }
    accept();
}

void RemoteOutputDialog::pushButtonCancel_clicked()
{
    reject();
}
