#ifndef PLUGINS_MAPPING_FEATUREEDITFORMS_H
#define PLUGINS_MAPPING_FEATUREEDITFORMS_H

// The forms that edit one entry of a feature dictionary: "Select Feature
// Color" (the 16 palette colours), "Edit Point Feature", "Edit Line
// Feature" and "Edit Area Feature". An edit form works on its own copy of
// the entry and puts it back into the dictionary when OK closes it, the
// chosen colour included; Cancel leaves the dictionary as it was. The
// caller writes the dictionary file. GUI thread.

#include "core/GUI/BaseDialog.h"

#include <QColor>

#include <memory>

class CFeatureDictionary;
class CLineEditX;
class QComboBox;
class QLabel;
class QPushButton;
struct SFeatureDictionaryEntry;

class FormFeatureColor : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kColours = 16;

    explicit FormFeatureColor(QWidget* parent = nullptr, const char* name = nullptr);

    // Valid after the form closed accepted.
    int GetColorIndex() const { return m_index; }
    QPushButton* ColourButton(int index) const;
    static QColor PaletteColour(int index);

public slots:
    void pushButtonCancel_clicked();
    void ColourChosen(int index);
    void languageChange();

private:
    int m_index = -1;
    QPushButton* m_pButtons[kColours] = {};
    QPushButton* m_pCancel = nullptr;
};

// The part the three edit forms share: the entry copy, its colour button,
// the name field, OK and Cancel.
class CFeatureEditForm : public CBaseDialog
{
    Q_OBJECT

public:
    ~CFeatureEditForm() override;

    // Loads entry index of the dictionary; false (the form stays empty and
    // OK does nothing) for an index out of range or an entry of another kind.
    bool SetFeature(CFeatureDictionary* dictionary, int index);
    CLineEditX* NameField() const { return m_pName; }
    QPushButton* ColorButton() const { return m_pColor; }
    // The form's copy of the entry (null before SetFeature).
    const SFeatureDictionaryEntry* Entry() const { return m_pEntry.get(); }

public slots:
    void pushButtonColor_clicked();
    void pushButtonOK_clicked();
    void pushButtonCancel_clicked();

protected:
    CFeatureEditForm(QWidget* parent, const char* name, int entryType);
    // A designer placeholder: a read-only line in light grey.
    QWidget* Placeholder(const char* name, const QRect& geometry);
    void MakeName(const QString& prompt, const QRect& placeholder);
    void MakeCommonButtons(const QRect& color);
    virtual void Load(const SFeatureDictionaryEntry& entry) = 0;
    virtual void Store(SFeatureDictionaryEntry& entry) = 0;
    void PaintColour();

    int m_entryType;
    CFeatureDictionary* m_pDictionary = nullptr;
    int m_index = -1;
    std::unique_ptr<SFeatureDictionaryEntry> m_pEntry;
    CLineEditX* m_pName = nullptr;
    QPushButton* m_pColor = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

class FormPointFeature : public CFeatureEditForm
{
    Q_OBJECT

public:
    explicit FormPointFeature(QWidget* parent = nullptr, const char* name = nullptr);
    ~FormPointFeature() override;

    CLineEditX* AlarmField() const { return m_pAlarm; }
    CLineEditX* WarningField() const { return m_pWarning; }
    QPushButton* AverageButton() const { return m_pAverage; }

public slots:
    void pushButtonAveragePosition_toggled(bool on);
    void languageChange();

protected:
    void Load(const SFeatureDictionaryEntry& entry) override;
    void Store(SFeatureDictionaryEntry& entry) override;

private:
    CLineEditX* m_pAlarm = nullptr;
    CLineEditX* m_pWarning = nullptr;
    CLineEditX* m_pSampling = nullptr;
    QPushButton* m_pAverage = nullptr;
    QLabel* m_pLabels[5] = {};
};

class FormLineFeature : public CFeatureEditForm
{
    Q_OBJECT

public:
    explicit FormLineFeature(QWidget* parent = nullptr, const char* name = nullptr);
    ~FormLineFeature() override;

public slots:
    void languageChange();

protected:
    void Load(const SFeatureDictionaryEntry& entry) override;
    void Store(SFeatureDictionaryEntry& entry) override;

private:
    CLineEditX* m_pWidth = nullptr;
    QLabel* m_pLabels[2] = {};
};

class FormAreaFeature : public CFeatureEditForm
{
    Q_OBJECT

public:
    explicit FormAreaFeature(QWidget* parent = nullptr, const char* name = nullptr);

    QPushButton* ProductiveButton() const { return m_pProductive; }
    QPushButton* SignalPinButton() const { return m_pSignalPin; }
    QComboBox* TriggerBox() const { return m_pTrigger; }

public slots:
    void pushButtonProductiveAreaFlag_toggled(bool on);
    void pushButtonHasSwathsFlag_toggled(bool on);
    void pushButtonSignalPin_toggled(bool on);
    void languageChange();

protected:
    void Load(const SFeatureDictionaryEntry& entry) override;
    void Store(SFeatureDictionaryEntry& entry) override;

private:
    QPushButton* m_pProductive = nullptr;
    QPushButton* m_pHasSwaths = nullptr;
    QPushButton* m_pSignalPin = nullptr;
    QComboBox* m_pTrigger = nullptr;
    QLabel* m_pLabels[5] = {};
    bool m_bProductive = true;
    bool m_bHasSwaths = true;
    bool m_bSignalPin = true;
};

#endif
