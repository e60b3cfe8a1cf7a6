/*
 * Shows the product channels on a stack of pages: page 0 is the overview with row populations, the
 * implement picture and a status row per channel slot, and page i + 1 controls channel i. SetKelto
 * ties the panel to a manager and rebuilds the channel pages. Data comes in through HandleEvent,
 * whose setters update a channel's page and, where needed, its status row. Clicks go the other way
 * by signals: an arrow opens a page, and a changed rate or run state is copied to channels with
 * the same material. The panel copies manager data under the lock and updates widgets after
 * releasing it.
 */
#include "plugins/PDControl/KeltoControlPanel.h"

#include "plugins/PDControl/ChannelControlPanel.h"
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/KeltoEvents.h"
#include "plugins/PDControl/Material.h"
#include "plugins/PDControl/PDController.h"

#include "core/GUI/FormWidgets.h"
#include "core/GUI/LabelTable.h"
#include "core/GUI/Pictures.h"
#include "core/Preferences/PreferenceAccess.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/NumberFormat.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

namespace {

constexpr int kControlModeMonitor = 3;
constexpr int kPopulationPixels = 13;
constexpr int kCaptionColumnWidth = 48;
constexpr int kRowColumnWidth = 42;

// Black or white, whichever stands out more from the background (white
// on the dark grey of an empty channel, black on the lighter colours).
QColor TextColourOn(QRgb background)
{
    // Undoes the sRGB gamma curve, since brightness can only be weighted and added in linear
    // light. Channel value 0 gives 0, 255 gives 1 and 128 gives about 0.216.
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(qRed(background)) + 0.7152 * linear(qGreen(background)) +
                             0.0722 * linear(qBlue(background));
    // Contrast ratios between 1 and 21; the 0.05 added to both sides keeps black from dividing by
    // zero. Mid grey (128, 128, 128) has luminance 0.216, so black scores about 5.3 and white
    // about 3.9, and black is chosen. A tie also goes to black.
    const double againstBlack = (luminance + 0.05) / 0.05;
    const double againstWhite = 1.05 / (luminance + 0.05);
    return againstWhite > againstBlack ? QColor(Qt::white) : QColor(Qt::black);
}

// Background and text colour are set together so that the text stays readable on any colour. Child
// widgets that do not set these palette roles themselves inherit them, which is how a row's value
// text follows the row's background.
void Paint(QWidget* widget, QRgb background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(background));
    palette.setColor(QPalette::WindowText, TextColourOn(background));
    widget->setPalette(palette);
    // A plain widget does not fill itself with its Window colour unless this is on, so without it
    // the new background could stay invisible.
    widget->setAutoFillBackground(true);
}

void BoxFrame(QFrame* frame)
{
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
}

} // namespace

// ---------------------------------------------------------------------------

CChannelStatusFrame::CChannelStatusFrame(QWidget* parent) : QFrame(parent)
{
    BoxFrame(this);
    Paint(this, kEmptyColour);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName("channelName");
    // Names come from the settings: never read as markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setGeometry(0, 0, 96, 32);
    m_nameLabel->setFont(kFontHelvetica16Bold);
    // The names of the channel rows read down one left edge, short or long.
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameLabel->setIndent(2);
    BoxFrame(m_nameLabel);
    Paint(m_nameLabel, kNameColour);

    m_valueLabel = new QLabel("0.0", this);
    m_valueLabel->setObjectName("channelValue");
    m_valueLabel->setTextFormat(Qt::PlainText);
    // At this width the label ends at 224 and runs under the arrow button, which starts at 188.
    // That suits rows without an arrow; ShowChannel narrows the label when the arrow is shown.
    m_valueLabel->setGeometry(104, 1, 120, 30);
    m_valueFont = kFontHelvetica16Bold;
    m_valueFont.setPixelSize(20);
    m_valueLabel->setFont(m_valueFont);
    m_valueLabel->setAlignment(Qt::AlignVCenter | Qt::AlignRight);

    m_moreButton = new QPushButton(this);
    m_moreButton->setObjectName("channelMore");
    m_moreButton->setGeometry(188, 1, 44, 30);
    m_moreButton->setIcon(Pictures::Icon("right_arrow.png"));
    // A tap on the arrow must not take the keyboard focus from another widget.
    m_moreButton->setFocusPolicy(Qt::NoFocus);
    connect(m_moreButton, &QPushButton::clicked, this, &CChannelStatusFrame::onMoreClick);
}

