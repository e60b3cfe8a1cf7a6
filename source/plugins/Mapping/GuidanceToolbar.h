#ifndef PLUGINS_MAPPING_GUIDANCETOOLBAR_H
#define PLUGINS_MAPPING_GUIDANCETOOLBAR_H

// The guidance toolbar of the Mapping plugin's page: eight small pages in
// the plugin's stack, one visible at a time, with which the driver starts a
// pattern, sets its A and B points, records paths and headlands, completes
// or cancels a definition and returns to guidance. Every press becomes an
// operator command (bus type 0) or an operation event (bus type 11) for the
// pattern generation thread. GUI thread only.
//
// Pages: 0 guidance, 1 A-B definition, 2 curve definition, 3 headland
// recording, 4 headland infill line, 5 pivot definition, 6 FreeForm
// guidance, 7 FreeForm definition. A button is found by its kind (below)
// and page; page kVisiblePage means the page shown now.

#include "libs/fpl/base/FPLTypes.h"
#include "plugins/Mapping/MappingPlugin.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <vector>

class CSwathSetup;

class CGuidanceToolbar : public QObject, public CMappingPagePart
{
    Q_OBJECT

public:
    enum EButtonKind {
        eSwaths = 0,
        eSkip = 1,
        ePause = 2,
        eCancel = 3,
        eSetA = 4,
        eSetB = 5,
        eDone = 6,
        eRecord = 7,
        eInfill = 8,
    };
    enum EPage {
        ePageGuidance = 0,
        ePageABLine = 1,
        ePageCurve = 2,
        ePageHeadland = 3,
        ePageInfill = 4,
        ePagePivot = 5,
        ePageFreeFormGuide = 6,
        ePageFreeFormDefine = 7,
    };
    static constexpr int kVisiblePage = 8;
    // How far B lies from A along the A+ heading.
    static constexpr double kAPlusDistance = 5000.0;
    // The longest distance from a pivot's B point to the field edge (half a mile).
    static constexpr double kPivotEdgeLimit = 804.672;

    // What the swath management form answered: accepted, the stored swath
    // chosen (-1 a new pattern), FreeForm paths to be loaded, the line
    // feature type to guide to.
    struct SSwathChoice
    {
        bool m_bAccepted = false;
        int m_SelectedSwath = -1;
        bool m_bLoadRequested = false;
        int m_LineFeatureId = -1;
    };
    // Runs the swath management form modally; the program installs it where
    // the form lives. Without one the form is taken as cancelled.
    typedef std::function<SSwathChoice()> SwathFormRunner;
    static void SetSwathFormRunner(SwathFormRunner runner);

    explicit CGuidanceToolbar(CMappingPlugin* plugin);
    ~CGuidanceToolbar() override;

    // The button of the kind on the page (kVisiblePage: the page shown now),
    // null where the page has none.
    QPushButton* Button(int kind, int page = kVisiblePage) const;
    int VisiblePage() const;
    void RaisePage(int page);

    // True for a point with an unset east or north.
    static bool IsNullPoint(const ENUPoint& point);

    // Captions of the Swaths button, following the definition state.
    void RefreshSwathsCaption();

    // CMappingPagePart
    void Refresh() override;
    void FieldOpened() override;
    void FieldClosing() override;
    void CoreUIEvent(int id) override;
    void ViewControlEvent(int id) override;

public slots:
    void onSwathsClick();
    void onAutoRecordClick();
    void onCancelClick();
    void onCompleteClick();
    void onSetAClick();
    void onSetBClick();
    void onInfillClick();
    void onFreeFormToDefineClick();
    void onFreeFormToGuideClick();
    void onFreeFormDefineClick();
    void onFreeFormSetBClick();

private:
    QPushButton* AddButton(QWidget* page, int pageIndex, int kind, const char* caption, int x, int width,
                           const char* slot);
    void BuildPages();
    void RefreshRecord(bool publish);
    void CancelDefinition(bool publish);
    // A at the vehicle, shifted by the antenna's left/right offset.
    ENUPoint VehiclePoint() const;
    void SendPoint(int command);
    void SendCommand(int command);
    void SendOperationEvent(int event);
    void CloseOperatorPrompt();
    static bool IsOn(const QPushButton* button) { return button && button->isChecked(); }
    static void SetOn(QPushButton* button, bool on);
    static void Enable(QPushButton* button, bool on);
    bool FreeFormPathStored() const;
    bool NextPathAllowed() const;

    CMappingPlugin* m_pPlugin;
    // The buttons by their window id (the plugin keeps the ids by page and kind).
    std::vector<QPointer<QPushButton>> m_Buttons;
    // Whether the library holds a FreeForm path, as last read.
    mutable bool m_bFreeFormPathStored = false;
};

#endif
