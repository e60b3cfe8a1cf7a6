#ifndef PLUGINS_GDDESIGN_SURVEYPROGRESSBOX_H
#define PLUGINS_GDDESIGN_SURVEYPROGRESSBOX_H

// The progress box the survey's long jobs (the triangulation) report to: a
// modal progress dialog that keeps the screen alive by letting the GUI
// process pending events at each step. Its cancel button stops nothing.

#include "core/Operations/Delaunay.h"

#include <QString>

#include <memory>

class CGradeonSystem;
class QProgressDialog;

// Holds the site's survey while a long run over it lets events through:
// points recorded meanwhile wait and join the survey when the hold goes.
class CSurveyHold
{
public:
    explicit CSurveyHold(CGradeonSystem* site);
    ~CSurveyHold();
    CSurveyHold(const CSurveyHold&) = delete;
    CSurveyHold& operator=(const CSurveyHold&) = delete;

private:
    CGradeonSystem* m_pSite;
};

class CSurveyProgressBox : public ISurveyProgress
{
public:
    explicit CSurveyProgressBox(const QString& caption);
    ~CSurveyProgressBox() override;
    CSurveyProgressBox(const CSurveyProgressBox&) = delete;
    CSurveyProgressBox& operator=(const CSurveyProgressBox&) = delete;

    void SetProgress(int percent) override;
    int GetValue() const;

private:
    std::unique_ptr<QProgressDialog> m_pDialog;
};

#endif
