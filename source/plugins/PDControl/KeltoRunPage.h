#ifndef PLUGINS_PDCONTROL_KELTORUNPAGE_H
#define PLUGINS_PDCONTROL_KELTORUNPAGE_H

// The product-control pages of the run screen.
//
// CKeltoRunPage (a side tab): a button per channel with a material, the row
// strip of every row and up to six accessory-sensor tiles; a channel's
// button opens that channel's run panel, whose back button returns.
// CKeltoRowPage (a bottom tab): the row bars, 24 rows a display and up to
// nine displays, one shown at a time; a touch shows the next.
//
// The plugin hands both the manager's events (HandleEvent) on the GUI
// thread; Configure reads the channels, sensors and rows from the manager's
// model (under its mutex) and the settings.

#include <QPointer>
#include <QWidget>

#include <vector>

class CAccessorySensorTile;
class CChannelControlPanel;
class CKelto;
class CRowStatusDisplay;
class QEvent;
class QPushButton;
struct SKeltoRow;

// The row sensor kinds and the channels' population alarms from the
// manager's model and the settings, given to each display for the rows of
// its range (read once). Returns the manager's row count (0 without one).
int ApplyKeltoRowSettings(CKelto* manager, CRowStatusDisplay* const* displays, int count);

class CKeltoRowPage : public QWidget
{
public:
    static constexpr int kRowsPerDisplay = 24;
    static constexpr int kMaxDisplays = 9;

    explicit CKeltoRowPage(QWidget* parent = nullptr);

    void Configure(CKelto* manager);
    // Row data events; other events are left.
    bool HandleEvent(QEvent* event);
    void ShowDisplay(int index);
    int GetShownDisplay() const { return m_shown; }
    int GetDisplayCount() const { return static_cast<int>(m_displays.size()); }
    CRowStatusDisplay* GetDisplay(int index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<CRowStatusDisplay*> m_displays;
    int m_shown = -1;
};

class CKeltoRunPage : public QWidget
{
public:
    static constexpr int kMaxTiles = 6;
    static constexpr int kWidth = 238;
    static constexpr int kHeight = 207;

    explicit CKeltoRunPage(QWidget* parent = nullptr);

    void Configure(CKelto* manager);
    // The manager's events: channel status and details, master switch,
    // flush state, sensor values and row data. True when one was taken.
    bool HandleEvent(QEvent* event);
    // Opens a channel's panel (-1: back to the overview).
    void ShowChannel(int channel);
    int GetShownChannel() const { return m_shownChannel; }

    CChannelControlPanel* GetChannelPanel(int channel) const;
    QPushButton* GetChannelButton(int channel) const;
    CAccessorySensorTile* GetTile(int index) const;
    CRowStatusDisplay* GetRowStrip() const { return m_pRowStrip; }
    QWidget* GetOverview() const { return m_pOverview; }

    // Where a sensor reading of an event kind and index goes: the tile's
    // place, -1 when no tile shows it.
    int TileOf(int eventKind, int index) const;

private:
    struct STileSource
    {
        int eventKind = -1;
        int index = -1;
    };

    CKelto* m_pManager = nullptr;
    QWidget* m_pOverview;
    QPushButton* m_channelButtons[4];
    CChannelControlPanel* m_channelPanels[4];
    CAccessorySensorTile* m_tiles[kMaxTiles];
    STileSource m_tileSources[kMaxTiles];
    CRowStatusDisplay* m_pRowStrip;
    int m_shownChannel = -1;
};

#endif
