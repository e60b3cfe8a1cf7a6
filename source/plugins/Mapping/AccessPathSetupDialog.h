#ifndef PLUGINS_MAPPING_ACCESSPATHSETUPDIALOG_H
#define PLUGINS_MAPPING_ACCESSPATHSETUPDIALOG_H

// "Access Path Setup": the guidance path library's tramline values (swaths
// between access paths, path width, swaths in the first group and the A-B
// line's place in it) and whether guidance goes to the swaths or to the
// access paths. Read from the library when the form opens, written back on
// Ok only. GUI thread.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QComboBox;
class QLabel;
class QPushButton;

class AccessPathSetupDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit AccessPathSetupDialog(QWidget* parent = nullptr, const char* name = nullptr);
    ~AccessPathSetupDialog() override;

    CLineEditX* PeriodField() const { return m_pPeriod; }
    CLineEditX* WidthField() const { return m_pWidth; }
    CLineEditX* FirstGroupField() const { return m_pFirstGroup; }
    CLineEditX* LinePlaceField() const { return m_pLinePlace; }
    QComboBox* GuideToBox() const { return m_pGuideTo; }

public slots:
    void onValueChanged();
    void onOkClick();
    void onCancelClick();
    void languageChange();

private:
    void init();

    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pWhyNotOk = nullptr;
    QLabel* m_pPeriodLabel = nullptr;
    QLabel* m_pWidthLabel = nullptr;
    QLabel* m_pFirstGroupLabel = nullptr;
    QLabel* m_pLinePlaceLabel = nullptr;
    QLabel* m_pGuideToLabel = nullptr;
    QComboBox* m_pGuideTo = nullptr;
    CLineEditX* m_pPeriod = nullptr;
    CLineEditX* m_pWidth = nullptr;
    CLineEditX* m_pFirstGroup = nullptr;
    CLineEditX* m_pLinePlace = nullptr;
};

#endif
