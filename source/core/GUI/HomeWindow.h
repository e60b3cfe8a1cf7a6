#ifndef CORE_GUI_HOMEWINDOW_H
#define CORE_GUI_HOMEWINDOW_H

// The home screen: over the splash picture it shows the program's version,
// the board's serial number, the data card's free space and the open field
// (left), one status row per active plugin (right), and the Shutdown,
// Upgrade and Lock Configuration buttons. It is the first screen shown and
// comes back with the side bar's Home.

#include "core/GUI/MainWindow.h"
#include "core/GUI/MessageMap.h"

class ConfigItem;
class QLabel;
class QPushButton;

class CHomeWindow : public CMainWindow
{
    Q_OBJECT

public:
    explicit CHomeWindow(QWidget* parent);

    // Fills both labels afresh.
    void Refresh();
    // The left label's rich text.
    QString InformationText() const;

    QLabel* GetInformationLabel() const { return m_pInformationLabel; }
    QLabel* GetStatusLabel() const { return m_pStatusLabel; }
    QLabel* GetSplashLabel() const { return m_pSplashLabel; }
    QPushButton* GetShutdownButton() const { return m_pShutdownButton; }
    QPushButton* GetUpgradeButton() const { return m_pUpgradeButton; }
    QPushButton* GetLockButton() const { return m_pLockButton; }

    // Shown the first time with an OmniSTAR autoseed pending: the warning box
    // first (once per run); every show refreshes the labels and shows the
    // Lock Configuration button only in administration mode.
    void setVisible(bool visible) override;

public slots:
    void onShutdownButton();
    void onLogoutButton();
    void onUpgradeButton();

protected:
    void customEvent(QEvent* event) override;

private:
    void OnNoticeMessage(SThreadedMessagePtr message);
    void OnButtonStateMessage(SThreadedMessagePtr message);

    static const TMessageMapEntry<CHomeWindow> kMessageMap[];

    QLabel* m_pSplashLabel;
    QPushButton* m_pShutdownButton;
    QPushButton* m_pUpgradeButton;
    QPushButton* m_pLockButton;
    QLabel* m_pInformationLabel;
    QLabel* m_pStatusLabel;
    bool m_bAutoseedPending;
};

// True when a plugin marked active has an OmniSTAR autoseed under way in its
// receiver settings ("gps": autoseed enabled, correction type 7 or 9, last
// receiver model 5, 7 or 10). Reads without adding anything to the tree.
bool IsAutoseedPending(ConfigItem* pluginsNode);

#endif