void CChannelStatusFrame::SetBackground(QRgb rgb)
{
    m_background = rgb;
    Paint(this, rgb);
}

void CChannelStatusFrame::SetValueText(const QString& text)
{
    // A rate with its unit in the room left of the arrow: the font steps
    // down until the whole text shows (the text changes only with the rate).
    if (text == m_valueText)
        return;
    m_valueText = text;
    // The fit is given the full-size font each time, not the label's present one, so a short text
    // after a long one can grow back to 20 pixels.
    FormWidgets::FitText(m_valueLabel, text, m_valueFont);
}

void CChannelStatusFrame::onMoreClick()
{
    // The stored channel is -1 on empty and disabled rows, but their arrow is hidden, so a click
    // comes from a row that has a channel to open.
    emit channelClicked(m_channel);
}

// Reads the record directly and takes no lock. CKeltoControlPanel::SetKelto copies the same three
// values under the manager's lock and then calls ShowChannel, because ShowChannel may read the
// settings.
void CChannelStatusFrame::SetChannel(const CPDChannel* channel, int index)
{
    if (!channel) {
        ShowChannel(nullptr, index);
        return;
    }
    const SChannelView view{channel->GetName(), channel->m_controlMode, channel->GetType()};
    ShowChannel(&view, index);
}

// Puts the row in one of four states: empty without a channel, "Monitor" with the material's name,
// "Disabled", or active with a rate and the arrow. Each state sets visibility, m_channel and
// colour anew, since the same row is reused when the manager changes.
void CChannelStatusFrame::ShowChannel(const SChannelView* channel, int index)
{
    m_valueLabel->setGeometry(104, 1, 120, 30);
    m_valueText.clear(); // the room changes: the next text is fitted afresh
    if (!channel) {
        m_nameLabel->hide();
        m_valueLabel->hide();
        m_moreButton->hide();
        m_channel = -1;
        SetBackground(kEmptyColour);
        return;
    }
    FormWidgets::FitText(m_nameLabel, channel->name, kFontHelvetica16Bold);
    m_nameLabel->show();
    const bool monitor = channel->controlMode == kControlModeMonitor;
    // A type of -1 is treated like monitor mode at first, but only a channel in monitor mode whose
    // index is the configured monitor channel shows the material. Anything else that gets here is
    // shown as disabled.
    if (monitor || channel->type == -1) {
        CKeltoConfig config;
        const int monitorChannel = config.GetMonitorChannel();
        m_valueLabel->show();
        m_moreButton->hide();
        if (monitor && index == monitorChannel) {
            FormWidgets::FitText(m_nameLabel, tr("Monitor"), kFontHelvetica16Bold);
            SetValueText(config.GetChannelMaterialName(monitorChannel));
            m_channel = monitorChannel;
            SetBackground(kActiveColour);
        } else {
            SetValueText(tr("Disabled"));
            m_channel = -1;
            SetBackground(kEmptyColour);
        }
        return;
    }
    // The label now ends at 104 + 82 = 186, just left of the arrow at 188. This has to come before
    // the text is set, because the text is fitted to the label's room.
    m_valueLabel->setGeometry(104, 1, 82, 30);
    SetValueText("0.0");
    m_valueLabel->show();
    m_moreButton->show();
    m_channel = index;
    SetBackground(kActiveColour);
}

// ---------------------------------------------------------------------------

