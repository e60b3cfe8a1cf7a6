#ifndef PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTDIALOG_H
#define PLUGINS_SERIALDATAINPUT_SERIALDATAINPUTDIALOG_H

// The serial data input setup form: the port and its serial parameters
// (the plugin's node), the record delimiters and the log interval
// (preferences "RemoteDataInput").

#include "core/GUI/BaseDialog.h"

#include <QString>

class CLineEditX;
class ConfigItem;
class QComboBox;
class QLabel;

class CSerialDataInputDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSerialDataInputDialog(QWidget* parent = nullptr);

    void setConfig(ConfigItem* node);
    // Whether OK wrote anything.
    bool settingsChanged() const { return m_changed; }

    CLineEditX* PrefixField() const { return m_pPrefix; }
    CLineEditX* SuffixField() const { return m_pSuffix; }
    CLineEditX* IntervalField() const { return m_pInterval; }

public slots:
    void onOkay();
    void onCancel();
    void languageChange();

private:
    QComboBox* Combo(const char* name, const QRect& geometry, const QStringList& items);

    ConfigItem* m_pNode = nullptr;
    QComboBox* m_pPort;
    QComboBox* m_pBaud;
    QComboBox* m_pParity;
    QComboBox* m_pDataBits;
    QComboBox* m_pStopBits;
    CLineEditX* m_pPrefix;
    CLineEditX* m_pSuffix;
    CLineEditX* m_pInterval;
    QLabel* m_pError;
    int m_openPort = 1;
    int m_openSerial[4] = {2, 3, 0, 0};
    QString m_openPrefix;
    QString m_openSuffix;
    int m_openInterval = 60;
    bool m_changed = false;
};

#endif
