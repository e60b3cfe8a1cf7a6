/*
 * Switches between stacked pages in two ways. CIconTabPanel builds a fixed row or column of tabs,
 * disabled until AddPage fills them, and relies on one number being both the tab's id in the
 * button group and the page's index in the stack. CToggleTabPanel has a single button that steps
 * through the pages and, inside a set range, starts a timer that keeps stepping; RaiseCurrent and
 * DrawIndicator turn its current page and page count into what is seen. RemoveAllPages gives the
 * pages up without deleting them.
 */
#include "core/GUI/TabPanels.h"

#include "core/GUI/Pictures.h"

#include <QButtonGroup>
#include <QFrame>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>

#include <cstdio>

namespace {
const QColor kPageColour(102, 153, 153);
const QColor kUsedTabColour(51, 102, 102);
const QColor kEmptyTabColour(102, 102, 102);
const int kIndicatorWidth = 32;
const int kIndicatorHeight = 64;

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A page's texts in black: the display's yellow stands out under 3:1 from
// the page's colour, black over 6:1.
void SetPageColours(QWidget* page)
{
    SetBackground(page, kPageColour);
    // Read back after SetBackground, since a copy taken earlier would undo the page colour when it
    // is set below.
    QPalette palette = page->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, Qt::black);
    page->setPalette(palette);
}
} // namespace

CIconTabButton::CIconTabButton(QWidget* parent, bool alongTop) : QAbstractButton(parent), m_bAlongTop(alongTop)
{
    setCheckable(true);
}

void CIconTabButton::SetIcon(const QPixmap* icon)
{
    // Only the pointer is kept, so the pixmap must live as long as the tab shows it. Null marks
    // the tab as empty.
    m_pIcon = icon;
    update();
}

void CIconTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (isChecked()) {
        painter.fillRect(0, 0, w, h, kPageColour);
        painter.setPen(Qt::black);
        painter.drawLine(0, 0, w - 1, 0);
        painter.drawLine(0, 0, 0, h - 1);
        // The side facing the page stays open.
        if (m_bAlongTop)
            painter.drawLine(w - 1, 0, w - 1, h - 1);
        else
            painter.drawLine(0, h - 1, w - 1, h - 1);
    } else {
        painter.setPen(Qt::black);
        painter.setBrush(m_pIcon ? kUsedTabColour : kEmptyTabColour);
        // The one-pixel outline reaches one pixel past the given size, so w - 1 and h - 1 keep it
        // inside the widget.
        painter.drawRect(0, 0, w - 1, h - 1);
    }
    if (m_pIcon && !m_pIcon->isNull())
        painter.drawPixmap(0, 0, *m_pIcon);
}

CIconTabPanel::CIconTabPanel(QWidget* parent, int tabCount, bool alongTop)
    : QWidget(parent), m_nTabCount(tabCount > 0 ? tabCount : 1), m_bAlongTop(alongTop)
{
    SetBackground(this, Qt::black);
    m_pTabFrame = new QFrame(this);
    m_pTabFrame->setFrameStyle(QFrame::NoFrame);
    if (alongTop)
        m_pTabFrame->setGeometry(0, 0, m_nTabCount * kTabSize, kTabSize);
    else
        m_pTabFrame->setGeometry(0, 0, kTabSize, m_nTabCount * kTabSize);
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    for (int i = 0; i < m_nTabCount; ++i) {
        CIconTabButton* tab = new CIconTabButton(m_pTabFrame, alongTop);
        tab->setObjectName(QStringLiteral("tab%1").arg(i));
        if (alongTop)
            tab->setGeometry(i * kTabSize, 0, kTabSize, kTabSize);
        else
            tab->setGeometry(0, i * kTabSize, kTabSize, kTabSize);
        // The tabs all exist from the start, and a disabled one cannot be clicked before it has a
        // page.
        tab->setEnabled(false);
        m_pGroup->addButton(tab, i);
    }
    m_pStack = new QStackedWidget(this);
    connect(m_pGroup, &QButtonGroup::idClicked, this, &CIconTabPanel::tabClicked);
}

CIconTabButton* CIconTabPanel::Tab(int id) const
{
    return static_cast<CIconTabButton*>(m_pGroup->button(id));
}

