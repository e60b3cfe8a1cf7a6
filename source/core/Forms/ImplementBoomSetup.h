#ifndef CORE_FORMS_IMPLEMENTBOOMSETUP_H
#define CORE_FORMS_IMPLEMENTBOOMSETUP_H

// The boom setup of one implement: mount type, swath width, rows, antenna
// offsets, application width, sections (by width, or by rows where the
// product control switches rows) and fence nozzles. The form works on a
// copy of the implement and adapts its limits to the section controller in
// use; OK writes the copy back, with the limits applied, and saves the
// implements; Cancel leaves the implement as it was.
//
// Use: ImplementBoomSetup form(parent); form.SetUp(); form.exec();

#include "core/GUI/BaseDialog.h"
#include "core/Forms/ImplementFormServices.h"
#include "core/Operations/Implement.h"

#include <array>

class CLineEditX;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

class ImplementBoomSetup : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxSections = CImplement::kMaxSections;
    static constexpr int kMaxRows = 214;
    // Section fields on one page of the strip: each is wide enough for the
    // longest width it takes ("1000' 0.0"" in the body text's 16 pixels).
    // More sections are shown in as few pages as hold them, of even sizes.
    static constexpr int kSectionsPerPage = 7;
    static constexpr int kCanBoomSectionLimit = 10;

    explicit ImplementBoomSetup(QWidget* parent = nullptr, const char* name = nullptr);
    ~ImplementBoomSetup() override;

    // Takes a copy of the implement (the current one when null) and sets the
    // form up for the controllers in use. False when there is no implement.
    bool SetUp(CImplement* implement = nullptr);

    const CImplement& Edited() const { return m_edit; }
    int MaxSections() const { return m_maxSections; }
    bool IsRowsMode() const { return m_rowsMode; }
    bool SectionsEditable() const { return m_sectionsEditable; }
    // The page of section fields shown (0 the first) and the pages there
    // are (1 without paging).
    int Page() const { return m_page; }
    int PageCount() const;
    int RowsOfSection(int i) const;
    // The field of section i while it exists (null otherwise).
    CLineEditX* SectionField(int i) const;

    CLineEditX* SectionCountField() const { return m_sectionCount; }
    CLineEditX* SwathWidthField() const { return m_swathWidth; }
    CLineEditX* RowCountField() const { return m_rowCount; }
    CLineEditX* ApplicationWidthField() const { return m_applicationWidth; }
    CLineEditX* FrontBackField() const { return m_frontBackOffset; }
    CLineEditX* LeftRightField() const { return m_leftRightOffset; }
    QComboBox* TypeBox() const { return m_type; }
    QPushButton* LeftFence() const { return m_leftFence; }
    QPushButton* RightFence() const { return m_rightFence; }
    QPushButton* LeftArrow() const { return m_leftArrow; }
    QPushButton* RightArrow() const { return m_rightArrow; }
    QPushButton* OkButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QLabel* InfoMessage() const { return m_infoMessage; }
    QFrame* SectionStrip() const { return m_sectionEditors; }
    QWidget* TopView() const { return m_topView; }

public slots:
    void onOkClick();
    void onImplementEdit() { handleImplementEdit(false); }
    void onRowCountEdit() { handleImplementEdit(false); }
    void onSectionEdit() { handleImplementEdit(true); }
    void handleImplementEdit(bool force);
    void onApplicationWidthEdit();
    void onMountTypeEdit(int index);
    void rightArrow_clicked();
    void leftArrow_clicked();
    void updateInfoText(bool force);
    void updateSectionWidthsFromAssignedRows(bool force);
    void updateSectionRowAssignments();
    void languageChange();

private:
    enum ESerial { eNoSerial, eRaven, eMidTech };

    void configureForControllers();
    // Takes the serial controller's layout; false while it has not reported
    // its section count (the implement's own layout stays then).
    bool fetchSerialLayout();
    void createSectionEditors(int first, int count);
    void deleteSectionEditors();
    void rebuildSectionEditors();
    void assignRowsFromWidths();
    int assignedRows() const;
    void showSectionCount(bool shown);
    // The first section and the number of sections of a page.
    int PageFirst(int page) const;
    int PageSize(int page) const;

    CImplement m_edit;
    CImplement* m_target = nullptr;
    int m_maxSections = kMaxSections;
    bool m_sectionsEditable = false;
    bool m_rowsMode = false;
    int m_page = 0;
    // The sections whose fields the strip shows, for the top view's lead
    // lines (the whole implement without paging).
    int m_shownFirst = 0;
    int m_shownCount = 0;
    bool m_serialFields = false; // section fields read-only
    ESerial m_serial = eNoSerial;
    QString m_serialName;
    std::array<int, kMaxSections> m_rowsPerSection{};
    std::array<CLineEditX*, kMaxSections> m_sectionFields{};

    QWidget* m_topView;
    QLabel* m_typeLabel;
    QComboBox* m_type;
    QLabel* m_leftRightLabel;
    QLabel* m_swathWidthLabel;
    QLabel* m_frontBackLabel;
    QLabel* m_rowCountLabel;
    QFrame* m_sectionEditors;
    QPushButton* m_leftFence;
    QPushButton* m_rightFence;
    QPushButton* m_leftArrow;
    QPushButton* m_rightArrow;
    QLabel* m_applicationWidthLabel;
    QLabel* m_sectionCountLabel;
    QLabel* m_infoMessage;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    CLineEditX* m_sectionCount;
    CLineEditX* m_leftRightOffset;
    CLineEditX* m_frontBackOffset;
    CLineEditX* m_applicationWidth;
    CLineEditX* m_swathWidth;
    CLineEditX* m_rowCount;
};

#endif
