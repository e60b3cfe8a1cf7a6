#include "plugins/PDControl/KeltoCalibrationDialog.h"

#include "plugins/PDControl/KeltoConfig.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoCalibrationDialog", text);
}

} // namespace

KeltoCalibrationDialog::KeltoCalibrationDialog(QWidget* parent, const char* name)
    : CBaseCalibrationDialog(parent, name ? name : "KeltoCalibrationDialog", true)
{
    setFixedSize(640, 480);
    m_pItems = new QTreeWidget(this);
    m_pItems->setObjectName("calibrationItems");
    m_pItems->setColumnCount(1);
    m_pItems->setHeaderHidden(true);
    m_pItems->setGeometry(10, kTitleHeight + 8, 620, 370);
    m_pStatusText = new QLabel(this);
    m_pStatusText->setObjectName("statusText");
    QFont bold = m_pStatusText->font();
    bold.setPointSize(10);
    bold.setBold(true);
    m_pStatusText->setFont(bold);
    m_pStatusText->setGeometry(10, 420, 480, 50);
    m_pOk = new QPushButton(this);
    m_pOk->setObjectName("okButton");
    m_pOk->setGeometry(510, 420, 120, 50);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    languageChange();
    SetTitle(Tr("Multi-Application Control Calibration"));
    buildItems();
}

KeltoCalibrationDialog::~KeltoCalibrationDialog() = default;

void KeltoCalibrationDialog::languageChange()
{
    setWindowTitle(Tr("Multi-Application Control"));
    m_pOk->setText(Tr("OK"));
}

void KeltoCalibrationDialog::buildItems()
{
    m_pItems->clear();
    CKeltoConfig config;
    for (int channel = 0; channel < 4; ++channel) {
        if (!config.GetChannelNode(channel) || !config.ChannelHasMaterial(channel))
            continue;
        auto* item = new QTreeWidgetItem(m_pItems, QStringList(config.GetChannelTitle(channel)));
        item->setData(0, Qt::UserRole, channel);
        // A channel groups its calibrations; it opens nothing itself.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
}

bool KeltoCalibrationDialog::HandleEvent(QEvent* event)
{
    ++m_events;
    return m_calibrationDialog ? m_calibrationDialog->HandleEvent(event) : false;
}

void KeltoCalibrationDialog::OnPosition(const SGPSData& fix)
{
    ++m_positions;
    if (m_calibrationDialog)
        m_calibrationDialog->OnPosition(fix);
}

void KeltoCalibrationDialog::ShowStatus(const QString& text)
{
    m_pStatusText->setText(text);
}
