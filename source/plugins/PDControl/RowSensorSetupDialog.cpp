#include "plugins/PDControl/RowSensorSetupDialog.h"

#include "plugins/PDControl/KeltoConfig.h"
#include "plugins/PDControl/RowSensorConfigPanel.h"

#include "core/ConfigGroups/ConfigStore.h"
#include "utilities/Configuration.h"
#include "utilities/FontsAndPalettes.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CRowSensorSetupDialog", text);
}

} // namespace

CRowSensorSetupDialog::CRowSensorSetupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("CRowSensorSetupDialog");
    setWindowTitle(Tr("Row Sensors"));
    resize(640, 480);
    auto* title = new QLabel(Tr("Row Sensors"), this);
    title->setObjectName("title");
    title->setFont(kFontHelvetica24Bold);
    title->setGeometry(10, 8, 620, 36);
    auto* hint = new QLabel(Tr("Touch a row to change its sensor."), this);
    hint->setObjectName("hint");
    hint->setGeometry(10, 48, 620, 24);
    m_pPanel = new CRowSensorConfigPanel(this);
    m_pPanel->setGeometry(10, 80, 8 + kPatternRows * CRowSensorConfigPanel::kCellWidth,
                          8 + CRowSensorConfigPanel::kCellHeight);
    m_pPanel->SetCycleLimit(kPatternRows);
    m_pPanel->SetNoSeedAllowed(true);
    m_pOk = new QPushButton(Tr("OK"), this);
    m_pOk->setObjectName("okButton");
    m_pOk->setGeometry(420, 420, 100, 48);
    m_pCancel = new QPushButton(Tr("Cancel"), this);
    m_pCancel->setObjectName("cancelButton");
    m_pCancel->setGeometry(530, 420, 100, 48);
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    Load();
}

QChar CRowSensorSetupDialog::LetterOf(int kind)
{
    switch (kind) {
    case CRowSensorConfigPanel::eDisabled: return 'D';
    case CRowSensorConfigPanel::ePopulation: return 'P';
    case CRowSensorConfigPanel::eBlockage: return 'B';
    default: return '_';
    }
}

int CRowSensorSetupDialog::KindOf(QChar letter)
{
    if (letter == '_')
        return CRowSensorConfigPanel::eNoSeed;
    if (letter == 'D')
        return CRowSensorConfigPanel::eDisabled;
    if (letter == 'B')
        return CRowSensorConfigPanel::eBlockage;
    return CRowSensorConfigPanel::ePopulation;
}

void CRowSensorSetupDialog::Load()
{
    CKeltoConfig config;
    ConfigItem* sensors = config.GetSensorsNode(false);
    QString pattern = sensors ? QString::fromStdString(sensors->getString("row_sensors.boom_pattern", "")) : QString();
    if (pattern.size() > kPatternRows) {
        CProgramLog::Log(eLogWarning, "Row sensor pattern of %d rows: the first %d are edited",
                         static_cast<int>(pattern.size()), kPatternRows);
        pattern.truncate(kPatternRows);
    }
    const int rows = pattern.isEmpty() ? kPatternRows : static_cast<int>(pattern.size());
    m_pPanel->SetRows(0, 1);
    m_pPanel->SetRows(rows, 1);
    for (int i = 0; i < pattern.size(); ++i)
        m_pPanel->SetRowState(i, KindOf(pattern.at(i)));
}

QString CRowSensorSetupDialog::Pattern() const
{
    QString pattern;
    for (int i = 0; i < m_pPanel->GetRowCount(); ++i)
        pattern += LetterOf(m_pPanel->GetRowState(i));
    return pattern;
}

void CRowSensorSetupDialog::Save()
{
    CKeltoConfig config;
    ConfigItem* sensors = config.GetSensorsNode(true);
    if (!sensors) {
        CProgramLog::Log(eLogWarning, "Row sensor pattern not stored: no working set");
        return;
    }
    sensors->setString("row_sensors.boom_pattern", Pattern().toStdString());
    ConfigStore::SaveGroup("VRWorkingSets");
}
