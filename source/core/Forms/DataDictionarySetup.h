#ifndef CORE_FORMS_DATADICTIONARYSETUP_H
#define CORE_FORMS_DATADICTIONARYSETUP_H

// The editor of the data dictionary: the 25 name lists as a tree of
// sections and entries, with New, Edit and Delete. OK writes every section
// to the display's own dictionary file and has the application read the
// folder again; nothing is written before OK or without a change.

#include "core/GUI/BaseDialog.h"

class CDataDictionary;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CDataDictionarySetup : public CBaseDialog
{
    Q_OBJECT

public:
    // The lists shown come from dictionary, or the application's when null.
    explicit CDataDictionarySetup(QWidget* parent = nullptr, const char* name = nullptr,
                                  const CDataDictionary* dictionary = nullptr);

    static QString FilePath();
    // Characters the dictionary reader would change or drop on reading.
    static bool IsStorable(const QString& entry);
    QTreeWidget* Tree() const { return m_pTree; }

public slots:
    void newButtonClicked();
    void editButtonClicked();
    void deleteButtonClicked();
    void OkButtonClicked();
    void dataDictionaryView_selectionChanged();
    void languageChange();

protected:
    // The on-screen keyboard; false when it was not closed with OK.
    virtual bool AskText(const QString& prompt, const QString& initial, QString& answer);

private:
    void Fill(const CDataDictionary& dictionary);
    bool Refused(const QString& answer);

    QTreeWidget* m_pTree;
    QPushButton* m_pNew;
    QPushButton* m_pEdit;
    QPushButton* m_pDelete;
    QPushButton* m_pOk;
    bool m_changed = false;
};

#endif
