/*
 * Declares a dialog that keeps one entry per value for its whole life and only shows or hides them
 * as the type changes. That is why OK can read every entry whatever type is chosen.
 */
#ifndef PLUGINS_REMOTEOUTPUT_REMOTEOUTPUTDIALOG_H
#define PLUGINS_REMOTEOUTPUT_REMOTEOUTPUTDIALOG_H

// The remote output setup form: the output type and the values of the
// pulses and the look-ahead. Every value is stored on OK, also those the
// chosen type hides.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QComboBox;
class QLabel;
class QPushButton;

class RemoteOutputDialog : public CBaseDialog
{
    Q_OBJECT

public:
    RemoteOutputDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~RemoteOutputDialog() override;

    // Changes visibility and the interval caption only; neither the type box nor the stored type
    // is touched.
    void ShowFieldsForType(int type);

    QComboBox* TypeBox() const { return m_pType; }
    CLineEditX* TimeInterval() const { return m_pTimeInterval; }
    CLineEditX* DistanceInterval() const { return m_pDistanceInterval; }
    CLineEditX* Duration() const { return m_pDuration; }
    CLineEditX* WithinDistance() const { return m_pWithin; }
    CLineEditX* LeadTime() const { return m_pLeadTime; }
    QLabel* Information() const { return m_pInformation; }

public slots:
    void pushButtonOK_clicked();
    void pushButtonCancel_clicked();
    void comboBoxRemoteOutput_highlighted(int type);
    void languageChange();

private:
    void init();
    // Makes the type slot ignore further signals once destruction has begun.
    void destroy() { m_live = false; }
    QLabel* Placeholder(const char* name, const QRect& geometry);

    QComboBox* m_pType = nullptr;
    QLabel* m_pTypeLabel = nullptr;
    QLabel* m_pLeadLabel = nullptr;
    QLabel* m_pBasedLabel = nullptr;
    QLabel* m_pDurationLabel = nullptr;
    QLabel* m_pWithinLabel = nullptr;
    QLabel* m_pUnits[4] = {};
    QLabel* m_pInformation = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    // The entries are null until init() creates them, near the end of the constructor.
    CLineEditX* m_pTimeInterval = nullptr;
    CLineEditX* m_pDistanceInterval = nullptr;
    CLineEditX* m_pDuration = nullptr;
    CLineEditX* m_pWithin = nullptr;
    CLineEditX* m_pLeadTime = nullptr;
    // True from the end of init() until destroy(); the type slot acts only in between.
    bool m_live = false;
};

#endif
