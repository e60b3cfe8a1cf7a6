#ifndef CORE_FORMS_EDITIMPLEMENT_H
#define CORE_FORMS_EDITIMPLEMENT_H

// The list of implements: the current one, new, import and delete, its boom
// setup and the variety setup, and the section-control options (start and
// end overlap, allowable side-to-side overlap, remote log switch). List
// changes act at once; the options, the save to the card and the notice of
// the changed implement happen on OK.

#include "core/GUI/BaseDialog.h"

class CNumberEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

class EditImplement : public CBaseDialog
{
    Q_OBJECT

public:
    // The setting-change notice (message 17) that the current implement changed.
    static constexpr int kImplementChanged = 7;
    static constexpr double kSmallestOverlapLimit = 10.0;

    explicit EditImplement(QWidget* parent = nullptr, const char* name = nullptr);
    ~EditImplement() override;

    // Appends an implement of that name and makes it current; an empty name
    // creates nothing (false).
    bool AddNamedImplement(const QString& name);
    // Removes the current implement when it is not the last one (no question).
    bool RemoveCurrentImplement();
    // The overlap fields' limit for the current implement (metres).
    double OverlapLimit() const;

    QComboBox* ImplementList() const { return m_implementList; }
    QLabel* Description() const { return m_description; }
    QPushButton* NewButton() const { return m_newButton; }
    QPushButton* DeleteButton() const { return m_deleteButton; }
    QPushButton* ImportButton() const { return m_importButton; }
    QPushButton* SettingsButton() const { return m_settingsButton; }
    QPushButton* VarietyButton() const { return m_varietyButton; }
    QPushButton* OkButton() const { return m_okButton; }
    CNumberEdit* OnOverlap() const { return m_onOverlap; }
    CNumberEdit* OffOverlap() const { return m_offOverlap; }
    QSlider* Threshold() const { return m_threshold; }
    QStackedWidget* Options() const { return m_options; }
    QComboBox* RemoteLogging() const { return m_remoteLogging; }
    QLabel* RemoteLoggingLabel() const { return m_remoteLoggingLabel; }

    // Showing the form reloads the list and fits the options to the
    // controllers in use.
    void setVisible(bool visible) override;

public slots:
    void loadImplements();
    void checkIfOkAllowed();
    void ImplementListBox_activated(int index);
    void pushButtonNewImplement_clicked();
    void pushButtonDeleteImplement_clicked();
    void pushButtonImportImplement_clicked();
    void onImplementSettings();
    void pushButtonVarietySetup_clicked();
    void pushButtonOK_clicked();
    void languageChange();

private:
    void updateOverlapRanges();
    void updateDescription();
    void updateOptionsVisibility();

    QPushButton* m_okButton;
    QLabel* m_currentLabel;
    QComboBox* m_implementList;
    QPushButton* m_settingsButton;
    QLabel* m_description;
    QPushButton* m_newButton;
    QPushButton* m_deleteButton;
    QPushButton* m_importButton;
    QPushButton* m_varietyButton;
    QStackedWidget* m_options;
    QLabel* m_onOverlapLabel;
    QLabel* m_thresholdLabel;
    QLabel* m_offOverlapLabel;
    CNumberEdit* m_onOverlap;
    QSlider* m_threshold;
    CNumberEdit* m_offOverlap;
    QLabel* m_remoteLoggingLabel;
    QComboBox* m_remoteLogging;
};

#endif
