#ifndef PLUGINS_PDCONTROL_ROWSENSORSETUPDIALOG_H
#define PLUGINS_PDCONTROL_ROWSENSORSETUPDIALOG_H

// The row seed sensors across the implement: row by row which carries a
// population or blockage sensor, a disabled one or none, edited on pages of
// 32 sensors or laid across the implement from a repeating pattern of 1 to
// 8. OK stores the row string ('P', 'B', 'D', '_' per row, then one 'B' per
// sensor left over) in the working set's sensors, with the row spacing that
// applies while a row is disabled. Nothing else is saved or sent.

#include "core/GUI/BaseDialog.h"

#include <QString>

#include <functional>

class CLineEditX;
class CRowSensorConfigPanel;
class CToggleTabPanel;
class ConfigItem;
class QLabel;
class QPushButton;
class QShowEvent;

class CRowSensorSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kPatternMax = 8;
    static constexpr int kSensorsPerPage = 32;
    // Rows the form edits: more than the 214 an implement can have.
    static constexpr int kMaxRows = 255;
    // Sensors the form sets up; a larger module total (a corrupt record)
    // is held to it rather than building pages without end.
    static constexpr int kMaxSensors = 512;

    explicit CRowSensorSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~CRowSensorSetupDialog() override;

    // What the Implement Setup button runs instead of the boom setup form of
    // the current implement (none installed: that form; the button is
    // disabled while there is neither).
    static void SetImplementSetupHook(std::function<void()> hook);

    CRowSensorConfigPanel* getPanelForRow(int position) const;
    int findPatternPeriod(const QString& rows, int count);
    bool isPatternChanged() const { return m_patternChanged; }

    CRowSensorConfigPanel* PatternPanel() const { return m_pPattern; }
    CToggleTabPanel* BoomSensors() const { return m_pBoomSensors; }
    CLineEditX* SeedSpacingEdit() const { return m_seedSpacingEdit; }
    int SensorCount() const { return m_sensorCount; }
    int Rows() const { return m_rows; }
    // The row string the pages show now (without the extra 'B's).
    QString RowString() const;

    static QChar LetterOf(int kind);
    static int KindOf(QChar letter);

public slots:
    void onClearClick();
    void onApplyClick();
    void onOkClick();
    void setConfig(ConfigItem* node);
    void onPatternEdit();
    void onPatternSizeIncrement();
    void onPatternSizeDecrement();
    void onImplementSetupClick();
    void loadImplementSettings();
    void onSensorTypeChanged();
    void languageChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void init();
    double RowSpacing() const;
    CRowSensorConfigPanel* BoomPage(int index) const;
    void SetPosition(int position, int state);
    int Position(int position) const;

    int m_rows = 0;
    double m_implementWidth = 0.0;
    int m_sensorCount = 0;
    ConfigItem* m_configNode = nullptr;
    bool m_patternChanged = false;
    bool m_patternUnapplied = false;
    CLineEditX* m_seedSpacingEdit = nullptr;

    QLabel* m_pNumSensors = nullptr;
    QLabel* m_pRowWidth = nullptr;
    QLabel* m_pRowCount = nullptr;
    QPushButton* m_pImplementSetup = nullptr;
    CRowSensorConfigPanel* m_pPattern = nullptr;
    QPushButton* m_pDecrement = nullptr;
    QPushButton* m_pIncrement = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pApply = nullptr;
    CToggleTabPanel* m_pBoomSensors = nullptr;
    QLabel* m_pNoSensorLegend = nullptr;
    QLabel* m_pNoSensorLegendText = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
