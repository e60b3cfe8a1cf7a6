#ifndef CORE_GUI_PANELS_GPSSTATUSPANEL_H
#define CORE_GUI_PANELS_GPSSTATUSPANEL_H

// The run screen's GPS status panel (240 x 48): satellite count, correction
// source and solution, correction age and the "No GPS" / "No Corrections"
// faces of one receiver; while the receiver reports no fix, "No fix" and the
// age of its last position, counting up. Its button opens the GPS
// information dialog with the full status of the same receiver. Both live on the GUI thread and hear the
// navigation records and receiver events through the GUI subscriber; the
// dialog only through its panel.
//
// The receiver is chosen by a selector: 1 the vehicle's, 7 or 8 the second
// implement's, anything else the implement's. The receiver's configured
// correction type comes from a reader the creating plugin supplies (its GPS
// settings); without one the type counts as none.

#include "core/GUI/GUIListeners.h"

#include <QDialog>
#include <QFrame>
#include <QString>

#include <functional>
#include <memory>

class CUnitsConverter;
class QLabel;
class QPushButton;
class QPixmap;
struct SGPSData;

// Reads the receiver's configured correction type (codes of
// GPSCorrectionType.h: 1 Auto, 8 RTK).
using GPSCorrectionTypeReader = std::function<int()>;

class CGPSInfoDialog : public QDialog, public IGuidanceListener, public IGPSEventListener
{
    Q_OBJECT

public:
    static constexpr int kRows = 10;
    enum ERow { eLongitude, eLatitude, eAltitude, eSatellites, eHDOP, eVDOP, eCorrectionType, eStatus, eAge, eNetID };

    CGPSInfoDialog(int receiverSelector, GPSCorrectionTypeReader correctionType, QWidget* parent = nullptr);
    ~CGPSInfoDialog() override;

    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnGPSEvent(const SGPSEvent& event) override;

    QLabel* ValueLabel(int row) const { return row >= 0 && row < kRows ? m_values[row] : nullptr; }
    QLabel* CaptionLabel(int row) const { return row >= 0 && row < kRows ? m_captions[row] : nullptr; }
    // The RTK network id last reported (1..250), 0 while none is known.
    int RecordedNetworkId() const { return m_nRTKNetworkId; }

    // The dialog's title for a receiver selector.
    static QString TitleFor(int receiverSelector);

public slots:
    // Runs the dialog modally; returns when it closes.
    void display();
    void onOKClick();

private:
    void SetRow(int row, const QString& text);
    void ShowNetId();

    int m_nReceiverSelector;
    GPSCorrectionTypeReader m_correctionType;
    std::unique_ptr<CUnitsConverter> m_pUnits;
    int m_nRTKNetworkId = 0;
    QLabel* m_captions[kRows] = {};
    QLabel* m_values[kRows] = {};
};

class CGPSStatusPanel : public QFrame, public IGuidanceListener, public IGPSEventListener
{
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 48;

    // The icons belong to the creating plugin and must outlive the panel;
    // either may be null (the button then shows no picture).
    CGPSStatusPanel(const QPixmap* normalIcon, const QPixmap* staleIcon, int receiverSelector,
                    GPSCorrectionTypeReader correctionType, QWidget* parent = nullptr);
    ~CGPSStatusPanel() override;

    void OnGuidanceData(const SNavDataMessage* navData) override;
    void OnGPSEvent(const SGPSEvent& event) override;

    // Clears the texts so that the next record draws everything again.
    void Reset();

    CGPSInfoDialog* Dialog() const { return m_pDialog; }
    QPushButton* Button() const { return m_pButton; }
    // True while the button shows the stale-corrections icon.
    bool ShowsStaleIcon() const { return m_bStaleIcon; }

    // The fix of a selector's receiver in a record (null when absent).
    static const SGPSData* FixOf(const SNavDataMessage* navData, int receiverSelector);

private:
    int CorrectionType() const { return m_correctionType ? m_correctionType() : 0; }
    // The system's units, or the panel's own before the system has them.
    CUnitsConverter* Units();
    void SetStaleIcon(bool stale);
    // The "No GPS" face, or back to the count and the texts.
    void ShowNoGPSFace(bool noGPS);

    const QPixmap* m_pNormalIcon;
    const QPixmap* m_pStaleIcon;
    int m_nReceiverSelector;
    GPSCorrectionTypeReader m_correctionType;
    CGPSInfoDialog* m_pDialog;
    int m_nLastSatellites = -1;
    // When the last record with a position came (the guidance clock, ms);
    // -1 before the first.
    qint64 m_nLastFixMs = -1;
    bool m_bStaleIcon = false;
    std::unique_ptr<CUnitsConverter> m_pFallbackUnits;

    QPushButton* m_pButton;
    QLabel* m_pSatellites;
    QLabel* m_pSatelliteIcon;
    QLabel* m_pSeparator;
    QLabel* m_pQuality;
    QLabel* m_pAge;
    QLabel* m_pNoGPS;
    QLabel* m_pNoCorrections;
};

#endif
