/*
 * Turns bus messages into label texts. customEvent dispatches through kMessageMap; the navigation
 * and raw-fix handlers pick the fix of m_positionSource and pass it to ShowGPSData, while the
 * remote-input handler writes its own label. Both fix handlers share m_navigationShownMs, by which
 * raw fixes give way to navigation records. ShowGPSData also refreshes the controller's
 * description, which has no message of its own. Set the caption prefix before the controller: the
 * prefix is part of the description, but setting it does not refresh that text.
 */
#include "core/Receiver/GPSStatusDialog.h"

#include "core/Bus/BusMessageTypes.h"
#include "core/Bus/NavDataMessage.h"
#include "core/ControllerManager.h"
#include "core/GUI/FormWidgets.h"
#include "core/GUI/UnitsTranslation.h"
#include "core/Guidance/GPSData.h"
#include "core/Bus/GuidanceMessages.h"
#include "core/PortClock.h"
#include "core/System.h"
#include "libs/fpl/base/FPLTypes.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/UnitsConverter.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int kImplementSteeringPlugin = 5;
// FormatLength's style for the horizontal error.
constexpr int kErrorLengthStyle = 2;

// For the helpers outside the class; the context must stay the class name, under which the form's
// texts are translated.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CGPSStatusDialog", text);
}

// Written as a negated comparison so that NaN counts as null too: every comparison with NaN is
// false. Infinities and magnitudes from 1e38 up are null as well.
bool IsNull(double value)
{
    return !(std::fabs(value) < 1e38);
}

// Makes a left-aligned, plain-text label 35 high, whatever height the geometry gives. A row
// needing another height must set it after this call, as the two position lines do.
QLabel* Row(QWidget* parent, const char* name, const QRect& geometry)
{
    QLabel* label = FormWidgets::Label(parent, QString(), name, geometry);
    label->setFixedHeight(35);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A reading without a fix to give it.
QString NoValue()
{
    return QStringLiteral("-");
}

// A length of a position line, kept whole where the line wraps.
QString Unbroken(QString length)
{
    // Works on the by-value copy, so the caller's string is unchanged. With no-break spaces, a
    // wrapping label cannot part the figure from its unit.
    return length.replace(QLatin1Char(' '), QChar::Nbsp);
}

// The position's line of latitude and longitude with its height in the
// driver's units.
QString PositionLine(const CPosition& position, const CUnitsConverter& units)
{
    QString line = QString::fromStdString(position.ToDMSString());
    const int height = line.lastIndexOf(QStringLiteral(", "));
    // Without a position or a ", " there is no height part to exchange, so the position's own text
    // is returned.
    if (position.IsNull() || height < 0)
        return line;
    // Everything up to and including the last ", " is kept and the height after it is written
    // anew. With the separator at index 30, left(32) keeps it and drops the old height.
    return line.left(height + 2) +
           Unbroken(units.FormatLength(position.GetLLA().altitude, CUnitsConverter::eAutoUnits, true));
}

// The position's local east, north and up in the driver's units, as the
// run screen's items show them; the position's own text when it has no local
// form.
QString LocalLine(const CPosition& position, const CUnitsConverter& units)
{
    if (position.IsNull() || !position.IsLocal())
        return QString::fromStdString(position.ToENUString());
    const ENUPoint local = position.GetENU();
    auto length = [&units](double metres) {
        return Unbroken(units.FormatLength(metres, CUnitsConverter::eAutoUnits, true));
    };
    return QStringLiteral("ENU: ") + length(local.east) + ", " + length(local.north) + ", " + length(local.up);
}

// Markup in a component's text shown as text; its "<br>" breaks kept.
QString KeepBreaksEscapeRest(const QString& text)
{
    // Splitting at the breaks first keeps them out of the replacement. Ampersands are left alone,
    // so an entity such as "&lt;" that a status text already contains is not escaped a second
    // time.
    static const QString kBreak = QStringLiteral("<br>");
    QStringList parts = text.split(kBreak);
    for (QString& part : parts)
        part.replace('<', QLatin1String("&lt;")).replace('>', QLatin1String("&gt;"));
    return parts.join(kBreak);
}

} // namespace