void CIconTabPanel::AddPage(const QPixmap* icon, QWidget* page)
{
    // A page already here keeps its one tab.
    if (!page || m_nPageCount >= m_nTabCount || m_pStack->indexOf(page) >= 0)
        return;
    // The next free number serves as stack index and tab id alike. The two stay in step because
    // pages are only appended here and only taken out all together.
    const int id = m_nPageCount;
    m_pStack->insertWidget(id, page);
    SetPageColours(page);
    CIconTabButton* tab = Tab(id);
    tab->setEnabled(true);
    tab->setChecked(true);
    tab->SetIcon(icon);
    // setChecked() does not emit the group's idClicked, so the stack has to be switched here as
    // well.
    m_pStack->setCurrentWidget(page);
    ++m_nPageCount;
}

void CIconTabPanel::ShowPage(const QPixmap* icon, QWidget* page)
{
    // A page that was never added gives -1 and is left alone. Otherwise the index is also the id
    // of its tab.
    const int id = m_pStack->indexOf(page);
    if (id < 0)
        return;
    CIconTabButton* tab = Tab(id);
    tab->SetIcon(icon);
    tab->setChecked(false);
    tab->setEnabled(true);
    page->show();
}

void CIconTabPanel::HidePage(QWidget* page)
{
    const int id = m_pStack->indexOf(page);
    if (id < 0)
        return;
    // The page keeps its place in the stack and m_nPageCount stays as it is, so the ids of the
    // later pages do not shift and ShowPage can find this one again.
    page->hide();
    CIconTabButton* tab = Tab(id);
    tab->SetIcon(nullptr);
    // An exclusive group keeps its checked button: lift it out to clear it.
    m_pGroup->setExclusive(false);
    tab->setChecked(false);
    m_pGroup->setExclusive(true);
    tab->setEnabled(false);
}

void CIconTabPanel::RemoveAllPages()
{
    while (m_pStack->count() > 0) {
        // Removal moves the rest down, so index 0 is the next page each time.
        QWidget* page = m_pStack->widget(0);
        m_pStack->removeWidget(page);
        page->hide();
        // removeWidget() leaves the page a child of the stack. Without a parent it outlives the
        // panel, and deleting it is up to its owner.
        page->setParent(nullptr);
    }
    m_pGroup->setExclusive(false);
    for (int i = 0; i < m_nPageCount; ++i) {
        CIconTabButton* tab = Tab(i);
        tab->SetIcon(nullptr);
        tab->setChecked(false);
        tab->setEnabled(false);
    }
    m_pGroup->setExclusive(true);
    m_nPageCount = 0;
}

void CIconTabPanel::tabClicked(int id)
{
    if (QWidget* page = m_pStack->widget(id))
        m_pStack->setCurrentWidget(page);
}

void CIconTabPanel::resizeEvent(QResizeEvent*)
{
    // The stack gets its geometry only here. Its size along the tabs follows the tab count, the
    // other one the panel, and the free pixel at the edges lets the black background show as a
    // border.
    if (m_bAlongTop)
        m_pStack->setGeometry(1, kTabSize, m_nTabCount * kTabSize - 2, height() - (kTabSize + 1));
    else
        m_pStack->setGeometry(kTabSize, 1, width() - (kTabSize + 1), m_nTabCount * kTabSize - 2);
}

CToggleTabPanel::CToggleTabPanel(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    m_pStack = new QStackedWidget(this);
    m_pToggleButton = new QPushButton(this);
    m_pToggleButton->setObjectName("toggleButton");
    m_indicator = QPixmap(kIndicatorWidth, kIndicatorHeight);
    // A new QPixmap has undefined contents until it is filled.
    m_indicator.fill(palette().color(QPalette::Button));
    m_pToggleButton->setIcon(QIcon(m_indicator));
    m_pToggleButton->setIconSize(m_indicator.size());
    m_pToggleButton->hide();
    m_inactiveMark = Pictures::Load("toggle_tab_inactive.png");
    m_activeMark = Pictures::Load("toggle_tab_active.png");
    m_arrow = Pictures::Load("right_arrow.png");
    connect(m_pToggleButton, &QPushButton::clicked, this, &CToggleTabPanel::toggleTabClicked);
    connect(&m_autoToggleTimer, &QTimer::timeout, this, &CToggleTabPanel::autoToggleTimeout);
}