CKeltoControlPanel::CKeltoControlPanel(QWidget* parent)
    : QWidget(parent), m_populationUnit(kUnitThousandSeedsPerHectare),
      m_implementUpPixmap(Pictures::Load("implement_up.png")),
      m_implementDownPixmap(Pictures::Load("implement_down.png"))
{
    setObjectName("keltoControlPanel");
    resize(kWidth, kHeight);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName("keltoStack");
    m_stack->setGeometry(0, 0, kWidth, kHeight);
    // Added first, so the overview is index 0 of the stack. The index arithmetic for the channel
    // pages, channel + 1, depends on it.
    m_overviewPage = new QWidget;
    m_overviewPage->setObjectName("keltoOverview");
    m_stack->addWidget(m_overviewPage);

    m_rowTable = new CLabelTable(m_overviewPage, 3, 3);
    m_rowTable->setObjectName("rowOverview");
    m_rowTable->ShowTitle(false);
    m_rowTable->setGeometry(4, 4, 172, 56);
    // The captions and the row numbers ("1-24") are short: the population
    // with its unit takes the room they leave.
    m_rowTable->SetLeadingColumnWidths({kCaptionColumnWidth, kRowColumnWidth});
    m_rowTable->SetColumnColour(0, CChannelStatusFrame::kNameColour);
    const char* const captions[3] = {"High", "Avg", "Low"};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            if (QLabel* cell = m_rowTable->GetRow(row)->GetCell(column))
                cell->setTextFormat(Qt::PlainText);
        // A population with its unit fills the narrow third column.
        if (QLabel* cell = m_rowTable->GetRow(row)->GetCell(2)) {
            QFont font = cell->font();
            font.setPixelSize(kPopulationPixels);
            cell->setFont(font);
        }
        SetRowCell(row, 0, tr(captions[row]));
        // The middle row holds the average, which belongs to no single row; SetKelto fills its
        // cell with the whole range, such as "1-24".
        if (row != 1)
            SetRowCell(row, 1, "-");
        SetRowCell(row, 2, "-");
    }

    m_implementLabel = new QLabel(m_overviewPage);
    m_implementLabel->setObjectName("implementState");
    m_implementLabel->setGeometry(180, 4, 56, 56);
    m_implementLabel->setAlignment(Qt::AlignCenter);
    BoxFrame(m_implementLabel);
    Paint(m_implementLabel, CChannelStatusFrame::kActiveColour);
    SetImplementState(false);

    // A status row is made for each slot at once and stays for the panel's life, showing empty
    // until SetKelto fills it. The rows are 32 high at steps of 36, so the third starts at 64 + 72
    // = 136.
    for (int i = 0; i < kChannels; ++i) {
        auto* frame = new CChannelStatusFrame(m_overviewPage);
        frame->setObjectName(QString("channelStatus%1").arg(i + 1));
        frame->setGeometry(4, 64 + 36 * i, 232, 32);
        frame->ShowChannel(nullptr, i);
        connect(frame, &CChannelStatusFrame::channelClicked, this, &CKeltoControlPanel::onChannelClick);
        m_statusFrames[i] = frame;
    }
    m_stack->setCurrentIndex(0);
}

CKeltoControlPanel::~CKeltoControlPanel()
{
    // The pages end their subscriptions on the manager before it goes.
    SetKelto(nullptr);
}

CChannelStatusFrame* CKeltoControlPanel::GetStatusFrame(int channel) const
{
    return (channel >= 0 && channel < kChannels) ? m_statusFrames[channel] : nullptr;
}

// Null for a channel out of range and also for a slot without a page, so callers have to test the
// result even for a valid number.
CChannelControlPanel* CKeltoControlPanel::GetChannelPanel(int channel) const
{
    return (channel >= 0 && channel < kChannels) ? m_channelPanels[channel] : nullptr;
}

QString CKeltoControlPanel::GetRowCellText(int row, int column) const
{
    const CLabelRow* line = m_rowTable->GetRow(row);
    const QLabel* cell = line ? line->GetCell(column) : nullptr;
    return cell ? cell->text() : QString();
}

void CKeltoControlPanel::SetRowCell(int row, int column, const QString& text)
{
    // The text is set only when it differs, which spares a repaint when the same figures arrive
    // again. A row the table does not have is ignored.
    if (CLabelRow* line = m_rowTable->GetRow(row))
        if (GetRowCellText(row, column) != text)
            line->SetText(column, text);
}

