/*
 * Turns completed presses into requested state changes and paints the engage picture, lamp and
 * caption from the two states. Setters and presses change the states and end in Repaint(), which
 * schedules a paint and passes the values on to the followers; paintEvent() only reads them. A
 * following button holds a copy of its source's values and hands its presses to the source, whose
 * change comes back through CopyOf(). The link is kept on both sides, as m_pSource here and an
 * entry in the source's m_followers, and Follow() keeps the two in step.
 */
#include "core/GUI/EngageButton.h"

#include "core/GUI/Pictures.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The states run without a gap from 0 to 2, so a range test is enough, and a number that passes
// can index m_pictures.
bool IsState(int state) { return state >= CEngageButton::CANNOT_ENGAGE && state <= CEngageButton::ENGAGED; }

} // namespace

CEngageButton::CEngageButton(QWidget* parent, const char* name) : QAbstractButton(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The picture covers the whole button: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    resize(64, 64);
    for (int state = CANNOT_ENGAGE; state <= ENGAGED; ++state)
        m_pictures[state] = Pictures::Load(PictureName(state));
}

CEngageButton::~CEngageButton()
{
    // Takes this button out of its source's list. Its own followers need no call: their pointer to
    // it becomes null and they keep the values last copied.
    Follow(nullptr);
}

void CEngageButton::Follow(CEngageButton* source)
{
    // A button following itself would send TellFollowers() and CopyOf() round without end, so this
    // counts as null.
    if (source == this)
        source = nullptr;
    // The old link goes first, so following the same source twice still leaves one entry in its
    // list.
    if (m_pSource) {
        auto& followers = m_pSource->m_followers;
        followers.erase(std::remove(followers.begin(), followers.end(), QPointer<CEngageButton>(this)),
                        followers.end());
    }
    m_pSource = source;
    if (!source)
        return;
    auto& followers = source->m_followers;
    // The entry of a destroyed follower compares equal to a null pointer and is dropped here.
    followers.erase(std::remove(followers.begin(), followers.end(), QPointer<CEngageButton>()), followers.end());
    followers.push_back(this);
    CopyOf(*source);
}

void CEngageButton::CopyOf(const CEngageButton& source)
{
    // Compared before the assignments below overwrite the old values. Availability is left out
    // because paintEvent() does not use it.
    const bool changed = m_nVehicleState != source.m_nVehicleState ||
                         m_nImplementState != source.m_nImplementState ||
                         m_bShowImplementState != source.m_bShowImplementState;
    m_bAvailable = source.m_bAvailable;
    m_nVehicleState = source.m_nVehicleState;
    m_nImplementState = source.m_nImplementState;
    m_bShowImplementState = source.m_bShowImplementState;
    // Both branches reach this button's own followers, since Repaint() ends in TellFollowers(): a
    // change of availability alone must still travel down.
    if (changed)
        Repaint();
    else
        TellFollowers();
}

void CEngageButton::TellFollowers()
{
    for (const QPointer<CEngageButton>& follower : m_followers)
        if (follower)
            follower->CopyOf(*this);
}

void CEngageButton::Press()
{
    if (!m_bAvailable || !isEnabled())
        return;
    // The state changes before the signal, so a slot on clicked() reads the new state.
    Pressed();
    emit clicked(false);
}

QString CEngageButton::PictureName(int state)
{
    switch (state) {
    case NOT_ENGAGED:
        return QStringLiteral("engage_gray.png");
    case ENGAGED:
        return QStringLiteral("engage_green.png");
    // A number outside the three falls in with CANNOT_ENGAGE and never looks ready or engaged.
    default:
        return QStringLiteral("engage_red.png");
    }
}

QColor CEngageButton::LampColour(int state)
{
    switch (state) {
    case NOT_ENGAGED:
        return QColor(204, 204, 204);
    case ENGAGED:
        return QColor(0, 204, 0);
    default:
        return QColor(204, 0, 0);
    }
}

