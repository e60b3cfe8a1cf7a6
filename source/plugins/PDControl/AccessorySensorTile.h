#ifndef PLUGINS_PDCONTROL_ACCESSORYSENSORTILE_H
#define PLUGINS_PDCONTROL_ACCESSORYSENSORTILE_H

// The small framed tile of one accessory sensor on the product-control run
// page: the sensor's picture and its reading, coloured by the reading
// (hopper empty, flow out of its band). GUI thread only.

#include <QFrame>
#include <QRgb>
#include <QString>

class QLabel;

class CAccessorySensorTile : public QFrame
{
public:
    enum EKind { eNone = 0, eHopper = 1, eShaftRpm = 2, eFanRpm = 3, ePressure = 4, eFlowRate = 5,
                 eLiquidPressure = 6 };

    static constexpr QRgb kBlankColour = qRgb(102, 102, 102);
    static constexpr QRgb kNormalColour = qRgb(204, 204, 153);
    static constexpr QRgb kAlarmColour = qRgb(204, 102, 102);
    static constexpr QRgb kLowFlowColour = qRgb(204, 255, 0);
    static constexpr int kWidth = 88;
    static constexpr int kHeight = 24;

    explicit CAccessorySensorTile(QWidget* parent = nullptr);

    // 1..6 show the kind's picture; anything else is a blank tile.
    void SetKind(int kind);
    int GetKind() const { return m_kind; }
    // The reading; number is the sensor's 1-based place among the tiles.
    void SetValue(double value, int number);
    // 1 when the master reported no value (set before each reading).
    void SetNoValue(int noValue) { m_noValue = noValue; }

    // The picture file of a kind (empty for none).
    static QString PictureOf(int kind);

    QLabel* GetTextLabel() const { return m_pText; }
    QLabel* GetIconLabel() const { return m_pIcon; }
    QRgb GetBackground() const;

private:
    void SetBackground(QRgb rgb);
    void SetText(const QString& text);

    QLabel* m_pText;
    QLabel* m_pIcon;
    int m_kind = eNone;
    int m_noValue = 0;
};

#endif
