#ifndef CORE_RECEIVER_GPSRECEIVERSETTINGSDIALOG_H
#define CORE_RECEIVER_GPSRECEIVERSETTINGSDIALOG_H

// The receiver settings of one plugin's GPS receiver: port, receiver type,
// correction service, RTK network id and auto-seeding, the serial settings
// of a generic NMEA receiver, and the way to the NMEA output settings and to
// the receiver's own screen. The opener configures the form (purpose, the
// plugin's CGPSConfig, which widgets it offers), runs it with exec() and
// compares "port" and "selected_receiver_type" afterwards.
//
// OK stores what changed and publishes the new settings (type 5, sub-type
// 3). An RTK change on a receiver that keeps its port and type must be
// confirmed by the radio: the form then asks for reports once a second and
// closes when a complete report of its purpose comes, or shows "GPS
// Configuration failed" after 30 s and stays open (what OK stored stays).

#include "core/Bus/MessagingProtocol.h"
#include "core/GUI/BaseDialog.h"
#include "core/GUI/MessageMap.h"
#include "core/Bus/GPSConfigurationRecord.h"

#include <QPointer>
#include <QTimer>

class CGPSConfig;
class CLineEditX;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;
class RemoteDeviceInterface;

// The correction services by name index (the form's list shows them by
// name; index 8 is no known service).
extern const char* const g_correctionNames[9];

class CGPSReceiverSettingsDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kInvalidPurpose = 9;
    static constexpr int kRTKCorrection = 8;
    static constexpr int kUnknownNameIndex = 8;
    static constexpr int kDefaultMaxRadioChannel = 250;
    static constexpr int kRadioWaitMs = 30000;
    static constexpr int kRadioPollMs = 1000;

    explicit CGPSReceiverSettingsDialog(QWidget* parent = nullptr, const char* name = "CGPSReceiverSettingsDialog",
                                        bool modal = true, Qt::WindowFlags flags = Qt::FramelessWindowHint);
    ~CGPSReceiverSettingsDialog() override;

    virtual int getReceiverType() const;
    virtual int getPort() const;
    virtual int getCorrectionType() const;
    virtual int correctionTypeToIndex(int type) const;
    virtual int getRTKNetID() const { return m_rtkNetID; }
    virtual bool isAutoseedOn() const;
    virtual int rowOfCorrectionType(int type) const;
    virtual bool isCorrectionAvailable(int nameIndex) const;
    virtual int indexOfCorrectionText(const QString& text) const;
    virtual void setPurpose(int purpose, int captionKind);
    virtual void setGPSConfig(CGPSConfig* config);
    virtual void showNmeaOutputButton(bool show);
    virtual void setPortSelectionEnabled(bool enabled);
    virtual void addSteerlineReceiverType(bool add);

    int purpose() const { return m_purpose; }
    bool isWaitingForRadio() const { return m_waitingForRadio; }
    int maxRadioChannels() const { return m_maxRadioChannel; }
    CLineEditX* networkIdEditor() const { return m_pNetIDEditor; }
    // The remote screen form while it is open (it deletes itself when closed).
    RemoteDeviceInterface* remoteScreen() const;
    // The correction type of a name index (0 for the unknown one).
    static int correctionTypeOfIndex(int nameIndex);

public slots:
    virtual void onOkClick();
    virtual void onCancelClick();
    virtual void onChangeReceiverType(int type);
    virtual void onGPSEvent(SThreadedMessagePtr pEvent);
    virtual void displayReceiverSettings(SGPSConfigurationInfoPtr infoPtr);
    virtual void rebuildCorrectionList();
    virtual void onCorrectionSelectionChange();
    virtual void onRTKNetIDChange();
    virtual void setDisplayOnly();
    virtual void setRadioType(int type);
    virtual void onNmeaOutputClick();
    virtual void onPanelinkClick();
    virtual void sharedRadioButton_toggled(bool bState);
    virtual void setMaxRadioChannels(int maxRadioChannels);
    void onTimerUpdate();

protected slots:
    virtual void languageChange();

protected:
    void customEvent(QEvent* event) override;

private:
    void init();
    void MakeNetIDEditor(int maxChannel);
    bool IsRadioConfigured(const SGPSConfigurationInfo& info) const;
    QString NetIDStatusText(int id) const;
    void SelectCorrectionRow(int row);

    static const TMessageMapEntry<CGPSReceiverSettingsDialog> kMessageMap[];

    int m_purpose = kInvalidPurpose;
    int m_lastPurpose = kInvalidPurpose;
    CGPSConfig* m_pConfig = nullptr;
    int m_availableCorrections = 0;
    int m_radioType = 2;
    int m_maxRadioChannel = kDefaultMaxRadioChannel;
    int m_rtkNetID = 0;

    int m_initialPort = 0;
    int m_initialReceiverType = 0;
    int m_initialCorrectionType = 0;
    int m_initialNetID = 0;
    bool m_initialAutoseed = false;
    int m_initialBaud = 5;
    int m_initialDataBits = 3;
    int m_initialParity = 0;
    int m_initialStopBits = 0;

    bool m_editable = true;
    bool m_waitingForRadio = false;
    qint64 m_waitStartMs = 0;
    QTimer m_timer;

    QPushButton* m_pCancel;
    QPushButton* m_pOk;
    QLabel* m_pTypeLabel;
    QComboBox* m_pReceiverType;
    QLabel* m_pPortLabel;
    QComboBox* m_pPortNumber;
    QLabel* m_pDefaultSettingLabel;
    QComboBox* m_pDefaultSettingList;
    QLabel* m_pReceiverSettingsLabel;
    QStackedWidget* m_pStack;
    QWidget* m_pPortSettingsPage;
    QWidget* m_pGpsSettingsPage;
    QLabel* m_pPortSettingsLabel;
    QLabel* m_pBaudLabel;
    QComboBox* m_pBaud;
    QLabel* m_pParityLabel;
    QComboBox* m_pParity;
    QLabel* m_pDataBitsLabel;
    QComboBox* m_pDataBits;
    QLabel* m_pStopBitsLabel;
    QComboBox* m_pStopBits;
    QLabel* m_pCorrectionsLabel;
    QListWidget* m_pCorrectionList;
    QLabel* m_pOptionsLabel;
    QLabel* m_pNetIDLabel;
    QLineEdit* m_pNetIDPlaceholder;
    QPushButton* m_pAutoseed;
    QPushButton* m_pSharedRadio;
    QPushButton* m_pPanelink;
    QPushButton* m_pNmeaOutput;
    CLineEditX* m_pNetIDEditor = nullptr;
    bool m_steerlineTypeAdded = false;
    QPointer<RemoteDeviceInterface> m_pRemoteScreen;
};

#endif