// These three types must match the lists in the constructor and the destructor: a type needs both
// its subscription and its handler here.
const TMessageMapEntry<CGPSStatusDialog> CGPSStatusDialog::kMessageMap[] = {
    {kGPSDataMessage, &CGPSStatusDialog::OnGPSDataMessage},
    {kNavDataMessage, &CGPSStatusDialog::OnNavDataMessage},
    {kRemoteInputDataMessage, &CGPSStatusDialog::OnRemoteInputMessage},
};

CGPSStatusDialog::CGPSStatusDialog(QWidget* parent, const char* name) : CBaseDialog(parent, name, true)
{
    // The values reach the device description: room for the longest quality
    // names ("HP Unconverged").
    constexpr int kValueWidth = 140;
    m_pOk = FormWidgets::Button(this, QString(), "pushButtonOk", QRect(500, 420, 128, 48));
    // A position line with its height (and altitude) takes two lines.
    m_pPosition = FormWidgets::Group(this, QString(), "groupBoxPosition", QRect(10, 45, 350, 124));
    // Two lines of 46 fit the group: the first spans 22 to 68, the second 70 to 116, below the
    // group's height of 124.
    m_pLLA = Row(m_pPosition, "textLabelLLA", QRect(20, 22, 320, 35));
    m_pENU = Row(m_pPosition, "textLabelENU", QRect(20, 70, 320, 35));
    for (QLabel* line : {m_pLLA, m_pENU}) {
        line->setFixedHeight(46);
        line->setWordWrap(true);
    }
    m_pSpeedCaption = Row(this, "textLabelSpeed", QRect(10, 175, 200, 35));
    // The value columns end at 225 + 140 = 365, just where the description begins, so a wider
    // value would run into it.
    m_pSpeed = Row(this, "textLabelSpeedValue", QRect(225, 175, kValueWidth, 35));
    m_pHeadingCaption = Row(this, "textLabelHeading", QRect(10, 215, 200, 35));
    m_pHeading = Row(this, "textLabelHeadingValue", QRect(225, 215, kValueWidth, 35));
    m_pSatsCaption = Row(this, "textLabelNumSats", QRect(10, 255, 200, 35));
    m_pSats = Row(this, "textLabelNumSatsValue", QRect(225, 255, kValueWidth, 35));
    m_pQualityCaption = Row(this, "textLabelGPSQuality", QRect(10, 295, 200, 35));
    m_pQuality = Row(this, "textLabelGPSQualityValue", QRect(225, 295, kValueWidth, 35));
    m_pCorrectionCaption = Row(this, "textLabelGPSCorrection", QRect(10, 335, 200, 35));
    m_pCorrection = Row(this, "textLabelGPSCorrectionValue", QRect(225, 335, kValueWidth, 35));
    m_pErrorCaption = Row(this, "textLabelHorizError", QRect(10, 375, 200, 35));
    m_pError = Row(this, "textLabelHorizErrorValue", QRect(225, 375, kValueWidth, 35));
    m_pDescription = FormWidgets::Label(this, QString(), "textLabelDeviceDescription", QRect(365, 45, 270, 360));
    m_pDescription->setTextFormat(Qt::RichText);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDescription->setWordWrap(true);
    m_pRemoteInput = FormWidgets::Label(this, QString(), "textLabelRemoteInput", QRect(10, 425, 480, 35));
    // A remote-input line is outside text: never markup.
    m_pRemoteInput->setTextFormat(Qt::PlainText);
    // Fills in all texts, including the placeholders "LLA" and "ENU", and so must come before the
    // no-position text is set further down.
    languageChange();
    connect(m_pOk, &QPushButton::clicked, this, &CGPSStatusDialog::onOkClick);

    setGeometry(0, 0, 640, 480);
    // The search is recursive and so reaches the position lines inside the group; it must run
    // after all labels are made.
    for (QWidget* widget : findChildren<QWidget*>())
        widget->setFont(kFontHelvetica16);
    // After the body's font: the title bar keeps its own.
    SetTitle(windowTitle());
    m_pLLA->setText(Tr("No vehicle position available!"));
    m_pENU->clear();
    for (int type : {kGPSDataMessage, kNavDataMessage, kRemoteInputDataMessage})
        Subscribe(type);
    // Counts the opening as if a navigation record had just come, so raw fixes wait out the quiet
    // time first instead of flashing up before navigation data.
    m_navigationShownMs = PortClock().NowMs();
}

