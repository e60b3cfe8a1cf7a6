/*
 * Shows a long survey job's percentage in a modal dialog, and brackets such a run with a hold that
 * the constructor sets on the site and the destructor releases.
 */
#include "plugins/GDDesign/SurveyProgressBox.h"

#include "core/Operations/LevellingDesign.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

CSurveyProgressBox::CSurveyProgressBox(const QString& caption)
    : m_pDialog(std::make_unique<QProgressDialog>(caption, QString(), 0, 100))
{
    m_pDialog->setObjectName(QStringLiteral("SurveyProgressBox"));
    m_pDialog->setWindowModality(Qt::ApplicationModal);
    m_pDialog->setMinimumDuration(0);
    // Without this and the next call, reaching 100 would reset and hide the dialog while the job
    // still reports to it.
    m_pDialog->setAutoClose(false);
    m_pDialog->setAutoReset(false);
    m_pDialog->setValue(0);
}

CSurveyProgressBox::~CSurveyProgressBox() = default;

void CSurveyProgressBox::SetProgress(int percent)
{
    // A report of 130 shows as 100, one of -5 as 0.
    m_pDialog->setValue(std::clamp(percent, 0, 100));
    QCoreApplication::processEvents();
}

int CSurveyProgressBox::GetValue() const
{
    return m_pDialog->value();
}

CSurveyHold::CSurveyHold(CGradeonSystem* site) : m_pSite(site)
{
    if (m_pSite)
        m_pSite->HoldSurvey(true);
}

CSurveyHold::~CSurveyHold()
{
    if (m_pSite)
        m_pSite->HoldSurvey(false);
}
