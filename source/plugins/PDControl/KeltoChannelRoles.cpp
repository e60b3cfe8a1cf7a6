// The roles of a manager's channels, fixed when the plugin makes it: the
// one channel the master only monitors, and whether any channel is
// controlled besides it.
#include "plugins/PDControl/Kelto.h"
#include "plugins/PDControl/KeltoPlugin.h"

#include "plugins/PDControl/KeltoConfig.h"

void CKelto::SetMonitorChannel(bool has, int channel, bool valid)
{
    m_monitorChannel = has ? channel : -1;
    m_validMonitorChannel = has && valid;
    m_channelRolesSet = true;
}

void CKelto::SetHasControlChannels(bool has)
{
    m_hasControlChannels = has;
    m_channelRolesSet = true;
}

void CKeltoPlugin::LoadChannelRoles(CKeltoConfig& config)
{
    if (!m_pKelto)
        return;
    // A monitored channel counts when the model has it and it carries a
    // product; the channels with a product less that one are controlled.
    const int monitor = config.GetMonitorChannel();
    const bool valid = monitor >= 0 && monitor < CKelto::GetChannelCountForModel(config.GetCurrentWSMTModel()) &&
                       config.ChannelHasMaterial(monitor);
    m_pKelto->SetMonitorChannel(monitor >= 0, monitor, valid);
    const int controlled = config.CountChannelsWithMaterial() - (valid ? 1 : 0);
    m_pKelto->SetHasControlChannels(controlled > 0);
}
