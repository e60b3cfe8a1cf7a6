#ifndef PLUGINS_MAPPING_FEATURESELECTFORMS_H
#define PLUGINS_MAPPING_FEATURESELECTFORMS_H

// "Select Feature": the point, line and area dictionaries side by side, with
// New and Edit; it returns the entry chosen. "Select Active Feature": the
// four feature slots of the mapping plugin's buttons and where on the boom
// features are mapped. The slots and locations live in preferences; the
// dictionaries are written to the card by each confirmed edit. GUI thread.

#include "core/GUI/BaseDialog.h"

#include <QIcon>

class CFeatureDictionary;
class CMappingPlugin;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class SelectFeature : public CBaseDialog
{
    Q_OBJECT

public:
    enum EKind { ePoint = 0, eLine = 1, eArea = 2 };

    explicit SelectFeature(QWidget* parent = nullptr, const char* name = nullptr);

    void SetSelectedId(int id) { m_selectedId = id; }
    QString GetSelectedName() const { return m_selectedName; }
    int GetSelectedId() const { return m_selectedId; }
    // -1 until an entry is highlighted.
    int GetSelectedKind() const { return m_selectedKind; }
    int GetSelectedIndex() const { return m_selectedIndex; }
    QListWidget* List(int kind) const;

    bool EditPointFeature();
    bool EditLineFeature();
    bool EditAreaFeature();
    // The id a new entry of the dictionary gets: one above the highest,
    // and the dictionary's first id while it has none of its own.
    static int NewId(const CFeatureDictionary& dictionary);

public slots:
    void InitializeDictionaries();
    void pushButtonEdit_clicked();
    void pushButtonCancel_clicked();
    void pushButtonOK_clicked();
    void pushButtonNewPoint_clicked();
    void pushButtonNewLine_clicked();
    void pushButtonNewArea_clicked();
    void listBoxPoint_highlighted(int index);
    void listBoxLine_highlighted(int index);
    void listBoxArea_highlighted(int index);
    void languageChange();

private:
    static CFeatureDictionary* Dictionary(int kind);
    void Highlighted(int kind, int index);
    bool Edit(int kind);
    void New(int kind);
    void Fill(int kind);

    QString m_selectedName;
    int m_selectedId = 0;
    int m_selectedKind = -1;
    int m_selectedIndex = -1;
    bool m_bQuiet = false;
    QLabel* m_pHeadings[3] = {};
    QListWidget* m_pLists[3] = {};
    QPushButton* m_pNew[3] = {};
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

class SelectActiveFeature : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kSlots = 4;

    // While the mapping plugin records a feature the slots cannot change.
    explicit SelectActiveFeature(const CMappingPlugin* mapping = nullptr, QWidget* parent = nullptr,
                                 const char* name = nullptr);

    QPushButton* SlotButton(int slot) const { return slot >= 0 && slot < kSlots ? m_pSlots[slot] : nullptr; }
    // The icon of a feature id: a square of its dictionary colour (null for
    // an id no dictionary has).
    static QIcon GetFeatureIconSet(int id);

public slots:
    void pushButtonOK_clicked();
    void pushButtonActiveFeature1_clicked();
    void pushButtonActiveFeature2_clicked();
    void pushButtonActiveFeature3_clicked();
    void pushButtonActiveFeature4_clicked();
    void languageChange();

private:
    void ChooseSlot(int slot);

    QPushButton* m_pSlots[kSlots] = {};
    QLabel* m_pPointLabel = nullptr;
    QComboBox* m_pPointLocation = nullptr;
    QLabel* m_pLineAreaLabel = nullptr;
    QComboBox* m_pLineAreaLocation = nullptr;
    QPushButton* m_pOk = nullptr;
};

#endif
