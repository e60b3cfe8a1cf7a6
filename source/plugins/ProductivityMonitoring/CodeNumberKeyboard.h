#ifndef PLUGINS_PRODUCTIVITYMONITORING_CODENUMBERKEYBOARD_H
#define PLUGINS_PRODUCTIVITYMONITORING_CODENUMBERKEYBOARD_H

// A full-screen keypad on which the driver picks an entry of the operator
// or stoppage-reason list by typing the first digits of its code, or by
// touching it. In stoppage mode the current operator is shown and can be
// changed with a second keypad in operator mode. Without the outside
// logger's code file on the card it warns and closes with result 0.

#include "core/GUI/SteeringDialog.h"

#include <QStringList>

class CDataDictionary;
class QLineEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class CodeNumberKeyboard : public CSteeringDialog
{
    Q_OBJECT

public:
    static constexpr int kFileCheckMs = 500;

    // The lists come from dictionary, or the application's when null.
    explicit CodeNumberKeyboard(QWidget* parent = nullptr, const char* name = nullptr,
                                const CDataDictionary* dictionary = nullptr);

    virtual void AddKey(QPushButton* button);
    virtual void SetCategory(int category);
    virtual void FilterEntries();
    virtual void ShowAllEntries();
    virtual QString GetCode() const;
    virtual QString GetOperator() const;
    virtual void SetOperator(const QString& text);

public slots:
    void init();
    void onButtonClear();
    void onButtonBackSpace();
    void textEditOperator_clicked(int, int);
    void buttonCancel_clicked() { reject(); }
    void buttonOkay_clicked() { accept(); }
    void timerDone();
    void languageChange();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const CDataDictionary* m_pDictionary;
    QStringList m_entries;
    int m_category = 24;
    QString m_typed;
    bool m_keyInput = true;
    QLineEdit* m_pCode;
    QPushButton* m_pBackSpace;
    QListWidget* m_pList;
    QPushButton* m_pClear;
    QPushButton* m_pOkay;
    QPushButton* m_pCancel;
    QLabel* m_pOperatorLabel;
    QLineEdit* m_pOperator;
    QTimer* m_pTimer = nullptr;
};

#endif
