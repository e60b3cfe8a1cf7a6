#ifndef PLUGINS_PRODUCTIVITYMONITORING_RECORDKEEPINGEVENTATTRIBUTES_H
#define PLUGINS_PRODUCTIVITYMONITORING_RECORDKEEPINGEVENTATTRIBUTES_H

// The record-keeping attributes of the open event (operator, vehicle,
// weather, soil, crop and four free texts) in one scrolling list of touch
// fields. OK writes them all back to the field object; Cancel writes
// nothing. While the productivity monitoring plugin runs in its code mode
// the operator is picked on the code keypad, and the pick becomes the
// plugin's operator ID at once.

#include "core/GUI/BaseDialog.h"

#include <QLabel>
#include <QStringList>

class CDataDictionary;
class CField;
class CLineEditX;
class CPluginManager;
class QFrame;
class QPushButton;
class QScrollArea;

// A plain-text box that reports a touch with its position.
class CClickableTextBox : public QLabel
{
    Q_OBJECT

public:
    explicit CClickableTextBox(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }

signals:
    void clicked(int para, int pos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class CRecordKeepingEventAttributes : public CBaseDialog
{
    Q_OBJECT

public:
    static constexpr int kRowCount = 22;
    static constexpr int kMaxTextLength = 30;
    static constexpr int kProductivityPluginType = 13;

    // The dictionary's lists are offered as suggestions (the application's
    // when null); plugins tells whether the code keypad chooses the operator.
    CRecordKeepingEventAttributes(QWidget* parent, const char* name, CField* field, CPluginManager* plugins,
                                  const CDataDictionary* dictionary = nullptr);

    virtual QString GetOperatorName() const;
    virtual void SetOperatorName(const QString& text);
    bool IsOperatorCode() const { return m_bOperatorCode; }
    // The entry of a row (the row table's order); null for the operator row in code mode.
    CLineEditX* RowEdit(int row) const { return row >= 0 && row < kRowCount ? m_pEdits[row] : nullptr; }

public slots:
    void onOkClick();
    void onCancelClick();
    void textEditOperator_clicked(int, int);
    void languageChange();

protected:
    virtual void CreateOperatorField(QFrame* rows, QWidget* placeholder, CLineEditX** edit, const QString& text);

private:
    CField* m_pField;
    CPluginManager* m_pPlugins;
    const CDataDictionary* m_pDictionary;
    CLineEditX* m_pEdits[kRowCount] = {};
    QStringList m_suggestions[kRowCount];
    QScrollArea* m_pScroll = nullptr;
    CClickableTextBox* m_pOperatorBox = nullptr;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    bool m_bOperatorCode = false;
};

#endif
