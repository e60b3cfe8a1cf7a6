#include "plugins/PDControl/KeltoErrorHistory.h"

#include "plugins/PDControl/KeltoPlugin.h"

#include "platform/Paths.h"
#include "utilities/FaultLogFile.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("KeltoErrorHistory", text);
}

} // namespace

KeltoErrorHistory::KeltoErrorHistory(QWidget* parent, const char* name, CKeltoPlugin* plugin)
    : CBaseDialog(parent, name ? name : "KeltoErrorHistory", true), m_pPlugin(plugin)
{
    setFixedSize(640, 480);
    m_pList = new QListWidget(this);
    m_pList->setObjectName("errorList");
    m_pList->setGeometry(10, 10, 620, 400);
    m_pClear = new QPushButton(this);
    m_pClear->setObjectName("clearButton");
    m_pClear->setGeometry(10, 420, 120, 50);
    m_pDone = new QPushButton(this);
    m_pDone->setObjectName("doneButton");
    m_pDone->setGeometry(510, 420, 120, 50);
    connect(m_pDone, &QPushButton::clicked, this, &KeltoErrorHistory::onDoneClick);
    connect(m_pClear, &QPushButton::clicked, this, &KeltoErrorHistory::onClearClick);
    languageChange();
    fillList();
}

void KeltoErrorHistory::languageChange()
{
    setWindowTitle(Tr("KeltoErrorHistory"));
    m_pDone->setText(Tr("Done"));
    m_pClear->setText(Tr("Clear"));
}

void KeltoErrorHistory::fillList()
{
    m_pList->clear();
    // The file the plugin writes, read afresh so the list shows what is on
    // the card.
    const CFaultLogFile log(Platform::Path(CKeltoPlugin::kFaultLogPath));
    const QList<SFaultLogEntry>& entries = log.GetEntries();
    for (int i = entries.size() - 1; i >= 0; --i)
        m_pList->addItem(entries[i].m_time.toString("yyyy-MM-dd hh:mm:ss") + "  " + entries[i].m_text);
}

void KeltoErrorHistory::onDoneClick()
{
    accept();
}

void KeltoErrorHistory::onClearClick()
{
    if (m_pPlugin)
        m_pPlugin->ClearFaultLog();
    fillList();
}