void CToggleTabPanel::AddPage(QWidget* page)
{
    if (!page)
        return;
    m_pStack->insertWidget(m_nPageCount, page);
    // The newest page becomes the current one; the toggle button appears only once there is a
    // second page to go to.
    m_nCurrentPage = m_nPageCount;
    ++m_nPageCount;
    RaiseCurrent();
    if (m_nPageCount >= 2) {
        m_pToggleButton->show();
        DrawIndicator();
    }
}

void CToggleTabPanel::RemoveAllPages()
{
    while (m_pStack->count() > 0) {
        QWidget* page = m_pStack->widget(0);
        m_pStack->removeWidget(page);
        page->hide();
        page->setParent(nullptr);
    }
    // m_nCurrentPage keeps its old value. The count of 0 makes clicks, timeouts and SetCurrentPage
    // return early until AddPage sets both again.
    m_nPageCount = 0;
    m_autoToggleTimer.stop();
    m_pToggleButton->hide();
}

void CToggleTabPanel::SetCurrentPage(int page)
{
    if (page < 0 || page >= m_nPageCount)
        return;
    m_nCurrentPage = page;
    RaiseCurrent();
    DrawIndicator();
}

void CToggleTabPanel::SetAutoToggleRange(int first, int last)
{
    // Stored unchecked and first used at the next click or timeout. A negative first page turns
    // automatic stepping off, and a last page beyond the page count is caught in
    // autoToggleTimeout.
    m_nFirstAutoPage = first;
    m_nLastAutoPage = last;
}

void CToggleTabPanel::toggleTabClicked()
{
    if (m_nCurrentPage < 0 || m_nPageCount <= 0)
        return;
    // With 3 pages and the range 1 to 2, a click on page 0 leads to page 1 and starts the timer,
    // which then shows 2, 1, 2 and so on. A click on page 2 wraps to page 0, outside the range,
    // and stops it. Each click inside the range restarts the interval, so the chosen page gets its
    // full time.
    m_nCurrentPage = (m_nCurrentPage + 1) % m_nPageCount;
    if (m_nFirstAutoPage >= 0 && m_nFirstAutoPage <= m_nCurrentPage && m_nCurrentPage <= m_nLastAutoPage)
        m_autoToggleTimer.start(kAutoToggleMs);
    else
        m_autoToggleTimer.stop();
    RaiseCurrent();
    DrawIndicator();
}

void CToggleTabPanel::autoToggleTimeout()
{
    // While the panel is hidden the timer may run on, but the page stays where it was.
    if (!isVisible() || m_nPageCount <= 0 || m_nFirstAutoPage < 0)
        return;
    ++m_nCurrentPage;
    if (m_nCurrentPage > m_nLastAutoPage || m_nCurrentPage >= m_nPageCount)
        m_nCurrentPage = m_nFirstAutoPage;
    RaiseCurrent();
    DrawIndicator();
}

void CToggleTabPanel::RaiseCurrent()
{
    if (QWidget* page = m_pStack->widget(m_nCurrentPage))
        m_pStack->setCurrentWidget(page);
}

void CToggleTabPanel::DrawIndicator()
{
    m_indicator.fill(palette().color(QPalette::Button));
    if (m_nPageCount > 0) {
        // The painter lives only in this block, so it has let go of the pixmap before the icon is
        // made from it.
        QPainter painter(&m_indicator);
        painter.drawPixmap(4, 16, m_arrow);
        // One mark per page along the bottom: 3 pages give a step of 32 / 3 = 10 and marks at x =
        // 0, 10 and 20. The count check above also guards this division.
        const int step = kIndicatorWidth / m_nPageCount;
        for (int i = 0; i < m_nPageCount; ++i)
            painter.drawPixmap(i * step, kIndicatorHeight - 8, i == m_nCurrentPage ? m_activeMark : m_inactiveMark);
    }
    // The icon holds the pixmap as it was when the icon was made, so each redraw needs a new one.
    m_pToggleButton->setIcon(QIcon(m_indicator));
    m_pToggleButton->update();
}

void CToggleTabPanel::resizeEvent(QResizeEvent*)
{
    std::fprintf(stderr, "Panel sized to: %d,%d\n\n", width(), height());
    m_pToggleButton->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
    // The button's strip stays free even while the button is hidden, so a page keeps its width
    // when a second one is added.
    m_pStack->setGeometry(0, 0, width() - kButtonWidth, height());
}
