#ifndef PLUGINS_MAPPING_MAPPINGSCREEN_H
#define PLUGINS_MAPPING_MAPPINGSCREEN_H

// "Mapping": the run-screen map's orientation and the two thresholds of
// track logging. Reads "Map.IsNorthUp" and the two track-logging
// preferences when it opens and writes them on OK, announcing each change
// on the bus (type 17 value 2 for the orientation, type 11 value 30 for the
// thresholds). GUI thread.

#include "core/GUI/BaseDialog.h"

class CLineEditX;
class QLabel;
class QListWidget;
class QPushButton;

class MappingScreen : public CBaseDialog
{
    Q_OBJECT

public:
    explicit MappingScreen(QWidget* parent = nullptr, const char* name = nullptr);
    ~MappingScreen() override;

    CLineEditX* DistanceField() const { return m_pDistance; }
    CLineEditX* TimeField() const { return m_pTime; }
    QListWidget* OrientationList() const { return m_pOrientation; }

public slots:
    void onOkClick();
    void onCancelClick();
    void languageChange();

private:
    void init();

    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pOrientationLabel = nullptr;
    QListWidget* m_pOrientation = nullptr;
    QLabel* m_pTrackLabel = nullptr;
    QLabel* m_pDistanceLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    QLabel* m_pHelp = nullptr;
    QLabel* m_pDistancePlaceholder = nullptr;
    QLabel* m_pTimePlaceholder = nullptr;
    CLineEditX* m_pDistance = nullptr;
    CLineEditX* m_pTime = nullptr;
};

#endif
