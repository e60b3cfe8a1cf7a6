#ifndef PLUGINS_PDCONTROL_ROWSENSORSETUPDIALOG_H
#define PLUGINS_PDCONTROL_ROWSENSORSETUPDIALOG_H

// The row sensor setup form: the repeating pattern of up to eight rows'
// seed-sensor kinds, edited on the row-kind touch grid and stored as its
// letters ('_' no seed, 'D' disabled, 'P' population, 'B' blockage) in the
// working set's sensors. OK stores the pattern; Cancel leaves it.

#include <QDialog>
#include <QString>

class CRowSensorConfigPanel;
class QPushButton;

class CRowSensorSetupDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPatternRows = 8;

    explicit CRowSensorSetupDialog(QWidget* parent = nullptr);

    // The stored pattern (eight population rows when none is stored).
    void Load();
    // Stores the grid's kinds as the pattern.
    void Save();

    CRowSensorConfigPanel* GetPanel() const { return m_pPanel; }
    QPushButton* GetOkButton() const { return m_pOk; }
    QPushButton* GetCancelButton() const { return m_pCancel; }
    // The pattern letters of the grid now.
    QString Pattern() const;

    static QChar LetterOf(int kind);
    static int KindOf(QChar letter);

private:
    CRowSensorConfigPanel* m_pPanel;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

#endif
