#ifndef CORE_GUI_MAP_MESSAGEOVERLAY_H
#define CORE_GUI_MAP_MESSAGEOVERLAY_H

// The coloured message the run screen paints over the bottom rows of its
// main map instead of opening a box: an icon, a bold heading and a body on a
// dithered background, with the vehicle or implement picture for messages
// whose heading starts with "[Veh]" or "[Imp]". Where an item of the map
// must stay in view there (CMapItem::KeepClear), or a widget stacked over
// the map would hide it, the message stands beside it in those rows
// (narrower), or over it when too little is left. It keeps off the vehicle,
// the pause icon and the benchmark mark the top-down view last drew (the
// messages point the driver at them): only when they lie in the bottom rows
// does it go higher. A tap dismisses it (the run screen then answers the
// request).

#include "core/GUI/Map/MapItem.h"
#include "core/GUI/RunScreen.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

class CMessageOverlay : public CMapItem, public IMessageOverlay
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 96;
    // The narrowest a message is made to stay off the items kept clear.
    static constexpr int kLeastWidth = 260;
    // A heading longer than this takes two lines, and the body moves down.
    static constexpr int kOneLineHeading = 45;

    explicit CMessageOverlay(CMapWidget* mapWidget);
    ~CMessageOverlay() override;

    void draw(QPainter* painter) override;
    bool hitTest(int x, int y) override;
    void clicked() override;
    void setVisible(bool visible) override;
    // Over the items it may lie on (the grade indicators when there is no
    // room beside them), so that its text reads whole.
    bool DrawnOverOthers() const override { return true; }

    void SetIcon(int kind) override;
    int GetIcon() const override { return m_nIcon; }
    void SetHeading(const QString& heading) override;
    QString GetHeading() const override { return m_heading; }
    // The heading as it is drawn: wrapped at its words, but a number never
    // apart from the word before it ("Count: 10") nor from its unit
    // ("437.500 m").
    const QString& DrawnHeading() const { return m_drawnHeading; }
    void SetText(const QString& text) override;
    QString GetText() const override { return m_text; }
    void SetColour(const QColor& colour) override { m_colour = colour; }
    QColor GetColour() const override { return m_colour; }
    void SetRequestId(const QString& idText) override { m_requestId = idText; }
    QString GetRequestId() const override { return m_requestId; }
    bool IsShown() const override { return m_bShown; }
    bool WasClicked() const override { return m_bClicked; }
    void SetClicked(bool clicked) override { m_bClicked = clicked; }
    void SetShown(bool shown) override { setVisible(shown); }

    // The inner rectangle of the last painting.
    QRect Area() const { return m_area; }
    // Where the body text starts below the inner rectangle's top.
    int TextOffset() const;
    // Where the message is drawn in its widget (its outline), and its top.
    QRect Place() const;
    int Top() const;

private:
    void Repaint();

    bool m_bShown = false;
    QRect m_area;
    int m_nIcon = 0;
    QPixmap m_icon;
    QPixmap m_vehicle;
    QPixmap m_implement;
    QString m_heading;
    QString m_drawnHeading;
    QString m_text;
    QString m_requestId;
    QColor m_colour{255, 128, 0};
    bool m_bClicked = false;
};

#endif
