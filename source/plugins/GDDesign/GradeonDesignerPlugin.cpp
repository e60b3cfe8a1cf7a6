#include "plugins/GDDesign/GradeonDesignerPlugin.h"

#include "core/Operations/LevellingDesign.h"
#include "plugins/GDDesign/AutoFitDesignDialog.h"
#include "plugins/GDDesign/AutoFitSetupDialog.h"
#include "plugins/GDDesign/SurveyProgressBox.h"
#include "utilities/ProgramLog.h"

#include <QCoreApplication>

#include <memory>

CGradeonDesignerPlugin::CGradeonDesignerPlugin() : CPlugin("Gradeon Survey/Design", 14, QPixmap())
{
}

void CGradeonDesignerPlugin::start()
{
    // Nothing runs yet: the plugin's threads and run-screen items come with its
    // own subsystem. Starting it must still be harmless.
}

bool CGradeonDesignerPlugin::TriangulateSurvey(CGradeonSystem* site, ISurveyProgress* progress)
{
    if (!site)
        return false;
    std::unique_ptr<CSurveyProgressBox> own;
    if (!progress) {
        own = std::make_unique<CSurveyProgressBox>(
            QCoreApplication::translate("CGradeonDesignerPlugin", "Triangulating the survey..."));
        progress = own.get();
    }
    bool triangulated = false;
    // The progress box lets events through: recordings wait for the end.
    site->HoldSurvey(true);
    site->EditSurvey([&](CSurveyMesh& mesh) {
        if (!mesh.IsTriangulated())
            mesh.Triangulate(progress);
        triangulated = mesh.IsTriangulated();
    });
    site->HoldSurvey(false);
    if (!triangulated)
        CProgramLog::Log(eLogWarning, "Survey: no triangles inside the boundary");
    return triangulated;
}

void CGradeonDesignerPlugin::runSetup(bool noFieldOpen, int page)
{
    Q_UNUSED(noFieldOpen);
    if (page == 0)
        RunSurveySetup();
}

void CGradeonDesignerPlugin::RunSurveySetup()
{
    AutoFitSetupDialog dialog;
    dialog.exec();
}

bool CGradeonDesignerPlugin::RunAutoFit(CGradeonSystem* site, CPluginManager* plugins)
{
    if (!site)
        return false;
    TriangulateSurvey(site);
    AutoFitDesignDialog dialog;
    dialog.SetPluginManager(plugins);
    dialog.setGDSystem(site);
    dialog.exec();
    return true;
}
