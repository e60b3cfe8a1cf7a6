/*
 * Shows one receiver's GPS state twice, as a small panel and as a modal dialog with ten rows of
 * detail. A navigation record enters at the panel, which picks its receiver's fix, chooses a face
 * by the fix quality and hands the same record on when something changed or the dialog is open.
 * Receiver events pass straight through the panel to the dialog, which takes the RTK network id
 * from them. Both halves hold the same selector and correction type reader, so they always speak
 * of one receiver. Label texts are compared before they are set, and in the panel that comparison
 * also decides whether the dialog hears of the record.
 */
#include "core/GUI/Panels/GPSStatusPanel.h"

#include "core/Bus/NavDataMessage.h"
#include "core/GUI/Pictures.h"
#include "core/Bus/GPSConfigurationRecord.h"
#include "core/Guidance/GPSCorrectionType.h"
#include "core/Guidance/GPSData.h"
#include "core/Guidance/GPSQuality.h"
#include "core/Guidance/GuidanceClock.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include <cmath>

namespace {

const QColor kPanelColour(102, 153, 153);
const QColor kAlarmColour(204, 102, 102);
// The panel's readings: black, which stands out from the panel's teal and
// from the alarm red (yellow stood out under 3:1 from either).
const QColor kReadingText(0, 0, 0);
const QColor kDialogText(255, 255, 127);
const QColor kDialogTitle(153, 153, 102);

// Sized in pixels, not points, so that the text keeps its fit in the fixed pixel rectangles on any
// screen resolution.
QFont Helvetica(int pixels, bool bold)
{
    QFont font("helvetica");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// An invalid background, as QColor() gives, changes only the text colour and lets the parent show
// through.
void SetColours(QWidget* widget, const QColor& background, const QColor& foreground)
{
    QPalette palette = widget->palette();
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        // A plain label does not paint its Window colour by itself; without this the background
        // would be set but not seen.
        widget->setAutoFillBackground(true);
    }
    palette.setColor(QPalette::WindowText, foreground);
    widget->setPalette(palette);
}

// The parent owns the label, and the geometry is in the parent's coordinates.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QFont& font)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    return label;
}

QString NotAvailable()
{
    return QCoreApplication::translate("@default", "n/a");
}

// Zero counts as a real age. The null test is needed beside the others, because 1e308 is finite
// and positive and would pass both of them.
bool AgeIsSet(double age)
{
    // The receivers give 1e308 for no corrections; a fix record that never
    // held one starts below zero.
    return age != kFPLNullDouble && std::isfinite(age) && age >= 0.0;
}

// Indexed by ERow, so the order here must follow that enum. The names are only marked for
// translation; the dialog's constructor translates them when it builds the captions.
const char* const kRowNames[CGPSInfoDialog::kRows] = {
    QT_TRANSLATE_NOOP("CGPSInfoDialog", "Longitude"),       QT_TRANSLATE_NOOP("CGPSInfoDialog", "Latitude"),
    QT_TRANSLATE_NOOP("CGPSInfoDialog", "Altitude"),        QT_TRANSLATE_NOOP("CGPSInfoDialog", "Satellites"),
    QT_TRANSLATE_NOOP("CGPSInfoDialog", "HDOP"),            QT_TRANSLATE_NOOP("CGPSInfoDialog", "VDOP"),
    QT_TRANSLATE_NOOP("CGPSInfoDialog", "Correction Type"), QT_TRANSLATE_NOOP("CGPSInfoDialog", "Status"),
    QT_TRANSLATE_NOOP("CGPSInfoDialog", "Age"),             QT_TRANSLATE_NOOP("CGPSInfoDialog", "NetID"),
};

// Held as UTF-8 bytes, so it has to go through QString::fromUtf8 wherever it meets a QString.
const char* const kDegreeSign = "\xC2\xB0";

} // namespace

// ---------------------------------------------------------------------------
// The information dialog

