#include "plugins/System/SystemDiagnosticsDialog.h"

#include "plugins/System/SystemPlugin.h"

#include <QLabel>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, width, 32);
    return label;
}

} // namespace

SystemDiagnosticsDialog::SystemDiagnosticsDialog(QWidget* parent)
    : CBaseDialog(parent, "SystemDiagnosticsDialog", true)
{
    setFixedSize(640, 480);
    SetTitle(tr("System Diagnostics"));
    MakeLabel(this, "memoryCaption", tr("Available Memory"), 20, 60, 300);
    m_pMemory = MakeLabel(this, "memoryValue", QString(), 330, 60, 290);
    MakeLabel(this, "cardCaption", tr("Free Space on Card"), 20, 100, 300);
    m_pCard = MakeLabel(this, "cardValue", QString(), 330, 100, 290);
    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("okButton"));
    m_pOk->setGeometry(500, 420, 128, 48);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_timer, &QTimer::timeout, this, [this] { timerHandler(); });
    timerHandler();
    m_timer.start(kRefreshMs);
}

void SystemDiagnosticsDialog::timerHandler()
{
    m_pMemory->setText(CSystemPlugin::MemoryText());
    m_pCard->setText(CSystemPlugin::CardSpaceText());
}