void CEngageButton::Repaint()
{
    ++m_nRepaints;
    update();
    TellFollowers();
}

void CEngageButton::SetAvailable(bool available)
{
    m_bAvailable = available;
    const int state = available ? NOT_ENGAGED : CANNOT_ENGAGE;
    // The flag can change while the states do not: a new button is available with both states at
    // CANNOT_ENGAGE, so SetAvailable(false) alters the flag alone, and the followers still need
    // it.
    if (state == m_nVehicleState && state == m_nImplementState) {
        TellFollowers();
        return;
    }
    m_nVehicleState = state;
    m_nImplementState = state;
    Repaint();
}

void CEngageButton::SetVehicleState(int state)
{
    if (!m_bAvailable || state == m_nVehicleState || !IsState(state))
        return;
    m_nVehicleState = state;
    Repaint();
}

void CEngageButton::SetImplementState(int state)
{
    if (!m_bAvailable || state == m_nImplementState || !IsState(state))
        return;
    m_nImplementState = state;
    Repaint();
}

void CEngageButton::SetShowImplementState(bool show)
{
    m_bShowImplementState = show;
    TellFollowers();
}

void CEngageButton::mousePressEvent(QMouseEvent* event)
{
    // The base never sees this press, so isDown() stays false and no clicked() follows; accepting
    // it keeps it from going on to the parent widget.
    if (!m_bAvailable) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CEngageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_bAvailable) {
        event->accept();
        return;
    }
    // Only a completed press (released over the button) changes the state;
    // the base then emits clicked().
    if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint())) {
        if (m_pSource)
            m_pSource->Press();
        else
            Pressed();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CEngageButton::Pressed()
{
    // With the option on and both states at 1, the first press sets the implement to 2. The second
    // fails this test and engages the vehicle below; the third sets both back to 1.
    if (m_bImplementOnlyEngage && m_nImplementState == NOT_ENGAGED && m_nVehicleState == NOT_ENGAGED) {
        CProgramLog::Log(eLogDetail, "Implement only engage pressed: NOT_ENGAGED -> ENGAGED");
        m_nImplementState = ENGAGED;
        Repaint();
        return;
    }
    switch (m_nVehicleState) {
    case NOT_ENGAGED:
        CProgramLog::Log(eLogDetail, "Engage pressed: NOT_ENGAGED -> ENGAGED");
        m_nVehicleState = ENGAGED;
        Repaint();
        break;
    case ENGAGED:
        CProgramLog::Log(eLogDetail, "Engage pressed: ENGAGED -> NOT_ENGAGED");
        m_nVehicleState = NOT_ENGAGED;
        m_nImplementState = NOT_ENGAGED;
        Repaint();
        break;
    default:
        CProgramLog::Log(eLogDetail, "Engage pressed: CANNOT_ENGAGE");
        break;
    }
}

void CEngageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap& picture = m_pictures[IsState(m_nVehicleState) ? m_nVehicleState : CANNOT_ENGAGE];
    if (picture.isNull())
        painter.fillRect(rect(), LampColour(m_nVehicleState)); // a missing picture still shows the state
    else
        painter.drawPixmap(0, 0, picture);
    painter.setPen(QColor(0, 0, 0));
    if (m_bShowImplementState) {
        painter.setBrush(LampColour(m_nImplementState));
        // The radii are percentages of half the sides: 30% of 12 gives 3.6 pixels across, 50% of 5
        // gives 2.5 down.
        painter.drawRoundedRect(QRect(20, 40, 24, 10), 30, 50, Qt::RelativeSize);
    }
    // helvetica 10 bold as a pixel size (one point to one pixel, as the
    // board draws it): a point size grows with the screen's dots per inch and
    // cut the caption.
    QFont font = kFontHelvetica10;
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(8, 24, 48, 16), Qt::AlignCenter, QCoreApplication::translate("CEngageButton", "ENGAGE"));
}