CGPSInfoDialog::CGPSInfoDialog(int receiverSelector, GPSCorrectionTypeReader correctionType, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_nReceiverSelector(receiverSelector),
      m_correctionType(std::move(correctionType)), m_pUnits(std::make_unique<CUnitsConverter>())
{
    setObjectName("CGPSInfoDialog");
    setModal(true);
    setGeometry(138, 42, 365, 432);
    PreferenceAccess::ApplyUnitsPreference(*m_pUnits);

    QFrame* background = new QFrame(this);
    background->setObjectName("backgroundFrame");
    background->setGeometry(0, 0, 365, 432);
    background->setFrameStyle(QFrame::Box | QFrame::Plain);
    background->setLineWidth(2);

    QLabel* title = MakeLabel(this, "titleLabel", QRect(0, 0, 365, 32), Helvetica(24, true));
    title->setFrameStyle(QFrame::Box | QFrame::Plain);
    title->setLineWidth(2);
    title->setAlignment(Qt::AlignCenter);
    SetColours(title, kDialogTitle, Qt::black);
    title->setText(TitleFor(receiverSelector));

    struct SFrame
    {
        const char* name;
        QRect geometry;
        int firstRow;
        int rows;
    };
    // The two frames together must cover rows 0 to 9 without a gap, since SetRow uses the label
    // pointers untested. At 30 pixels a row the sixth row ends at 7 + 150 + 26 = 183 of 190, and
    // the fourth row of the lower frame at 7 + 90 + 26 = 123 of 132.
    const SFrame frames[2] = {{"positionFrame", QRect(10, 37, 345, 190), 0, 6},
                              {"correctionFrame", QRect(10, 230, 345, 132), 6, 4}};
    const QFont font = Helvetica(16, true);
    for (const SFrame& f : frames) {
        QFrame* frame = new QFrame(this);
        frame->setObjectName(f.name);
        frame->setGeometry(f.geometry);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(2);
        // 345 / 2 gives 172: the caption spans x 5 to 177, and the value starts at 185, is 157
        // wide and ends at 342, inside the frame.
        const int half = f.geometry.width() / 2;
        for (int i = 0; i < f.rows; ++i) {
            const int row = f.firstRow + i;
            QLabel* caption = MakeLabel(frame, "", QRect(5, 30 * i + 7, half, 26), font);
            caption->setObjectName(QString("caption%1").arg(row));
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The colon against its name, as on every other form.
            caption->setText(QCoreApplication::translate("CGPSInfoDialog", kRowNames[row]) + ": ");
            SetColours(caption, QColor(), kDialogText);
            QLabel* value = MakeLabel(frame, "", QRect(half + 13, 30 * i + 7, half - 15, 26), font);
            value->setObjectName(QString("value%1").arg(row));
            value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            value->setText(NotAvailable());
            SetColours(value, QColor(), kDialogText);
            m_captions[row] = caption;
            m_values[row] = value;
        }
    }
    SetColours(this, QColor(0, 0, 0), kDialogText);

    QPushButton* ok = new QPushButton(QCoreApplication::translate("CGPSInfoDialog", "OK"), this);
    ok->setObjectName("okButton");
    // Centred at x 118; it spans y 382 to 422, below the lower frame, which ends at 362.
    ok->setGeometry((365 - 128) / 2, 432 - 50, 128, 40);
    connect(ok, &QPushButton::clicked, this, &CGPSInfoDialog::onOKClick);
    // Has to follow the loop above, which creates the two labels this call shows or hides.
    ShowNetId();
}

CGPSInfoDialog::~CGPSInfoDialog() = default;

// Uses the same cases as CGPSStatusPanel::FixOf; the two must change together, or the title would
// name another receiver than the rows describe.
QString CGPSInfoDialog::TitleFor(int receiverSelector)
{
    if (receiverSelector == 1)
        return QCoreApplication::translate("CGPSInfoDialog", "Vehicle GPS Status");
    if (receiverSelector == 7 || receiverSelector == 8)
        return QCoreApplication::translate("CGPSInfoDialog", "2nd Implement GPS Status");
    return QCoreApplication::translate("CGPSInfoDialog", "Implement GPS Status");
}

// exec() runs its own event loop, so records delivered on the GUI thread still reach the panel,
// which passes them on while the dialog is visible.
void CGPSInfoDialog::display()
{
    exec();
}

void CGPSInfoDialog::onOKClick()
{
    // Ends the exec() in display(), which ignores the result, so closing by reject carries no
    // meaning of its own.
    reject();
}

// An empty text becomes "n/a", so a row is never blank. The row must be in 0 to kRows - 1; it is
// not tested here.
void CGPSInfoDialog::SetRow(int row, const QString& text)
{
    const QString shown = text.isEmpty() ? NotAvailable() : text;
    if (m_values[row]->text() != shown)
        m_values[row]->setText(shown);
}

// The reader is asked anew at each call, so a changed configuration takes effect with the next
// record or event. Without a reader the row stays hidden, but its text is still kept up to date.
void CGPSInfoDialog::ShowNetId()
{
    const bool rtk = m_correctionType && m_correctionType() == eCorrectionRTK;
    m_captions[eNetID]->setVisible(rtk);
    m_values[eNetID]->setVisible(rtk);
}

void CGPSInfoDialog::OnGuidanceData(const SNavDataMessage* navData)
{
    // The dialog lives as long as its panel, across changes of the units.
    PreferenceAccess::ApplyUnitsPreference(*m_pUnits);
    // Null when the record has nothing for this receiver; the rows then fall back to their
    // defaults below instead of keeping old values.
    const SGPSData* fix = CGPSStatusPanel::FixOf(navData, m_nReceiverSelector);
    const bool hasPosition = fix && !fix->m_Position.IsNull();

    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = fix ? fix->m_Position.GetLLA().altitude : kFPLNullDouble;
    QString position;
    if (hasPosition) {
        const LLAPoint lla = fix->m_Position.GetLLA();
        latitude = lla.latitude;
        longitude = lla.longitude;
        // The code expects a text of the shape "DMS: A, B, C": A becomes the latitude, B the
        // longitude, and C is dropped. The degree sign is swapped for "*" to close the gap after
        // it, and is put back when the parts are cut out.
        position = QString::fromUtf8(fix->m_Position.ToDMSString().c_str());
        position.remove("DMS: ");
        position.replace(QString::fromUtf8(kDegreeSign), "*");
        position.replace("* ", "*");
    }
    const QString degree = QString::fromUtf8(kDegreeSign);
    const QString invalid = QCoreApplication::translate("CGPSInfoDialog", "Invalid");

    // Every row starts as "n/a" and is overwritten only by a value that passes its test, so
    // nothing from an earlier record can linger.
    QString texts[kRows];
    for (QString& t : texts)
        t = NotAvailable();

    const int firstComma = position.indexOf(", ");
    const int lastComma = position.lastIndexOf(", ");
    // Without a position the longitude is still 0.0, which passes this test; the empty text then
    // has no comma and the row stays "n/a". "Invalid" is kept for a number out of range or NaN,
    // for which the comparison is false. The latitude works the same way.
    if (std::fabs(longitude) <= 180.0) {
        if (firstComma >= 0 && lastComma > firstComma)
            texts[eLongitude] = position.mid(firstComma + 2, lastComma - firstComma - 2).replace("*", degree);
    } else {
        texts[eLongitude] = invalid;
    }
    if (std::fabs(latitude) <= 90.0) {
        if (firstComma >= 0)
            texts[eLatitude] = position.left(firstComma).replace("*", degree);
    } else {
        texts[eLatitude] = invalid;
    }
    // A size of 100000 or more reads "Invalid", and so does NaN, because the comparison fails.
    texts[eAltitude] = std::fabs(altitude) < 100000.0 ? m_pUnits->FormatLength(altitude, 2, true) : invalid;
    if (hasPosition) {
        const int quality = fix->m_GPSQuality;
        const int correctionType = m_correctionType ? m_correctionType() : 0;
        if (fix->m_NumSatellites >= 0)
            texts[eSatellites] = QString::asprintf("%d", fix->m_NumSatellites);
        texts[eHDOP] = QString::asprintf("%.1f", static_cast<double>(fix->m_HDOP));
        // A VDOP of 100 or more is left as "n/a".
        if (fix->m_VDOP < 100.0f)
            texts[eVDOP] = QString::asprintf("%.1f", static_cast<double>(fix->m_VDOP));
        texts[eCorrectionType] = GPSCorrectionSourceName(quality, correctionType);
        texts[eStatus] = GPSSolutionName(quality);
        if (AgeIsSet(fix->m_CorrectionAge))
            texts[eAge] = m_pUnits->FormatDuration(fix->m_CorrectionAge, 3);
    }
    // The id comes from receiver events, not from this record; its starting value 0 fails the
    // range and leaves "n/a".
    if (m_nRTKNetworkId >= 1 && m_nRTKNetworkId <= 250)
        texts[eNetID] = QString::number(m_nRTKNetworkId);

    for (int row = 0; row < kRows; ++row)
        SetRow(row, texts[row]);
    ShowNetId();
}

void CGPSInfoDialog::OnGPSEvent(const SGPSEvent& event)
{
    // Only a configuration with RTK selected and an id in 1 to 250 replaces the stored one; any
    // other event leaves the last good id in place.
    if ((event.GetType() == 0 || event.GetType() == 1) && event.HasConfiguration()) {
        const SGPSConfigurationInfoMessage* message = event.GetConfigurationMessage<SGPSConfigurationInfoMessage>();
        if (message && message->m_pInfo && message->m_pInfo->m_SelectedCorrectionType == eCorrectionRTK &&
            message->m_pInfo->m_RTKNetworkID >= 1 && message->m_pInfo->m_RTKNetworkID <= 250) {
            m_nRTKNetworkId = message->m_pInfo->m_RTKNetworkID;
            SetRow(eNetID, QString::number(m_nRTKNetworkId));
        }
    }
    // Runs for every event, whether or not it carried an id, because the configured correction
    // type may have changed since the last call.
    ShowNetId();
}

// ---------------------------------------------------------------------------
// The panel

CGPSStatusPanel::CGPSStatusPanel(const QPixmap* normalIcon, const QPixmap* staleIcon, int receiverSelector,
                                 GPSCorrectionTypeReader correctionType, QWidget* parent)
    : QFrame(parent), m_pNormalIcon(normalIcon), m_pStaleIcon(staleIcon), m_nReceiverSelector(receiverSelector),
      m_correctionType(correctionType), m_pDialog(new CGPSInfoDialog(receiverSelector, correctionType, nullptr))
{
    setObjectName("gpsStatusPanel");
    resize(kWidth, kHeight);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    SetColours(this, kPanelColour, Qt::black);

    m_pButton = new QPushButton(this);
    m_pButton->setObjectName("gpsDialogButton");
    m_pButton->setGeometry(1, 1, 47, 47);
    // Needs m_pButton, so it comes after the button is created.
    SetStaleIcon(false);

    // The two-digit count leaves the texts 138 pixels: a correction source
    // with its solution ("HP/VBS: Unconverged") takes one line of the
    // 12-pixel font; "Autonomous: No Corrections", which has no age line,
    // takes the age line's place as its second line.
    m_pSatellites = MakeLabel(this, "satelliteCount", QRect(48, 1, 40, 46), Helvetica(24, true));
    m_pSatellites->setText(NotAvailable());
    m_pSatellites->setAlignment(Qt::AlignCenter);
    SetColours(m_pSatellites, kPanelColour, kReadingText);

    // The icon overlaps the count, which spans x 48 to 88, by 4 pixels. Qt stacks later siblings
    // on top, so it must be created after the count, whose filled background would otherwise cover
    // it.
    m_pSatelliteIcon = MakeLabel(this, "satelliteIcon", QRect(84, 16, 8, 8), font());
    m_pSatelliteIcon->setPixmap(Pictures::Load("sat_count_icon.png"));

    m_pSeparator = MakeLabel(this, "separator", QRect(95, 1, 3, 46), font());
    m_pSeparator->setFrameStyle(QFrame::VLine | QFrame::Plain);
    SetColours(m_pSeparator, QColor(), Qt::black);

    m_pQuality = MakeLabel(this, "qualityLabel", QRect(100, 1, 138, 46), Helvetica(12, true));
    m_pQuality->setWordWrap(true);
    m_pQuality->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetColours(m_pQuality, QColor(), kReadingText);
    // Lies over the lower half of the quality label but has no fill of its own, so a wrapped
    // second line of the quality text shows through while the age is empty.
    m_pAge = MakeLabel(this, "ageLabel", QRect(100, 24, 138, 23), Helvetica(12, true));
    m_pAge->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetColours(m_pAge, QColor(), kReadingText);

    // The two alarm faces are created last so that they cover the labels before them. "No GPS"
    // starts at x 48 and leaves only the button free; "No Corrections" starts at 112 and leaves
    // the satellite count readable as well.
    m_pNoGPS = MakeLabel(this, "noGPSLabel", QRect(48, 0, 192, 48), Helvetica(28, true));
    m_pNoGPS->setText(QCoreApplication::translate("QFrame", "No GPS"));
    m_pNoCorrections = MakeLabel(this, "noCorrectionsLabel", QRect(112, 0, 127, 48), Helvetica(16, true));
    m_pNoCorrections->setText(QCoreApplication::translate("QFrame", "No\nCorrections"));
    for (QLabel* alarm : {m_pNoGPS, m_pNoCorrections}) {
        alarm->setFrameStyle(QFrame::Box | QFrame::Plain);
        alarm->setAlignment(Qt::AlignCenter);
        SetColours(alarm, kAlarmColour, Qt::black);
        alarm->hide();
    }

    QObject::connect(m_pButton, &QPushButton::clicked, m_pDialog, &CGPSInfoDialog::display);
}

CGPSStatusPanel::~CGPSStatusPanel()
{
    // The dialog was created with a null parent, so Qt does not delete it with the panel. The
    // labels and the button are children and need no delete.
    delete m_pDialog;
}

// The result is borrowed from the record and is valid only as long as the record holds that fix.
const SGPSData* CGPSStatusPanel::FixOf(const SNavDataMessage* navData, int receiverSelector)
{
    if (!navData)
        return nullptr;
    if (receiverSelector == 1)
        return navData->m_pVehicleGPSData.get();
    if (receiverSelector == 7 || receiverSelector == 8)
        return navData->m_pSecondImplementGPSData.get();
    return navData->m_pImplementGPSData.get();
}

// A null or empty pixmap clears the picture, but the flag is still set, so ShowsStaleIcon()
// reports the state even when no icon can be drawn.
void CGPSStatusPanel::SetStaleIcon(bool stale)
{
    m_bStaleIcon = stale;
    const QPixmap* icon = stale ? m_pStaleIcon : m_pNormalIcon;
    if (icon && !icon->isNull()) {
        m_pButton->setIcon(QIcon(*icon));
        m_pButton->setIconSize(icon->size());
    } else {
        m_pButton->setIcon(QIcon());
    }
}

// Asks for the system's converter at each call, so that it takes over as soon as it exists. The
// fallback is made once and kept; callers own neither.
CUnitsConverter* CGPSStatusPanel::Units()
{
    CUnitsConverter* units = PreferenceAccess::UnitsConverter();
    if (units)
        return units;
    if (!m_pFallbackUnits)
        m_pFallbackUnits = std::make_unique<CUnitsConverter>();
    return m_pFallbackUnits.get();
}

// Passing false brings back the quality and age labels too, so a caller that wants "No
// Corrections" must decide on that face after this call, as OnGuidanceData does.
void CGPSStatusPanel::ShowNoGPSFace(bool noGPS)
{
    m_pNoGPS->setVisible(noGPS);
    // Either way the "No Corrections" face goes: it would lie over "No GPS".
    m_pNoCorrections->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_pQuality), static_cast<QWidget*>(m_pAge),
                       static_cast<QWidget*>(m_pSeparator), static_cast<QWidget*>(m_pSatellites),
                       static_cast<QWidget*>(m_pSatelliteIcon)})
        w->setVisible(!noGPS);
}

