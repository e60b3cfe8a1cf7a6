#include "plugins/PDControl/KeltoDiagnosticsDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoErrorHistory.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoDiagnosticsDialog", text);
}

} // namespace

KeltoDiagnosticsDialog::KeltoDiagnosticsDialog(QWidget* parent, const char* name)
    : CBaseDialog(parent, name ? name : "KeltoDiagnosticsDialog", true)
{
    setFixedSize(640, 480);
    m_pModel = new QLabel(this);
    m_pModel->setObjectName("wsmtModel");
    m_pModel->setTextFormat(Qt::PlainText);
    m_pModel->setGeometry(10, kTitleHeight + 8, 620, 30);
    m_pComms = new QLabel(this);
    m_pComms->setObjectName("wsmtComms");
    m_pComms->setTextFormat(Qt::PlainText);
    m_pComms->setGeometry(10, kTitleHeight + 44, 620, 30);
    m_pFaultLog = new QPushButton(this);
    m_pFaultLog->setObjectName("faultLogButton");
    m_pFaultLog->setGeometry(10, 420, 160, 50);
    m_pDone = new QPushButton(this);
    m_pDone->setObjectName("doneButton");
    m_pDone->setGeometry(510, 420, 120, 50);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &KeltoDiagnosticsDialog::onTimeout);
    connect(m_pFaultLog, &QPushButton::clicked, this, &KeltoDiagnosticsDialog::onViewFaultLogClick);
    connect(m_pDone, &QPushButton::clicked, this, &KeltoDiagnosticsDialog::onDoneClick);
    languageChange();
    SetTitle(Tr("Multi-Application Control Diagnostics"));
    m_pTimer->start(kRefreshMs);
}

KeltoDiagnosticsDialog::~KeltoDiagnosticsDialog() = default;

void KeltoDiagnosticsDialog::languageChange()
{
    setWindowTitle(Tr("KeltoDiagnosticsDialog"));
    m_pFaultLog->setText(Tr("Fault Log"));
    m_pDone->setText(Tr("Done"));
}

void KeltoDiagnosticsDialog::setKeltoController(CKelto* kelto)
{
    m_pKelto = kelto;
    onTimeout();
}

void KeltoDiagnosticsDialog::onTimeout()
{
    if (!m_pKelto) {
        m_pModel->setText(Tr("No WSMT"));
        m_pComms->clear();
        return;
    }
    m_pModel->setText(CKelto::GetSystemModelName(m_pKelto->GetSystemModel()));
    m_pComms->setText(m_pKelto->IsCommsActive() ? Tr("WSMT online") : Tr("WSMT offline"));
}

void KeltoDiagnosticsDialog::onViewFaultLogClick()
{
    KeltoErrorHistory history(nullptr, nullptr, m_pPlugin);
    history.exec();
}

void KeltoDiagnosticsDialog::onDoneClick()
{
    m_pTimer->stop();
    accept();
}