CGPSStatusDialog::~CGPSStatusDialog()
{
    for (int type : {kGPSDataMessage, kNavDataMessage, kRemoteInputDataMessage})
        Unsubscribe(type);
}

// Also resets the readings, the description and the remote-input line. After a change of language
// they stay empty until the next fix, controller or remote line fills them.
void CGPSStatusDialog::languageChange()
{
    setWindowTitle(Tr("GPS Status"));
    m_pOk->setText(Tr("OK"));
    m_pPosition->setTitle(Tr("Position"));
    m_pLLA->setText(Tr("LLA"));
    m_pENU->setText(Tr("ENU"));
    m_pSpeedCaption->setText(Tr("Speed:"));
    m_pHeadingCaption->setText(Tr("Heading:"));
    m_pSatsCaption->setText(Tr("Satellites:"));
    m_pQualityCaption->setText(Tr("GPS Quality:"));
    m_pCorrectionCaption->setText(Tr("Correction Age:"));
    m_pErrorCaption->setText(Tr("H Error:"));
    // Nothing to show until a fix comes: no figure, no device.
    for (QLabel* value : {m_pSpeed, m_pHeading, m_pSats, m_pQuality, m_pCorrection, m_pError})
        value->setText(NoValue());
    m_pDescription->clear();
    m_pRemoteInput->clear();
}

// Qt calls this in the thread the form lives in, so the handlers reached from here may touch the
// labels directly.
void CGPSStatusDialog::customEvent(QEvent* event)
{
    DispatchMessageEvent(this, event, kMessageMap);
}

void CGPSStatusDialog::setCaptionPrefix(const QString& prefix)
{
    m_prefix = prefix;
    SetTitle(prefix + " " + windowTitle());
}

// The form keeps the bare pointer and asks it for its text with every fix shown, so the controller
// must outlive the form or be replaced first. Setting null stops the refresh but leaves the last
// description on screen.
void CGPSStatusDialog::setController(CAbstractController* controller)
{
    m_pController = controller;
    UpdateDeviceDescription();
}

void CGPSStatusDialog::onOkClick()
{
    accept();
}

void CGPSStatusDialog::OnNavDataMessage(SThreadedMessagePtr message)
{
    // Type 4 carries only navigation records.
    const auto* nav = static_cast<const SNavDataMessage*>(message.get());
    if (!nav)
        return;
    // Source 1 takes the vehicle's fix, 7 and 8 the second implement's; every other value,
    // including the initial 0, takes the first implement's.
    const SGPSData* fix = nullptr;
    if (m_positionSource == 1)
        fix = nav->m_pVehicleGPSData.get();
    else if (m_positionSource == 7 || m_positionSource == 8)
        fix = nav->m_pSecondImplementGPSData.get();
    else
        fix = nav->m_pImplementGPSData.get();
    if (fix)
        ShowGPSData(*fix);
    // Noted even when the record has no fix for this source: raw fixes stay back as long as
    // navigation records come at all, and the form keeps the last fix shown.
    m_navigationShownMs = PortClock().NowMs();
}

void CGPSStatusDialog::OnGPSDataMessage(SThreadedMessagePtr message)
{
    // Exactly 2000 ms still counts as quiet time; a raw fix is shown from 2001 ms on.
    if (PortClock().NowMs() - m_navigationShownMs <= kNavigationQuietMs)
        return;
    if (!message || message->m_SubType != 0)
        return;
    const auto* data = static_cast<const SGPSDataMessage*>(message.get());
    // Several receivers may report, so the fix is matched by its data source. Unlike the
    // navigation handler, this one has no default for other sources.
    if (data->m_pGPSData && data->m_pGPSData->m_DataSource == m_positionSource)
        ShowGPSData(*data->m_pGPSData);
}

