// The product-control plugin's checks of the implement against the section
// outputs the master's modules offer.
#include "plugins/PDControl/KeltoPlugin.h"

#include "core/Bus/MessagingProtocol.h"
#include "core/Operations/Implement.h"
#include "core/Operations/Coverage/OperationsManager.h"
#include "plugins/PDControl/KeltoConfig.h"

#include <QCoreApplication>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("CKeltoPlugin", text);
}

} // namespace

bool CKeltoPlugin::CheckSectionOutputs(const CImplement* implement)
{
    if (!implement)
        implement = COperationsManager::CurrentImplement();
    if (!m_pKelto || !implement)
        return false;
    int boomSections = 0;
    int clutchOutputs = 0;
    const int outputs = CKeltoConfig().GetMaxSectionOutputs(boomSections, clutchOutputs);
    const int sections = implement->getSectionCount();
    // A single output switches the whole implement: nothing to compare.
    if (outputs <= 1 || sections == outputs || m_pKelto->IsSectionOutputCheckDone())
        return false;
    QString text = Tr("The number of section outputs (%NUM1%) does not match the number of implement sections "
                      "(%NUM2%).<br><br>Please review section details in Implement Setup and Module Setup.");
    text.replace("%NUM1%", QString::number(outputs)).replace("%NUM2%", QString::number(sections));
    PostWarningBox(QStringLiteral("Multi-Application Control"), text, -1);
    return true;
}

SProductSectionReport CKeltoPlugin::ImplementFormReport()
{
    SProductSectionReport report;
    CKeltoConfig config;
    report.m_sectionControl = config.UsesSectionControl(report.m_boomSections, report.m_clutchOutputs);
    report.m_coverageSwitching = config.IsCoverageSwitchingOn();
    return report;
}

bool CKeltoPlugin::CheckRowsToSections(const CImplement* implement)
{
    if (!implement)
        implement = COperationsManager::CurrentImplement();
    if (!m_pKelto || !implement)
        return false;
    CKeltoConfig config;
    int boomSections = 0;
    int clutchOutputs = 0;
    if (!config.UsesSectionControl(boomSections, clutchOutputs) || clutchOutputs <= 0)
        return false;
    const double width = implement->getApplicationWidth();
    const int sections = implement->getSectionCount();
    const int rows = implement->getRows();
    int sum = -1;
    if (sections > 0 && rows > 0 && width > 0.0) {
        sum = 0;
        // One section per clutch output; an output beyond the implement's
        // sections has no width and so no rows.
        for (int i = 0; i < clutchOutputs; ++i) {
            const double sectionWidth = i < sections ? implement->getSectionWidth(i) : 0.0;
            if (sectionWidth > 0.0)
                sum += static_cast<int>(rows * sectionWidth / width + 0.5);
        }
    }
    if (sum == rows)
        return false;
    PostWarningBox(Tr("Rows to Sections mis-map!"),
                   Tr("Please be aware that the number of rows assigned to sections does not match the number of "
                      "implement rows.<br><br>You may need to review the sections in the Implement Setup."),
                   -1);
    return true;
}
