// Backup and restore of the product-control setup from the setup hub.

#include "plugins/PDControl/KeltoSetupDialog.h"

#include <QPushButton>
#include <QTimer>

void KeltoSetupDialog::onBackupConfigClick() {}

void KeltoSetupDialog::onRestoreConfigClick() {}

void KeltoSetupDialog::onTimeout() {}

void KeltoSetupDialog::createSaveFolder() {}

QString KeltoSetupDialog::selectConfigFile() { return QString(); }

void KeltoSetupDialog::backupConfig() {}

void KeltoSetupDialog::restoreConfig() {}

void KeltoSetupDialog::setSequenceButtonsEnabled(bool enabled)
{
    m_pOk->setEnabled(enabled);
    m_pBackupConfig->setEnabled(enabled);
    m_pRestoreConfig->setEnabled(enabled);
}
