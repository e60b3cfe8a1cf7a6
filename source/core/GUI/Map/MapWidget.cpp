#include "core/GUI/Map/MapWidget.h"

#include "core/GUI/Map/AbstractMap.h"
#include "core/GUI/Map/DrawThread.h"
#include "core/GUI/Map/MapItem.h"
#include "core/GUI/Map/RasterCanvas.h"
#include "utilities/CrossThreadEvent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// Map widgets putting a picture on the screen just now (GUI thread only).
// Their repaint also repaints the map widgets they overlap (the small map
// over the main one); those paints show the pictures they have and ask for
// no new one, or the two widgets would ask each other for pictures for ever.
int g_presenting = 0;
} // namespace

const QRgb CMapWidget::kMapPalette[CMapWidget::kMapPaletteEntries + 1] = {
    0,
    qRgb(0, 0, 102),   qRgb(0, 0, 153),   qRgb(0, 0, 204),   qRgb(0, 0, 255),   qRgb(0, 57, 255),
    qRgb(0, 85, 255),  qRgb(0, 170, 255), qRgb(0, 255, 255), qRgb(0, 255, 170), qRgb(0, 255, 85),
    qRgb(0, 255, 0),   qRgb(85, 255, 0),  qRgb(170, 255, 0), qRgb(255, 255, 0), qRgb(255, 227, 0),
    qRgb(255, 170, 0), qRgb(255, 142, 0), qRgb(255, 113, 0), qRgb(255, 85, 0),  qRgb(255, 57, 0),
    qRgb(255, 0, 0),
};

CMapWidget::CMapWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QAbstractButton(parent), m_canvas(std::make_unique<CRasterCanvas>())
{
    if (flags)
        setWindowFlags(flags);
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_width.store(width());
    m_height.store(height());
}

CMapWidget::~CMapWidget()
{
    // A request still waiting is dropped, and a picture being drawn is
    // finished before the widget goes.
    CDrawThread::Instance()->Forget(this);
    for (CMapItem* item : m_items)
        item->DetachFromWidget(this);
}

void CMapWidget::SetRenderer(CAbstractMap* renderer)
{
    {
        QMutexLocker guard(&m_renderMutex);
        m_pRenderer = renderer;
    }
    m_pGuiRenderer = renderer;
    update();
}

CAbstractMap* CMapWidget::Renderer() const
{
    QMutexLocker guard(&m_renderMutex);
    return m_pRenderer;
}

void CMapWidget::AddItem(CMapItem* item, bool append)
{
    if (!item || m_items.contains(item))
        return;
    // The item now takes itself out of this list when it goes.
    item->AttachToWidget(this);
    if (append)
        m_items.append(item);
    else
        m_items.prepend(item);
}

void CMapWidget::RemoveItem(CMapItem* item)
{
    m_items.removeAll(item);
}

void CMapWidget::ResetPicture(int width, int height)
{
    m_image = QImage(width, height, QImage::Format_Indexed8);
    m_image.setColorCount(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i)
        m_image.setColor(i, i <= kMapPaletteEntries ? kMapPalette[i] : 0);
    m_image.fill(0);
}

void CMapWidget::Paint()
{
    const int width = m_width.load();
    const int height = m_height.load();
    {
        QMutexLocker guard(&m_renderMutex);
        if (!m_pRenderer || width <= 0 || height <= 0)
            return;
        if (m_image.width() != width || m_image.height() != height)
            ResetPicture(width, height);
        m_canvas->Attach(&m_image);
        m_pRenderer->Render(m_canvas.get());
    }
    {
        // Hand the finished picture over; the copy allocates only when the
        // size has changed.
        QMutexLocker guard(&m_pictureMutex);
        if (m_shown.size() != m_image.size()) {
            m_shown = QImage(m_image.size(), QImage::Format_Indexed8);
            m_shown.setColorCount(kPaletteSize);
        }
        std::memcpy(m_shown.bits(), m_image.constBits(), static_cast<size_t>(m_image.sizeInBytes()));
        for (int i = 0; i < kPaletteSize; ++i)
            m_shown.setColor(i, m_image.color(i));
    }
    PostCrossThreadEvent(this, new QEvent(static_cast<QEvent::Type>(kPictureReadyEvent)));
    // Counted once the event is posted: a waiting WaitForFrame delivers it.
    QMutexLocker guard(&m_pictureMutex);
    ++m_frames;
    m_frameDone.notify_all();
}

void CMapWidget::Clear(const QColor& colour)
{
    if (m_backBuffer.size() != size())
        m_backBuffer = QPixmap(size());
    if (m_backBuffer.isNull())
        return;
    m_backBuffer.fill(colour);
    m_presenting = true;
    ++g_presenting;
    repaint();
    --g_presenting;
    m_presenting = false;
}

