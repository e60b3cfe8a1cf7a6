#ifndef PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H
#define PLUGINS_GDDESIGN_GRADEONDESIGNERPLUGIN_H

// Gradeon (GD) design: surveys and the design surfaces land levelling follows.
//
// The survey and design plugin (type 14). While a field is open it makes
// and re-benches benchmarks by averaging RTK fixes, records boundary,
// interior and section points while the vehicle drives (only on RTK fixed
// fixes), runs the AutoFit design and shows the survey's readouts on the run
// screen. It works on the open field's levelling site, which it shares with
// the levelling plugin.

#include "core/GUI/GUIListeners.h"
#include "libs/fpl/base/Position.h"
#include "plugins/GDControl/GradeonPlugin.h"
#include "plugins/PluginManager/Plugin.h"
#include "utilities/Geometry.h"

#include <QPointer>

#include <functional>
#include <memory>

class CGradeonSystem;
class CPluginManager;
class CSurveyPoint;
class ISurveyProgress;
class QComboBox;
class QPushButton;
class QWidget;

class CGradeonDesignerPlugin : public CPlugin, public IGuidanceListener
{
public:
    // The run-screen items, in order.
    enum EInfoItem {
        eSurveyPoints = 0, eBladeHeight, eCutFill, eDesignHeight, eOffsetX, eOffsetY, eVDOP,
        eVerticalErrorEstimate, eInfoItemCount
    };
    static constexpr int kPluginType = 14;
    // Fixed notification ids: averaging progress, its result, and lost RTK
    // while recording.
    static constexpr int kBoxAveraging = 57418;
    static constexpr int kBoxBenchResult = 57419;
    static constexpr int kBoxRecordingSuspended = 58442;
    static constexpr int kHistory = 5;
    static constexpr int kBenchSeconds = 30;
    static constexpr qint64 kLeastBenchMs = 1000;
    static constexpr double kDriftLimit = 0.5;
    static constexpr int kProgressEvery = 5;
    static constexpr int kAutoFitLeastPoints = 10;

    CGradeonDesignerPlugin();
    ~CGradeonDesignerPlugin() override;

    bool isReady() override { return true; }
    void start() override;
    void stop() override;
    void fieldOpened() override;
    void fieldClosing() override;
    // One setup page: the survey setup form.
    int setupPageCount() override { return 1; }
    bool hasSetup(int page) override { return page == 0; }
    void runSetup(bool noFieldOpen, int page) override;

    void OnGuidanceData(const SNavDataMessage* navData) override;

    QWidget* GetPanel() const { return m_pPanel.data(); }
    CSurveyPoint* GetCurrentBenchmark() const { return m_pCurrentBenchmark; }
    CGradeonSystem* GetSite() const { return m_pSite; }
    bool IsRecordingSuspended() const { return m_recordingSuspended; }
    bool IsDesignRunning() const { return m_designRunning; }

    // The millisecond clock of the averaging (null: the system's).
    using Clock = std::function<qint64()>;
    static void SetClockForTest(Clock clock);

    // The AutoFit design form over the site (triangulated first when it is
    // not); false without a site.
    // plugins: where its OK finds the levelling plugin.
    static bool RunAutoFit(CGradeonSystem* site, CPluginManager* plugins = nullptr);
    // The survey setup form.
    static void RunSurveySetup();

    // Triangulates the site's survey unless it is triangulated already,
    // reporting to the progress box given, or to one of its own when null.
    // False without a site or when the survey gives no triangles.
    static bool TriangulateSurvey(CGradeonSystem* site, ISurveyProgress* progress = nullptr);

public:
    // The panel's buttons.
    void onDesignClick();
    void onBenchClick();
    void onRecordClick();
    void onDeleteBenchClick();

private:
    void BuildPanel();
    void Averaging(const CPosition& newest);
    bool Recording();
    void WatchBenchmarks(const CPosition& newest);
    void FinishAveraging();
    void AbortAveraging(const QString& text);
    void ShowAveragingProgress();
    void SetCurrentBenchmark(CSurveyPoint* point);
    void UpdateHeightItems();
    void UpdateOffsetItems();
    void UpdateGpsItems(const SGPSData* first, const SGPSData* fix);
    void ShowSurveyCount();
    void EnableAutoFit();
    qint64 ElapsedMs() const;
    // An item's text is made again only when what it shows (the key)
    // changed, so a standing vehicle's fixes make no new strings.
    // write(CTextBuilder&) makes the text when the key changed.
    template <class Write> void ShowItem(int item, double key, Write&& write);
    // The same for an item that shows a quantity: its text is made by the
    // writer (this plugin the owner), again when the display units change.
    void ShowQuantity(int item, double key, double value, CInfoItem::QuantityWriter write);
    // Whether the item's text is to be made for the key (and the key kept).
    bool NewKey(int item, double key);
    // The writer of the cut or fill item: the blade's distance from the
    // design in the heights' precision and its side's word.
    static void WriteCutFill(CTextBuilder& out, double difference, int detail, const void* owner);
    void ForgetShownItems();
    void Publish(int id, int icon, const QString& text);
    void CloseBox(int id);

    QPointer<QWidget> m_pPanel;
    QPointer<QPushButton> m_pBenchButton;
    QPointer<QPushButton> m_pDeleteButton;
    QPointer<QPushButton> m_pAutoFitButton;
    QPointer<QComboBox> m_pModeBox;
    QPointer<QPushButton> m_pRecordButton;
    CSurveyPoint* m_pCurrentBenchmark = nullptr;
    CGradeonSystem* m_pSite = nullptr;
    int m_quality[kHistory] = {0, 0, 0, 0, 0};
    CPosition m_position[kHistory];
    bool m_windowGood = false;
    bool m_olderGood = false;
    bool m_recordingSuspended = false;
    bool m_newSection = true;
    bool m_designRunning = false;
    bool m_listening = false;
    CBenchAverage m_average;
    qint64 m_averageStartMs = 0;
    qint64 m_firstFixMs = -1;
    qint64 m_lastFixMs = -1;
    CPoint3D m_sitePoint;
    struct SShown {
        double key = 0.0;
        bool valid = false;
    };
    SShown m_shown[eInfoItemCount];
    int m_shownUnits = -1;
    QString m_notAvailable;
    // The cut/fill item's words, translated once.
    QString m_cutText;
    QString m_fillText;
    QString m_gradeText;
    QString m_rebench;
};

#endif
