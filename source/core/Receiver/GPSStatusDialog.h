#ifndef CORE_RECEIVER_GPSSTATUSDIALOG_H
#define CORE_RECEIVER_GPSSTATUSDIALOG_H

// The live fix of one plugin's position source: position (degrees-minutes-
// seconds and local east/north/up), speed, heading, quality, correction age,
// satellites and horizontal error, with the description of the plugin's
// controller and the last remote-input line. Navigation records (type 4)
// are shown as they come; raw receiver fixes (type 3) only once no
// navigation record has come for more than 2 s. The form only reads.

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/BaseDialog.h"
#include "core/GUI/MessageMap.h"
#include "utilities/GPSStatusAssociation.h"

#include <QString>

class CAbstractController;
class QGroupBox;
class QLabel;
class QPushButton;
struct SGPSData;

class CGPSStatusDialog : public CBaseDialog
{
    Q_OBJECT

public:
    // Raw fixes are shown only after this long without a navigation record.
    static constexpr int kNavigationQuietMs = 2000;

    explicit CGPSStatusDialog(QWidget* parent = nullptr, const char* name = "CGPSStatusDialog");
    ~CGPSStatusDialog() override;

    void setCaptionPrefix(const QString& prefix);
    void setPositionSource(int source) { m_positionSource = source; }
    int positionSource() const { return m_positionSource; }

    void OnGPSDataMessage(SThreadedMessagePtr message);
    void OnNavDataMessage(SThreadedMessagePtr message);
    void OnRemoteInputMessage(SThreadedMessagePtr message);
    void ShowGPSData(const SGPSData& fix);
    void UpdateDeviceDescription();
    // The description as the label shows it (markup in it shown as text, line
    // breaks made into the label's own).
    static QString DescriptionHtml(const QString& prefix, const QString& description, bool implementSteering);

    // Value labels written since the form was made (a repeated fix writes none).
    int valueWrites() const { return m_valueWrites; }

public slots:
    void setController(CAbstractController* controller);
    void onOkClick();
    void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void SetValue(QLabel* label, const QString& text);

    static const TMessageMapEntry<CGPSStatusDialog> kMessageMap[];

    QString m_prefix;
    CAbstractController* m_pController = nullptr;
    int m_positionSource = 0;
    CGPSStatusAssociation m_quality;
    qint64 m_navigationShownMs = 0;
    int m_valueWrites = 0;

    QPushButton* m_pOk;
    QGroupBox* m_pPosition;
    QLabel* m_pLLA;
    QLabel* m_pENU;
    QLabel* m_pSpeedCaption;
    QLabel* m_pSpeed;
    QLabel* m_pHeadingCaption;
    QLabel* m_pHeading;
    QLabel* m_pSatsCaption;
    QLabel* m_pSats;
    QLabel* m_pQualityCaption;
    QLabel* m_pQuality;
    QLabel* m_pCorrectionCaption;
    QLabel* m_pCorrection;
    QLabel* m_pErrorCaption;
    QLabel* m_pError;
    QLabel* m_pDescription;
    QLabel* m_pRemoteInput;
};

#endif
