#ifndef CORE_OPERATIONS_COVERAGELEGEND_H
#define CORE_OPERATIONS_COVERAGELEGEND_H

// The colours and labels of a map legend as the coverage themes fill them.
// A legend widget derives from it and repaints in Changed.

#include <QRgb>
#include <QString>

class CLegendBase
{
public:
    static const int kMaxItems = 32;

    CLegendBase();
    virtual ~CLegendBase();

    // Empties every label up to the item count.
    void ClearLabels();
    // The item count (held within 0..32) and that many colours.
    void SetColours(const QRgb* colours, int count);
    // Index 0..31; others are ignored.
    void SetLabel(int index, const QString& text);

    int GetCount() const { return m_Count; }
    QRgb GetColour(int index) const { return index >= 0 && index < m_Count ? m_Colours[index] : 0; }
    QString GetLabel(int index) const { return index >= 0 && index < kMaxItems ? m_Labels[index] : QString(); }

protected:
    // After every change: the widget repaints.
    virtual void Changed() {}

private:
    int m_Count;
    QRgb m_Colours[kMaxItems];
    QString m_Labels[kMaxItems];
};

#endif