// Drops the pages of the old manager first, then builds those of the new one. With null it stops
// after the first half, leaving empty rows and no pages, which is what the destructor relies on.
void CKeltoControlPanel::SetKelto(CKelto* kelto)
{
    // A shown channel page is hidden first, so it ends its subscriptions.
    m_stack->setCurrentIndex(0);
    for (int i = 0; i < kChannels; ++i) {
        m_statusFrames[i]->ShowChannel(nullptr, i);
        if (CChannelControlPanel* page = m_channelPanels[i]) {
            // The page has to let go of its channel while m_kelto and the old manager are still in
            // place, so this comes before the page is deleted and before the new manager is
            // stored.
            page->SetChannel(nullptr, i);
            // QStackedWidget only takes the page out of the stack and does not delete it, so the
            // delete that follows is needed.
            m_stack->removeWidget(page);
            delete page;
            m_channelPanels[i] = nullptr;
        }
    }
    m_channelCount = 0;
    m_kelto = kelto;
    if (!kelto)
        return;

    int rows = 0;
    int populationRows = 0;
    int channels = 0;
    {
        CKeltoLocker guard(kelto->GetMutex());
        rows = kelto->GetRowCount();
        populationRows = kelto->GetSensorTypeOneRowCount();
        // The manager may have more channels than the panel has slots; the limit keeps the loop
        // below inside the fixed arrays.
        channels = std::min(kelto->GetChannelCount(), static_cast<int>(kChannels));
    }
    if (populationRows >= 1) {
        // The range covers the manager's whole row count, not just the rows with a type-one
        // sensor; one such row is enough to show the table.
        SetRowCell(1, 1, "1-" + QString::number(rows));
        m_rowTable->show();
    } else {
        m_rowTable->hide();
    }

    for (int i = 0; i < channels; ++i) {
        auto* page = new CChannelControlPanel(nullptr);
        page->setObjectName(QString("channelPage%1").arg(i + 1));
        page->SetChannel(kelto, i);
        connect(page, &CChannelControlPanel::backClicked, this, &CKeltoControlPanel::onBackClick);
        connect(page, &CChannelControlPanel::targetRateChange, this, &CKeltoControlPanel::onTargetRateChange);
        connect(page, &CChannelControlPanel::channelEnabled, this, &CKeltoControlPanel::onChannelEnabled);
        page->setFocusPolicy(Qt::NoFocus);
        // The count is still the number of pages already built, so adding 1 skips the overview:
        // channel 0 goes to index 1 and channel 1 to index 2. onChannelClick opens pages by the
        // same rule.
        m_stack->insertWidget(m_channelCount + 1, page);
        m_stack->setCurrentIndex(0);
        m_channelPanels[m_channelCount] = page;
        page->RefreshUnits();
        // The row reads the settings: the record is copied first, so no
        // settings lock is taken under the manager's.
        CChannelStatusFrame::SChannelView view;
        {
            CKeltoLocker guard(kelto->GetMutex());
            const CPDChannel* record = kelto->GetChannel(i);
            view = {record->GetName(), record->m_controlMode, record->GetType()};
        }
        m_statusFrames[m_channelCount]->ShowChannel(&view, i);
        ++m_channelCount;
    }

    CKeltoConfig config;
    // Without a monitor channel this is -1, which equals no valid channel number, so the tests in
    // SetAppliedRate and SetFlow hold back no channel.
    m_monitorChannel = config.HasMonitorChannel() ? config.GetMonitorChannel() : -1;

    int implement = 2;
    {
        CKeltoLocker guard(kelto->GetMutex());
        implement = kelto->GetImplementSwitchState();
    }
    // State 0 shows the implement up and any other state shows it down, but for 2 the picture is
    // hidden by the next line.
    SetImplementState(implement != 0);
    m_implementLabel->setVisible(implement != 2);
    RefreshUnits();
}

// The population comes in thousand seeds per hectare and is converted to the unit on display: 80
// per hectare becomes about 32.4 per acre. A negative figure shows as a dash. Row numbers count
// from 0 and are shown from 1.
void CKeltoControlPanel::ShowPopulation(int row, int rowNumber, double population, bool withRow)
{
    const double value = kUnitThousandSeedsPerHectare.Convert(m_populationUnit, population);
    // A row the master has not named yet (the average comes first) has no
    // number and no population of its own to show.
    if (value < 0.0 || (withRow && rowNumber < 0)) {
        if (withRow)
            SetRowCell(row, 1, "-");
        SetRowCell(row, 2, "-");
        return;
    }
    if (withRow)
        SetRowCell(row, 1, QString::number(rowNumber + 1));
    SetRowCell(row, 2, CUnitSuffixFormat(&kFormat1Dp4Sig, m_populationUnit).Format(value));
}

void CKeltoControlPanel::UpdateRowOverview(int highRow, int lowRow, double high, double low, double average)
{
    ShowPopulation(0, highRow, high, true);
    // The average has no row of its own: the 0 is not used because withRow is false, and the range
    // in its second cell stays untouched.
    ShowPopulation(1, 0, average, false);
    ShowPopulation(2, lowRow, low, true);
}