// A blank quality text differs from whatever a record with a fix writes, so that record counts as
// changed and refreshes the dialog too. The time of the last fix is kept, so the "No fix" age goes
// on counting across a reset.
void CGPSStatusPanel::Reset()
{
    m_pQuality->setText(QString());
    m_pAge->setText(QString());
    m_pSatellites->setText(NotAvailable());
    m_nLastSatellites = -1;
}

void CGPSStatusPanel::OnGuidanceData(const SNavDataMessage* navData)
{
    // A record without this receiver's fix leaves the panel as it is and is not passed to the
    // dialog.
    const SGPSData* fix = FixOf(navData, m_nReceiverSelector);
    if (!fix)
        return;
    const int quality = fix->m_GPSQuality;
    const double age = fix->m_CorrectionAge;
    const int satellites = fix->m_NumSatellites;
    const int correctionType = CorrectionType();
    bool changed = false;

    const qint64 now = GuidanceNowMs();
    // This range test and the next rest on the numeric order of the quality codes; a code inserted
    // into that enum could move a quality into another branch.
    if (quality >= eGPSQualityMilitary && quality <= eGPSQualityNoCorrections)
        m_nLastFixMs = now;

    if (quality >= eGPSQualityRTKFixed && quality <= eGPSQualityNoCorrections) {
        // Stays empty for the no-corrections quality, which leaves the age line free for the
        // wrapped quality text.
        QString ageText;
        if (quality != eGPSQualityNoCorrections)
            ageText = AgeIsSet(age) ? Units()->FormatDuration(age, 3) : NotAvailable();
        // isVisibleTo(this) gives the label's own state even while the panel is hidden, where
        // isVisible() would be false for both faces.
        if (m_pNoGPS->isVisibleTo(this))
            ShowNoGPSFace(false);
        const QString qualityText =
            GPSCorrectionSourceName(quality, correctionType) + ": " + GPSSolutionName(quality);
        if (m_pQuality->text() != qualityText) {
            m_pQuality->setText(qualityText);
            changed = true;
        }
        if (m_pAge->text() != ageText) {
            m_pAge->setText(ageText);
            changed = true;
            // An age equal to the limit is not stale yet: with a limit of 30, an age of 30 keeps
            // the normal icon and 31 gives the stale one. An unset age leaves the icon as it is.
            if (AgeIsSet(age))
                SetStaleIcon(GPSMaxCorrectionAge(correctionType, quality) < age);
        }
        // The alarm is for a receiver set to a certain correction type; under Auto the quality
        // text alone says that corrections are missing. A missing reader gives type 0, which is
        // not Auto, so the alarm shows then too.
        if (quality == eGPSQualityNoCorrections && correctionType != eCorrectionAuto) {
            if (!m_pNoCorrections->isVisibleTo(this)) {
                m_pNoCorrections->show();
                m_pQuality->hide();
                m_pAge->hide();
            }
        } else if (m_pNoCorrections->isVisibleTo(this)) {
            m_pNoCorrections->hide();
            m_pQuality->show();
            m_pAge->show();
        }
    } else if (quality == eGPSQualityNoPosition || quality == eGPSQualityInvalid) {
        // The receiver talks but has no position: the record carries the
        // last good one, so the panel says there is no fix and how old the
        // last one is, never the quality of a position that is gone.
        if (m_pNoGPS->isVisibleTo(this))
            ShowNoGPSFace(false);
        // Acts only when the last face was "No Corrections"; coming from "No GPS", the call above
        // has already hidden that face and restored the texts.
        if (m_pNoCorrections->isVisibleTo(this)) {
            m_pNoCorrections->hide();
            m_pQuality->show();
            m_pAge->show();
        }
        // The age runs from the last record that had a position: 12500 ms since then gives 12.5
        // seconds, the cast keeping the fraction. Before the first fix the time is -1 and the age
        // reads "n/a".
        const QString qualityText = QCoreApplication::translate("QFrame", "No fix");
        const QString ageText =
            m_nLastFixMs >= 0 ? Units()->FormatDuration(static_cast<double>(now - m_nLastFixMs) / 1000.0, 3)
                              : NotAvailable();
        if (m_pQuality->text() != qualityText) {
            m_pQuality->setText(qualityText);
            changed = true;
        }
        if (m_pAge->text() != ageText) {
            m_pAge->setText(ageText);
            changed = true;
        }
    } else if (quality == eGPSQualityNoGPS) {
        if (!m_pNoGPS->isVisibleTo(this))
            ShowNoGPSFace(true);
    }

    // Runs for every quality. Four satellites or more give the panel colour; three or fewer, and
    // the -1 of no count, give the alarm colour.
    if (satellites != m_nLastSatellites) {
        m_nLastSatellites = satellites;
        // A receiver that has not given a fix yet reports no count (-1).
        m_pSatellites->setText(satellites >= 0 ? QString::number(satellites) : NotAvailable());
        SetColours(m_pSatellites, satellites > 3 ? kPanelColour : kAlarmColour, kReadingText);
        changed = true;
    }

    // A closed dialog is spared records that change nothing drawn here; an open one also needs
    // those, for example to follow a position that moves under the same quality.
    if (changed || m_pDialog->isVisible())
        m_pDialog->OnGuidanceData(navData);
}

void CGPSStatusPanel::OnGPSEvent(const SGPSEvent& event)
{
    // Passed on even while the dialog is closed, so that the network id is already known when it
    // opens.
    m_pDialog->OnGPSEvent(event);
}
