/*
 * Turns presses on the page's buttons into recording commands and keeps the buttons in step with
 * what is being recorded. Configure() takes captions, kinds and toggling from the preferences and
 * notes the kinds in the plugin. onFeatureClick() then updates the plugin's recording flag for the
 * kind, greys or releases the buttons and publishes the command on the bus. The flags live in the
 * plugin, so Reset() changes the buttons alone. An averaged point can also end by itself, which
 * arrives through OperationEvent().
 */
#include "plugins/Mapping/FeatureButtons.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Field/FeatureDictionary.h"
#include "core/Operations/Coverage/TrackLoggingThread.h"
#include "core/Preferences/PreferencesEntry.h"
#include "plugins/Mapping/GuidanceToolbar.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>

#include <mutex>

namespace {

// The averaged point feature is finished (operation event).
const int kPointFeatureFinished = 32;
const int kPatternLineFeature = 5;

struct SPlace
{
    int x;
    int y;
    const char* caption;
};
// The keys are 112 by 62 pixels, so the second column starts at 5 + 112 + 5 = 122 and the second
// row at 6 + 62 + 8 = 76. The captions stand until Configure() replaces them.
const SPlace kPlaces[CMappingPlugin::kFeatureButtons] = {
    {5, 6, "Feat 1"}, {122, 6, "Feat 2"}, {5, 76, "Feat 3"}, {122, 76, "Feat 4"}};

std::mutex& ClockLock()
{
    static std::mutex lock;
    return lock;
}

std::function<qint64()>& Clock()
{
    static std::function<qint64()> clock;
    return clock;
}

// Copies the installed clock under the lock and calls the copy after releasing it, so a clock that
// itself calls SetClock() cannot deadlock. call_once starts the real timer a single time, even if
// two threads get here together.
qint64 NowMs()
{
    std::function<qint64()> clock;
    {
        std::lock_guard<std::mutex> guard(ClockLock());
        clock = Clock();
    }
    if (clock)
        return clock();
    static QElapsedTimer steady;
    static std::once_flag started;
    std::call_once(started, [] { steady.start(); });
    return steady.elapsed();
}

} // namespace

void CFeatureButtons::SetClock(std::function<qint64()> clock)
{
    std::lock_guard<std::mutex> guard(ClockLock());
    Clock() = std::move(clock);
}

// Without preferences a valid index gives 0, not -1. FeatureName() is then empty and FeatureType()
// a point, so the button reads "Point" and can still be pressed.
int CFeatureButtons::FeatureId(int index)
{
    if (!g_pPreferences)
        return index >= 0 && index < CMappingPlugin::kFeatureButtons ? 0 : -1;
    switch (index) {
    case 0: return g_pPreferences->m_activeFeatureId1.Get();
    case 1: return g_pPreferences->m_activeFeatureId2.Get();
    case 2: return g_pPreferences->m_activeFeatureId3.Get();
    case 3: return g_pPreferences->m_activeFeatureId4.Get();
    default: return -1;
    }
}

QString CFeatureButtons::FeatureName(int index)
{
    if (index < 0 || index >= CMappingPlugin::kFeatureButtons)
        return QStringLiteral("none");
    if (!g_pPreferences)
        return QString();
    switch (index) {
    case 0: return QString::fromStdString(g_pPreferences->m_activeFeatureName1.Get());
    case 1: return QString::fromStdString(g_pPreferences->m_activeFeatureName2.Get());
    case 2: return QString::fromStdString(g_pPreferences->m_activeFeatureName3.Get());
    default: return QString::fromStdString(g_pPreferences->m_activeFeatureName4.Get());
    }
}

int CFeatureButtons::FeatureType(int index)
{
    if (index < 0 || index >= CMappingPlugin::kFeatureButtons)
        return eNone;
    if (!g_pPreferences)
        return ePoint;
    switch (index) {
    case 0: return g_pPreferences->m_activeFeatureIType1.Get();
    case 1: return g_pPreferences->m_activeFeatureIType2.Get();
    case 2: return g_pPreferences->m_activeFeatureIType3.Get();
    default: return g_pPreferences->m_activeFeatureIType4.Get();
    }
}

QString CFeatureButtons::Caption(int index)
{
    const QString name = FeatureName(index);
    if (!name.isEmpty())
        return name;
    // No feature chosen for the button (a card without feature
    // dictionaries, or fewer entries than buttons): it says what a press
    // records.
    switch (FeatureType(index)) {
    case ePoint: return tr("Point");
    case eLine: return tr("Line");
    case eArea: return tr("Area");
    default: return QString();
    }
}

bool CFeatureButtons::Averages(int featureId)
{
    return g_pPointDictionary && g_pPointDictionary->GetAveragePosition(featureId);
}

