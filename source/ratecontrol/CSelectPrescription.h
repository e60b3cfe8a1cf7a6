#ifndef RATECONTROL_CSELECTPRESCRIPTION_H
#define RATECONTROL_CSELECTPRESCRIPTION_H

// "Select Prescription": the prescription for the open field and, per
// product channel, its rate column, the rate off the prescription's zones
// and the scale factor, plus the lead time. With a product-control manager
// there is one entry per channel that has a material; otherwise one entry
// (channel 0). A channel without a rate column holds the empty text; the
// "None" row is only what is shown.

#include "core/GUI/BaseDialog.h"

#include <QStringList>

#include <functional>

class CLineEditX;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
struct SPrescriptionChoice;

class CSelectPrescriptionDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kEntries = 4;
    static constexpr int kNoMaterial = 6;
    static constexpr int kLiquidMaterial = 1;
    static constexpr double kLiquidImperialScale = 9.3539373805;
    static constexpr int kPrescriptionSettingsChanged = 9;

    // Where the form learns what it works with (tests give their own):
    // channels answers false without a product-control manager, else fills
    // each channel's material type; boomPresent, the CAN boom controller.
    struct SContext {
        std::function<bool(int materialTypes[kEntries])> channels;
        std::function<bool()> boomPresent;
    };
    static void SetContext(const SContext& context);

    explicit CSelectPrescriptionDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CSelectPrescriptionDialog() override;

    void SetPrescriptions(const QStringList& names);
    // A shapefile's attribute names in QString order (code points: upper
    // case first); empty when its table cannot be read.
    static QStringList RateColumnsOf(const QString& shapefile);
    static void SortColumns(QStringList& columns);
    // The store's chooser: runs the form on the offered names.
    static bool Choose(const QStringList& offered, SPrescriptionChoice& choice);

    bool IsMultiChannel() const { return m_multiChannel; }
    int EntryCount() const { return m_entryCount; }
    QListWidget* GetPrescriptionList() const { return listBoxAvailablePrescriptions; }
    QListWidget* GetRateColumnList() const { return listBoxRateColumn; }
    QListWidget* GetOffPrescriptionList() const { return listBoxOffPrescription; }
    QComboBox* GetChannelCombo() const { return comboBoxChannel; }
    CLineEditX* GetScaleField() const { return m_scaleFactorEdit; }
    CLineEditX* GetLeadTimeField() const { return m_leadTimeEdit; }
    QPushButton* GetOkButton() const { return pushButtonOK; }

    QString m_selectedPrescription;
    QStringList m_rateColumns;

public slots:
    void pushButtonOK_clicked();
    void pushButtonCancel_clicked();
    void listBoxAvailablePrescriptions_highlighted(int row);
    void comboBoxChannel_highlighted(int index);
    void listBoxRateColumn_highlighted(int row);
    void listBoxOffPrescription_highlighted(int row);
    void PrescriptionScaleFactorEditValueChanged();

protected slots:
    void languageChange();

private:
    void init();
    int CurrentEntry() const;
    void UpdateOkForColumns();
    // The column an entry stands for: empty for the "None" row.
    QString ColumnOfRow(int row) const;

    int m_rowSelections[kEntries] = {};
    CLineEditX* m_leadTimeEdit = nullptr;
    int m_prescriptionType = 0;
    CLineEditX* m_scaleFactorEdit = nullptr;
    int m_entryCount = 0;
    int m_offRules[kEntries] = {};
    int m_entryChannels[kEntries] = {-1, -1, -1, -1};
    double m_scaleFactors[kEntries] = {};
    bool m_entryHasColumn[kEntries] = {};
    bool m_loading = true;
    bool m_multiChannel = false;
    bool m_noneRow = false; // the rate list starts with the "None" row
    int m_channelMaterialTypes[kEntries] = {kNoMaterial, kNoMaterial, kNoMaterial, kNoMaterial};

    QLabel* labelBlurb;
    QLabel* labelPrescriptions;
    QListWidget* listBoxAvailablePrescriptions;
    QLabel* labelChannel;
    QComboBox* comboBoxChannel;
    QLabel* labelFields;
    QListWidget* listBoxRateColumn;
    QLabel* textLabelLeadTime;
    QLabel* textLabelPrescriptionScaleFactor;
    QLabel* textLabelOffPrescription;
    QListWidget* listBoxOffPrescription;
    QPushButton* pushButtonOK;
    QPushButton* pushButtonCancel;
    QWidget* lineEditLeadTime;
    QWidget* lineEditPrescriptionScaleFactor;
};

#endif
