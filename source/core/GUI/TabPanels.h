#ifndef CORE_GUI_TABPANELS_H
#define CORE_GUI_TABPANELS_H

// Page containers for the run screen and the plugins' panels.
//   CIconTabPanel: a fixed number of 48 x 48 icon tabs along the top or down
//   the left edge, each raising its page.
//   CToggleTabPanel: pages without tabs and a 40-pixel button on the right
//   that steps to the next page and marks the current one; a range of pages
//   may be cycled every 5 s.

#include <QAbstractButton>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QButtonGroup;
class QFrame;
class QPushButton;
class QStackedWidget;

class CIconTabButton : public QAbstractButton
{
public:
    CIconTabButton(QWidget* parent, bool alongTop);

    // Not owned; null for an empty tab.
    void SetIcon(const QPixmap* icon);
    const QPixmap* Icon() const { return m_pIcon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap* m_pIcon = nullptr;
    bool m_bAlongTop;
};

class CIconTabPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTabSize = 48;

    CIconTabPanel(QWidget* parent, int tabCount, bool alongTop);

    // The icon is not owned: its supplier keeps it while the page is here.
    // Ignored once every tab holds a page, and for a page already held.
    void AddPage(const QPixmap* icon, QWidget* page);
    void ShowPage(const QPixmap* icon, QWidget* page);
    void HidePage(QWidget* page);
    void RemoveAllPages();

    int PageCount() const { return m_nPageCount; }
    int TabCount() const { return m_nTabCount; }
    CIconTabButton* Tab(int id) const;
    QStackedWidget* Stack() const { return m_pStack; }

public slots:
    void tabClicked(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* m_pTabFrame;
    QButtonGroup* m_pGroup;
    QStackedWidget* m_pStack;
    int m_nPageCount = 0;
    int m_nTabCount;
    bool m_bAlongTop;
};

class CToggleTabPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kButtonWidth = 40;
    static constexpr int kAutoToggleMs = 5000;

    CToggleTabPanel(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void AddPage(QWidget* page);
    // The current page number stays; the next page added sets it again.
    void RemoveAllPages();
    void SetCurrentPage(int page);
    // The pages the timer cycles through once a press lands in them.
    void SetAutoToggleRange(int first, int last);

    int PageCount() const { return m_nPageCount; }
    int CurrentPage() const { return m_nCurrentPage; }
    bool IsAutoToggling() const { return m_autoToggleTimer.isActive(); }
    QPushButton* ToggleButton() const { return m_pToggleButton; }
    QStackedWidget* Stack() const { return m_pStack; }
    const QPixmap& Indicator() const { return m_indicator; }

public slots:
    void toggleTabClicked();
    void autoToggleTimeout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RaiseCurrent();
    void DrawIndicator();

    QPushButton* m_pToggleButton;
    QStackedWidget* m_pStack;
    int m_nPageCount = 0;
    int m_nCurrentPage = -1;
    QPixmap m_indicator;
    QPixmap m_inactiveMark;
    QPixmap m_activeMark;
    QPixmap m_arrow;
    QTimer m_autoToggleTimer;
    int m_nFirstAutoPage = -1;
    int m_nLastAutoPage = -1;
};

#endif