void CGPSStatusDialog::OnRemoteInputMessage(SThreadedMessagePtr message)
{
    // The remote data input's lines: sub-type 21, a shared text.
    if (!message || message->m_SubType != kRemoteInputDataMessage)
        return;
    // The sub-type check above is the sole ground for both casts: the shared pointer itself
    // carries no type.
    const auto* line = static_cast<const SVoidPtrMessage*>(message.get());
    if (line->m_pData)
        m_pRemoteInput->setText(*line->template Data<QString>());
}

// An unchanged text is neither set nor counted, so a repeated fix leaves these labels alone. The
// position lines do not pass through here and are not counted.
void CGPSStatusDialog::SetValue(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    ++m_valueWrites;
}

// Two marks tell missing readings apart: "-" when the fix has no position, "n/a" when it has one
// but the single reading is null.
void CGPSStatusDialog::ShowGPSData(const SGPSData& fix)
{
    const QString notAvailable = Tr("n/a");
    const CUnitsConverter& units = CUnitsTranslation::Units();
    // A fix without a position gives no speed, heading or error either.
    const bool located = !fix.m_Position.IsNull();
    if (located) {
        m_pLLA->setText(PositionLine(fix.m_Position, units));
        m_pENU->setText(LocalLine(fix.m_Position, units));
    } else {
        m_pLLA->setText(Tr("No vehicle position available!"));
        m_pENU->clear();
    }
    // The text of a reading that the fix has, written only then.
    auto reading = [&](double value, const auto& text) -> QString {
        if (!located)
            return NoValue();
        return IsNull(value) ? notAvailable : text();
    };
    SetValue(m_pSpeed, reading(fix.m_Speed, [&] { return units.FormatSpeed(fix.m_Speed, CUnitsConverter::kSpeedDecimals); }));
    // The heading comes in radians: 1.5708 becomes 90.0 with the degree sign.
    SetValue(m_pHeading, reading(fix.m_Heading, [&] {
                 return QString::asprintf("%.1f", fix.m_Heading * kDegreesPerRadian) + QChar(176);
             }));
    QString quality;
    m_quality.GetQualityText(fix.m_GPSQuality, quality);
    // No name for the quality (the guidance thread gives the names): the
    // caption keeps the no-value mark, never an empty place.
    SetValue(m_pQuality, quality.isEmpty() ? NoValue() : quality);
    // The age as the GPS status panels show it.
    SetValue(m_pCorrection, IsNull(fix.m_CorrectionAge) ? notAvailable : units.FormatDuration(fix.m_CorrectionAge, 3));
    // Like quality and correction age, the satellite count does not depend on a position and is
    // shown even for a fix without one.
    SetValue(m_pSats, QString::number(fix.m_NumSatellites));
    SetValue(m_pError, reading(fix.m_HorizontalError, [&] {
                 return units.FormatLength(fix.m_HorizontalError, kErrorLengthStyle, true);
             }));
    UpdateDeviceDescription();
}

// The order of steps matters. Escaping comes before the newlines are turned into breaks, and
// double newlines are replaced before single ones, or each half of a pair would become a dashed
// line. "A\n\nB\nC" gives "A<br><br>B<br>-C", or "A<br>B<br>-C" with implement steering.
QString CGPSStatusDialog::DescriptionHtml(const QString& prefix, const QString& description, bool implementSteering)
{
    QString text = KeepBreaksEscapeRest(description.trimmed());
    text.replace(QStringLiteral("\n\n"), implementSteering ? QStringLiteral("<br>") : QStringLiteral("<br><br>"));
    text.replace(QStringLiteral("\n"), QStringLiteral("<br>-"));
    return KeepBreaksEscapeRest(prefix) + " " + text;
}

void CGPSStatusDialog::UpdateDeviceDescription()
{
    if (!m_pController)
        return;
    const QString html =
        DescriptionHtml(m_prefix, m_pController->GetStatusText(), CSystem::isActive(kImplementSteeringPlugin));
    // This runs with every fix shown, so the rich text is set again only when it differs.
    if (m_pDescription->text() != html)
        m_pDescription->setText(html);
}