void CKeltoControlPanel::SetImplementState(bool down)
{
    m_implementDown = down;
    m_implementLabel->setPixmap(down ? m_implementDownPixmap : m_implementUpPixmap);
}

void CKeltoControlPanel::SetAppliedRate(int channel, double rate)
{
    // The monitor channel's status row shows its material's name, which a rate would overwrite.
    if (channel == m_monitorChannel || !HasPage(channel))
        return;
    CChannelControlPanel* page = m_channelPanels[channel];
    page->SetAppliedRate(rate);
    int materialType = -1;
    if (m_kelto) {
        // The lock is held only while the type is copied, so the widgets are not updated under it.
        CKeltoLocker guard(m_kelto->GetMutex());
        if (const CPDChannel* record = m_kelto->GetChannel(channel))
            materialType = record->GetMaterial().GetType();
    }
    // The row takes the text the page has just formatted, so the two show the same figure and
    // unit. Without a valid material type only the page is updated.
    if (CMaterial::IsValidType(materialType))
        m_statusFrames[channel]->SetValueText(page->GetCellText(0));
}

void CKeltoControlPanel::SetFlow(int channel, double flow)
{
    if (channel != m_monitorChannel && HasPage(channel))
        m_channelPanels[channel]->SetFlow(flow);
}

void CKeltoControlPanel::SetTotal(int channel, double total)
{
    if (HasPage(channel))
        m_channelPanels[channel]->SetTotal(total);
}

// Returns the level as the page has formatted it, so a caller can show the same text elsewhere;
// "n/a" means the channel has no page.
QString CKeltoControlPanel::SetLevel(int channel, double level)
{
    if (!HasPage(channel))
        return tr("n/a");
    m_channelPanels[channel]->SetLevel(level);
    return m_channelPanels[channel]->GetCellText(3);
}

void CKeltoControlPanel::SetChannelStatus(int channel, int status)
{
    if (!HasPage(channel))
        return;
    // When the page returns false, the row keeps its colour and the manager is not asked.
    if (!m_channelPanels[channel]->SetChannelStatus(status))
        return;
    int type = -1;
    if (m_kelto) {
        CKeltoLocker guard(m_kelto->GetMutex());
        if (const CPDChannel* record = m_kelto->GetChannel(channel))
            type = record->GetType();
    }
    if (type == -1)
        return;
    // Bits 24 and 25 of the status decide: 0x01000000 gives 1 and the alarm colour, 0x02000000
    // gives 2 and the normal one. The cast to unsigned keeps a set top bit from being carried down
    // by the shift.
    const bool fullOpen = ((static_cast<unsigned>(status) >> 24) & 3u) == 1u;
    m_statusFrames[channel]->SetBackground(fullOpen ? kAlarmColour : CChannelStatusFrame::kActiveColour);
}

void CKeltoControlPanel::SetChannelProcessState(int channel, int state)
{
    if (HasPage(channel))
        m_channelPanels[channel]->SetChannelStatus2(state);
}

void CKeltoControlPanel::SetManualValue(int channel, double value)
{
    if (HasPage(channel))
        m_channelPanels[channel]->SetManualOutput(value);
}

void CKeltoControlPanel::SetTargetRate(int channel, double rate)
{
    if (HasPage(channel))
        m_channelPanels[channel]->SetTargetRate(rate);
}

void CKeltoControlPanel::ApplyPrescriptionRate(int channel, double rate)
{
    if (CChannelControlPanel* page = GetChannelPanel(channel))
        page->SetTargetRate(rate);
}

void CKeltoControlPanel::ResendTargetRates()
{
    // Each page is given its own target again, so the rates do not change but pass through
    // SetTargetRate once more.
    for (int i = 0; i < m_channelCount; ++i)
        m_channelPanels[i]->SetTargetRate(m_channelPanels[i]->GetTargetRate());
}

void CKeltoControlPanel::RefreshUnits()
{
    for (int i = 0; i < m_channelCount; ++i)
        m_channelPanels[i]->RefreshUnits();
    // This only selects the unit. The populations already in the table keep their old unit until
    // the next population event writes them again.
    m_populationUnit =
        PreferenceAccess::UnitsSystem() != 0 ? kUnitThousandSeedsPerAcre : kUnitThousandSeedsPerHectare;
}

