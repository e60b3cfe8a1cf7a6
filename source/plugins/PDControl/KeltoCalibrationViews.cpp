// Copies of the manager's records for the calibration forms, taken under the
// manager's mutex: the pump thread writes the records as reports arrive.
#include "plugins/PDControl/Kelto.h"

CKelto::SCalibrationChannel CKelto::GetCalibrationChannel(int channel)
{
    SCalibrationChannel copy;
    if (channel < 0 || channel >= kChannelCount)
        return copy;
    CKeltoLocker guard(m_mutex);
    const CPDChannel& record = m_channels[channel];
    copy.type = record.GetType();
    copy.driveType = record.m_driveType;
    copy.sectionCount = record.GetSectionCount();
    copy.sectionOnMask = record.m_sectionOnMask;
    copy.actualFlow = record.m_actualFlow;
    copy.resultReports = record.m_calibrationResultReports;
    copy.pwmHidden = record.m_driveType == 1 || record.m_driveType == 2;
    return copy;
}

CLiquidPressureSensor CKelto::GetLiquidPressureCopy(int sensor)
{
    if (sensor < 0 || sensor >= kLiquidPressureSensorCount)
        return CLiquidPressureSensor();
    CKeltoLocker guard(m_mutex);
    return m_liquidPressureSensors[sensor];
}
