#include "plugins/PDControl/FillDiskDialog.h"

#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/MasterSwitchDialog.h"
#include "utilities/ProgramLog.h"

#include <QLabel>

CFillDiskDialog::CFillDiskDialog(QWidget* parent, const char* name) : CBaseCalibrationDialog(parent, name, true)
{
    setObjectName(name ? QString::fromLatin1(name) : QString("CFillDiskDialog"));
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName("statusLabel");
    m_pStatus->setGeometry(8, 40, 624, 32);
}

void CFillDiskDialog::ShowStatus(const QString& text)
{
    m_pStatus->setText(text);
}

CFillDiskDialog::~CFillDiskDialog()
{
    Finish();
}

bool CFillDiskDialog::Prepare(CKelto& kelto, int channel)
{
    if (kelto.IsMasterSwitchOn()) {
        CProgramLog::Log(eLogDetail, "Fill disk waits for the master switch to be turned off");
        CMasterSwitchDialog box(this, CMessageBox::eRetry, CMessageBox::eCancel, &kelto);
        box.Exec();
        if (kelto.IsMasterSwitchOn())
            return false;
    }
    m_pKelto = &kelto;
    SetChannel(channel);
    StartCalibration();
    kelto.StartFillDisk(channel < 0 ? 0 : channel + 1, this);
    return true;
}

void CFillDiskDialog::NextStep()
{
    if (m_pKelto)
        m_pKelto->StartFillDisk(0, nullptr);
}

void CFillDiskDialog::Finish()
{
    if (!m_pKelto)
        return;
    if (m_pKelto->GetFillDiskDialog() == this)
        m_pKelto->StopFillDisk(true);
    m_pKelto = nullptr;
}