void CKeltoControlPanel::HandleSwitchEvent(QEvent* event)
{
    for (CChannelControlPanel* page : m_channelPanels)
        if (page)
            page->HandleEvent(event);
}

// Returns true when the event is one of the panel's own types, even if the channel it names has no
// page, and false for anything else so that the caller can pass it on.
bool CKeltoControlPanel::HandleEvent(QEvent* event)
{
    if (const auto* status = dynamic_cast<const CChannelStatusEvent*>(event)) {
        // The applied-rate text depends on both status words: they go first.
        SetFlow(status->m_channel, status->m_actualFlow);
        SetTotal(status->m_channel, status->m_applicationTotal);
        SetLevel(status->m_channel, status->m_productContent);
        SetChannelStatus(status->m_channel, status->m_stateWord);
        SetChannelProcessState(status->m_channel, status->m_value0xE21E);
        // Comes last because the status row copies the page's finished text at this point.
        SetAppliedRate(status->m_channel, status->m_actualRate);
        return true;
    }
    if (const auto* details = dynamic_cast<const CChannelDetailsEvent*>(event)) {
        SetManualValue(details->m_channel, details->m_pwm);
        return true;
    }
    if (const auto* population = dynamic_cast<const CPopulationEvent*>(event)) {
        UpdateRowOverview(population->m_rowA, population->m_rowB, population->m_populationA,
                          population->m_populationB, population->m_overall);
        return true;
    }
    if (const auto* work = dynamic_cast<const CWorkStateEvent*>(event)) {
        SetImplementState(work->m_on);
        return true;
    }
    // These two events name no channel here, so they go to every page that exists, and each page
    // decides what to do with them.
    if (dynamic_cast<const CMasterSwitchEvent*>(event) || dynamic_cast<const CFlushStateEvent*>(event)) {
        HandleSwitchEvent(event);
        return true;
    }
    return false;
}

void CKeltoControlPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_kelto)
        return;
    // The channel pages take the run state the settings hold.
    CKeltoConfig config;
    // A channel whose node lacks the "channel_on" entry counts as on; a channel without a node
    // keeps the state its page already has.
    for (int i = 0; i < m_channelCount; ++i)
        if (ConfigItem* node = config.GetChannelNode(i))
            m_channelPanels[i]->SetChannelOn(node->getBool("channel_on", true));
}

void CKeltoControlPanel::onBackClick()
{
    m_stack->setCurrentIndex(0);
}

void CKeltoControlPanel::onChannelClick(int channel)
{
    if (HasPage(channel))
        m_stack->setCurrentIndex(channel + 1);
}

// Calls apply for the other channels that carry the same material as the target, and does nothing
// unless virtual channels are in use. If channels 0 and 2 share a material and 1 has another, a
// change on 0 reaches only 2.
template <typename Apply>
void CKeltoControlPanel::ForEachSibling(int targetChannel, Apply apply)
{
    CKeltoConfig config;
    if (targetChannel < 0 || targetChannel >= kChannels || !config.GetUseVirtualChannels())
        return;
    const int type = config.GetChannelMaterialType(targetChannel);
    const QString name = config.GetChannelMaterialName(targetChannel);
    for (int channel = 0; channel < kChannels; ++channel) {
        // The target has already changed, so it is left out, as are slots without a page.
        if (channel == targetChannel || !m_channelPanels[channel])
            continue;
        // Name and type must both match, since two materials of different type may share a name.
        if (config.GetChannelMaterialType(channel) == type && config.GetChannelMaterialName(channel) == name)
            apply(*m_channelPanels[channel]);
    }
}

void CKeltoControlPanel::onTargetRateChange(int targetChannel, double targetRate)
{
    // Only the siblings' pages are set here; the page that sent the signal already holds the new
    // rate.
    ForEachSibling(targetChannel, [targetRate](CChannelControlPanel& page) { page.SetTargetRate(targetRate); });
}

void CKeltoControlPanel::onChannelEnabled(int targetChannel, bool isEnabled)
{
    ForEachSibling(targetChannel, [isEnabled](CChannelControlPanel& page) { page.SetChannelOn(isEnabled); });
}
