#ifndef CORE_GUI_MAP_MAPWIDGET_H
#define CORE_GUI_MAP_MAPWIDGET_H

// The on-screen surface of a map. It owns the 8-bit picture its renderer
// draws through the raster canvas; the picture is drawn on the map drawing
// thread (Paint) and put on the screen on the GUI thread, with the map items
// drawn over it. A press that no item takes is an ordinary button press.
//
// The drawing thread renders into a picture of its own and, when done,
// copies it into the shown picture under a short lock; the GUI thread only
// ever reads the shown one, so a frame being drawn is never put on screen
// half done.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QRgb>

#include <atomic>
#include <condition_variable>
#include <memory>

class CAbstractMap;
class CMapItem;
class CRasterCanvas;

class CMapWidget : public QAbstractButton
{
public:
    // The posted event that puts a finished picture on the screen.
    static constexpr int kPictureReadyEvent = 2000;
    static constexpr int kPaletteSize = 255;
    static constexpr int kMapPaletteEntries = 21;
    // Entries 1 to 21 of every map picture: dark blue through cyan, green
    // and yellow to red (entry 0 is black).
    static const QRgb kMapPalette[kMapPaletteEntries + 1];
    // How long WaitForPaint waits for a picture at most.
    static constexpr int kPaintWaitLimitMs = 3000;

    CMapWidget(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMapWidget() override;

    void SetRenderer(CAbstractMap* renderer);
    CAbstractMap* Renderer() const;
    // The renderer as the GUI thread reads it, without waiting for a render.
    CAbstractMap* GuiRenderer() const { return m_pGuiRenderer; }

    // append true: drawn last (on top); false: drawn first (underneath).
    void AddItem(CMapItem* item, bool append = true);
    void RemoveItem(CMapItem* item);
    const QList<CMapItem*>& Items() const { return m_items; }

    // Renders a new picture (the map drawing thread).
    void Paint();
    // Shows one colour until the next picture comes (GUI thread).
    void Clear(const QColor& colour);
    // Waits until the next picture is on the screen, or the time limit has
    // passed; true when a picture came.
    bool WaitForPaint(int timeoutMs = kPaintWaitLimitMs);
    // Draws one new picture of the renderer's present state and puts it in
    // the back buffer, handling no other event meanwhile: on the drawing
    // thread while that runs, else on the calling (GUI) thread. At most
    // timeoutMs is spent waiting for the drawing thread; then the picture is
    // drawn here. False when no picture could be drawn (no renderer, no size).
    bool WaitForFrame(int timeoutMs = kPaintWaitLimitMs);
    const QPixmap& GetPixmap() const { return m_backBuffer; }
    const QPixmap& BackBuffer() const { return m_backBuffer; }
    // A copy of the last finished picture (indexed 8-bit).
    QImage Picture() const;

    // Render requests made by paint events, and pictures put on the screen.
    int RenderRequests() const { return m_renderRequests; }
    int PicturesPresented() const { return m_presented; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Present();
    void ResetPicture(int width, int height);

    QPixmap m_backBuffer;
    QImage m_image;
    QList<CMapItem*> m_items;
    // Held by the drawing thread for the whole of a render; guards the
    // renderer pointer.
    mutable QMutex m_renderMutex;
    std::unique_ptr<CRasterCanvas> m_canvas;
    CAbstractMap* m_pRenderer = nullptr;
    // The same pointer for the GUI thread, which must not wait for the
    // render mutex.
    CAbstractMap* m_pGuiRenderer = nullptr;

    // The finished picture the GUI thread shows, under its own short lock.
    mutable QMutex m_pictureMutex;
    QImage m_shown;
    // Pictures finished, counted under m_pictureMutex; m_frameDone wakes a
    // WaitForFrame.
    quint64 m_frames = 0;
    std::condition_variable_any m_frameDone;

    // The size as the GUI thread last set it, read by the drawing thread.
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};

    bool m_painted = false;
    bool m_presenting = false;
    bool m_quietPaint = false;
    int m_renderRequests = 0;
    int m_presented = 0;
};

#endif