QImage CMapWidget::Picture() const
{
    QMutexLocker guard(&m_pictureMutex);
    return m_shown.copy();
}

bool CMapWidget::event(QEvent* e)
{
    if (e->type() == static_cast<QEvent::Type>(kPictureReadyEvent)) {
        Present();
        return true;
    }
    return QAbstractButton::event(e);
}

void CMapWidget::Present()
{
    if (m_backBuffer.size() != size())
        m_backBuffer = QPixmap(size());
    QSize shownSize;
    if (!m_backBuffer.isNull()) {
        QPainter painter(&m_backBuffer);
        {
            QMutexLocker guard(&m_pictureMutex);
            painter.drawImage(0, 0, m_shown);
            shownSize = m_shown.size();
        }
        // In the order added, those drawn over the others last.
        for (const bool over : {false, true})
            for (CMapItem* item : m_items) {
                if (item->isVisible() && item->DrawnOverOthers() == over)
                    item->draw(&painter);
            }
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel frame along the widget's edges.
        painter.drawRect(0, 0, width() - 1, height() - 1);
        painter.end();
        m_presenting = true;
        ++g_presenting;
        repaint();
        --g_presenting;
        m_presenting = false;
    }
    m_painted = true;
    ++m_presented;
    // The repaint above takes up any update asked for meanwhile; when that
    // needs a new picture (a new size, or renderer state not drawn yet), ask
    // for it here.
    const bool sizeChanged = size() != shownSize;
    if (sizeChanged || (m_pGuiRenderer && m_pGuiRenderer->RedrawPending())) {
        ++m_renderRequests;
        CDrawThread::Instance()->Queue(this);
    }
}

void CMapWidget::paintEvent(QPaintEvent*)
{
    m_width.store(width());
    m_height.store(height());
    if (!m_backBuffer.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_backBuffer);
    }
    if (m_presenting || g_presenting > 0) {
        // Another map putting its picture on the screen paints this one too,
        // taking up an update asked for here: a change not drawn yet must
        // still get its picture.
        if (!m_presenting && m_pGuiRenderer && m_pGuiRenderer->RedrawPending()) {
            ++m_renderRequests;
            CDrawThread::Instance()->Queue(this);
        }
        return;
    }
    if (m_quietPaint) {
        m_quietPaint = false;
        return;
    }
    ++m_renderRequests;
    CDrawThread::Instance()->Queue(this);
}

bool CMapWidget::WaitForPaint(int timeoutMs)
{
    m_painted = false;
    QElapsedTimer timer;
    timer.start();
    while (!m_painted && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_painted;
}

bool CMapWidget::WaitForFrame(int timeoutMs)
{
    m_painted = false;
    {
        QMutexLocker guard(&m_renderMutex);
        if (!m_pRenderer || width() <= 0 || height() <= 0)
            return false;
    }
    m_width.store(width());
    m_height.store(height());
    CDrawThread* thread = CDrawThread::Instance();
    // A request already waiting, or a picture being drawn, may show the
    // state from before the caller's changes: both are dropped, so the
    // picture waited for is drawn from the present state.
    thread->Forget(this);
    bool drawn = false;
    if (thread->isRunning()) {
        quint64 before = 0;
        {
            QMutexLocker guard(&m_pictureMutex);
            before = m_frames;
        }
        if (thread->Queue(this)) {
            QMutexLocker guard(&m_pictureMutex);
            drawn = m_frameDone.wait_for(m_pictureMutex, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                         [&] { return m_frames != before; });
        }
        // Not drawn in time (or no room in the queue): the request is taken
        // back and the picture drawn here instead.
        if (!drawn)
            thread->Forget(this);
    }
    if (!drawn)
        Paint();
    // Only this widget's finished-picture events are delivered.
    QCoreApplication::sendPostedEvents(this, kPictureReadyEvent);
    return m_painted;
}

void CMapWidget::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    bool hit = false;
    // Every item is asked, hidden ones too; a copy, so a click handler may
    // change the list.
    const QList<CMapItem*> items = m_items;
    for (CMapItem* item : items) {
        if (m_items.contains(item) && item->hitTest(at.x(), at.y())) {
            hit = true;
            item->clicked();
        }
    }
    if (hit) {
        update();
        return;
    }
    // An ordinary button press, without a new picture for it.
    setUpdatesEnabled(false);
    QAbstractButton::mousePressEvent(e);
    m_quietPaint = true;
    setUpdatesEnabled(true);
}

void CMapWidget::resizeEvent(QResizeEvent* e)
{
    m_width.store(width());
    m_height.store(height());
    QAbstractButton::resizeEvent(e);
    // A new size needs a new picture.
    update();
}
