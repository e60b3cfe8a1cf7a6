#ifndef PLUGINS_PDCONTROL_KELTOCONTROLPANEL_H
#define PLUGINS_PDCONTROL_KELTOCONTROLPANEL_H

// The product-control side tab of the run screen.
//
// CChannelStatusFrame: one row of the overview for a channel: its name, its
// applied rate (or the monitored material, or "Disabled") and an arrow that
// opens the channel's page.
// CKeltoControlPanel: a stack whose page 0 is the overview (the highest,
// average and lowest row's population, the implement picture and four
// status rows) and whose page i + 1 is channel i's CChannelControlPanel.
// The plugin binds it to its manager (SetKelto) and hands it the manager's
// channel, population, implement and switch events. GUI thread only.

#include "utilities/Unit.h"

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QWidget>

class CChannelControlPanel;
class CKelto;
class CLabelTable;
class CPDChannel;
class QEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QStackedWidget;

class CChannelStatusFrame : public QFrame
{
    Q_OBJECT

public:
    static constexpr QRgb kEmptyColour = qRgb(102, 102, 102);
    static constexpr QRgb kActiveColour = qRgb(204, 204, 153);
    static constexpr QRgb kNameColour = qRgb(153, 153, 102);

    explicit CChannelStatusFrame(QWidget* parent = nullptr);

    // What a row shows of a channel record (copied under the manager's lock).
    struct SChannelView
    {
        QString name;
        int controlMode = 0;
        int type = -1;
    };

    // index is the channel's place (0..3) in the manager; channel may be
    // null. The row reads the settings, so a record the manager shares is
    // copied under the manager's lock and shown with ShowChannel instead.
    void SetChannel(const CPDChannel* channel, int index);
    void ShowChannel(const SChannelView* channel, int index);
    void SetValueText(const QString& text);
    void SetBackground(QRgb rgb);

    int GetChannel() const { return m_channel; }
    QRgb GetBackground() const { return m_background; }
    QLabel* GetNameLabel() const { return m_nameLabel; }
    QLabel* GetValueLabel() const { return m_valueLabel; }
    QPushButton* GetMoreButton() const { return m_moreButton; }

signals:
    void channelClicked(int channel);

public slots:
    void onMoreClick();

private:
    QPushButton* m_moreButton;
    QLabel* m_valueLabel;
    QFont m_valueFont;
    QString m_valueText = QStringLiteral("0.0");
    QLabel* m_nameLabel;
    int m_channel = -1;
    QRgb m_background = kEmptyColour;
};

class CKeltoControlPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kChannels = 4;
    // The run screen's side tab page (as the run page).
    static constexpr int kWidth = 238;
    static constexpr int kHeight = 207;
    static constexpr QRgb kAlarmColour = qRgb(204, 102, 102);

    explicit CKeltoControlPanel(QWidget* parent = nullptr);
    ~CKeltoControlPanel() override;

    void SetKelto(CKelto* kelto);
    // Rows are 0-based; populations in thousand seeds per hectare.
    void UpdateRowOverview(int highRow, int lowRow, double high, double low, double average);
    void SetImplementState(bool down);
    void SetAppliedRate(int channel, double rate);
    void SetFlow(int channel, double flow);
    void SetTotal(int channel, double total);
    QString SetLevel(int channel, double level);
    void SetChannelStatus(int channel, int status);
    void SetChannelProcessState(int channel, int state);
    void SetManualValue(int channel, double value);
    void SetTargetRate(int channel, double rate);
    void ApplyPrescriptionRate(int channel, double rate);
    void ResendTargetRates();
    void RefreshUnits();
    // The master-switch and flush-state events, to every channel page.
    void HandleSwitchEvent(QEvent* event);
    // The manager's events this panel shows (channel status and details,
    // population, implement, switches); true when one was taken.
    bool HandleEvent(QEvent* event);

    // For the plugin and the tests.
    CKelto* GetKelto() const { return m_kelto; }
    int GetChannelCount() const { return m_channelCount; }
    int GetMonitorChannel() const { return m_monitorChannel; }
    CChannelStatusFrame* GetStatusFrame(int channel) const;
    CChannelControlPanel* GetChannelPanel(int channel) const;
    CLabelTable* GetRowTable() const { return m_rowTable; }
    QLabel* GetImplementLabel() const { return m_implementLabel; }
    QStackedWidget* GetStack() const { return m_stack; }
    QWidget* GetOverviewPage() const { return m_overviewPage; }
    QString GetRowCellText(int row, int column) const;
    bool IsImplementShownDown() const { return m_implementDown; }
    const CUnit& GetPopulationUnit() const { return m_populationUnit; }

public slots:
    void showEvent(QShowEvent* event) override;

private slots:
    void onBackClick();
    void onChannelClick(int channel);
    void onTargetRateChange(int targetChannel, double targetRate);
    void onChannelEnabled(int targetChannel, bool isEnabled);

private:
    void SetRowCell(int row, int column, const QString& text);
    void ShowPopulation(int row, int rowNumber, double population, bool withRow);
    // Channels sharing the target's material while virtual channels are on.
    template <typename Apply>
    void ForEachSibling(int targetChannel, Apply apply);
    bool HasPage(int channel) const { return channel >= 0 && channel < m_channelCount; }

    QStackedWidget* m_stack;
    QWidget* m_overviewPage;
    CChannelStatusFrame* m_statusFrames[kChannels];
    CChannelControlPanel* m_channelPanels[kChannels] = {};
    int m_channelCount = 0;
    CKelto* m_kelto = nullptr;
    CLabelTable* m_rowTable;
    QLabel* m_implementLabel;
    CUnit m_populationUnit;
    QPixmap m_implementUpPixmap;
    QPixmap m_implementDownPixmap;
    int m_monitorChannel = -1;
    bool m_implementDown = false;
};

#endif