CFeatureButtons::CFeatureButtons(CMappingPlugin* plugin, CGuidanceToolbar* toolbar)
    : m_pPlugin(plugin), m_pToolbar(toolbar)
{
    QWidget* page = m_pPlugin->Page();
    QButtonGroup* group = m_pPlugin->FeatureGroup();
    for (int i = 0; i < CMappingPlugin::kFeatureButtons; ++i) {
        auto* button = new QPushButton(tr(kPlaces[i].caption), page);
        button->setObjectName(QStringLiteral("FeatureButton%1").arg(i + 1));
        button->setGeometry(kPlaces[i].x, kPlaces[i].y, 112, 62);
        button->setFont(kFontHelvetica16);
        button->setFocusPolicy(Qt::NoFocus);
        m_pButtons[i] = button;
        if (group)
            group->addButton(button, i);
        else
            connect(button, &QPushButton::clicked, this, [this, i] { onFeatureClick(i); });
    }
    if (group) {
        // Line and area buttons toggle each on its own.
        group->setExclusive(false);
        connect(group, &QButtonGroup::idClicked, this, &CFeatureButtons::onFeatureClick);
    }
}

QPushButton* CFeatureButtons::Button(int index) const
{
    return index >= 0 && index < CMappingPlugin::kFeatureButtons ? m_pButtons[index] : nullptr;
}

void CFeatureButtons::Configure()
{
    for (int i = 0; i < CMappingPlugin::kFeatureButtons; ++i) {
        QPushButton* button = m_pButtons[i];
        const int kind = FeatureType(i);
        button->setText(Caption(i));
        button->setCheckable(kind != ePoint || Averages(FeatureId(i)));
        m_pPlugin->SetFeatureKind(i, kind);
        button->setEnabled(kind != eNone);
    }
}

// Leaves the plugin's recording flags untouched; a caller that ends a recording clears its own.
// Line buttons stay grey while the pattern is kPatternLineFeature.
void CFeatureButtons::Reset()
{
    const int pattern = m_pPlugin->m_Pattern.load();
    for (int i = 0; i < CMappingPlugin::kFeatureButtons; ++i) {
        QPushButton* button = m_pButtons[i];
        const int kind = FeatureType(i);
        button->setEnabled(kind != eNone && !(kind == eLine && pattern == kPatternLineFeature));
        button->setDown(false);
        if (button->isChecked()) {
            const QSignalBlocker blocker(button);
            button->setChecked(false);
        }
    }
}

void CFeatureButtons::OperationEvent(int id)
{
    if (id == kPointFeatureFinished) {
        Reset();
        // Without this the next averaging press would be taken as the end of a recording instead
        // of a start.
        m_pPlugin->m_bPointRecording = false;
    }
}

void CFeatureButtons::onFeatureClick(int id)
{
    CMappingPlugin& p = *m_pPlugin;
    const int kind = FeatureType(id);
    const int featureId = FeatureId(id);
    bool averaging = false;
    int command;
    bool started;
    switch (kind) {
    case ePoint: {
        const qint64 now = NowMs();
        // Presses on all point buttons share this time. After one accepted at 5000 ms, a press at
        // 6000 is dropped and one at 6001 passes; a dropped press does not move the time. The
        // m_bPointClicked test is needed because the stored time starts at 0 and the real clock
        // starts near it, so a first press at 300 ms would otherwise be dropped.
        if (m_bPointClicked && now - m_PointClickTime <= kPointRepeatMs)
            return;
        m_bPointClicked = true;
        m_PointClickTime = now;
        averaging = Averages(featureId);
        command = SCreateFeatureMessage::ePoint;
        // For a plain point the flag ends up false, so started is false and no button is greyed.
        // An averaging point alternates: the first press sets the flag, the next clears it.
        const bool recording = !p.m_bPointRecording.load();
        p.m_bPointRecording = recording && averaging;
        started = p.m_bPointRecording.load();
        break;
    }
    case eLine:
        command = SCreateFeatureMessage::eLine;
        p.m_bLineRecording = !p.m_bLineRecording.load();
        started = p.m_bLineRecording.load();
        break;
    case eArea:
        command = SCreateFeatureMessage::eArea;
        p.m_bAreaRecording = !p.m_bAreaRecording.load();
        started = p.m_bAreaRecording.load();
        break;
    default:
        CProgramLog(__LINE__, "source/plugins/Mapping/MappingPlugin.cpp").LogAndAssert("%s", "0");
        return;
    }
    if (started) {
        for (int j = 0; j < CMappingPlugin::kFeatureButtons; ++j) {
            if (j == id)
                continue;
            // Plain points stay usable during a line or area recording, but an averaging press
            // greys them too.
            const int other = p.FeatureKind(j);
            if (other == eLine || other == eArea ||
                (other == ePoint && (averaging || Averages(FeatureId(j)))))
                m_pButtons[j]->setEnabled(false);
        }
    } else if (kind == eLine || kind == eArea || averaging) {
        // A plain point press takes neither branch, so a point recorded in the middle of a line
        // does not release the line's button.
        Reset();
    }
    // The start and the end of a recording send the same message, with nothing passed in to tell
    // them apart.
    g_Dispatcher.Publish(MakeThreadedMessage<SCreateFeatureMessage>(command, p.FeatureKind(id), featureId));
    if (m_pToolbar)
        m_pToolbar->RefreshSwathsCaption();
}
