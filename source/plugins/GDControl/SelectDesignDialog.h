#ifndef PLUGINS_GDCONTROL_SELECTDESIGNDIALOG_H
#define PLUGINS_GDCONTROL_SELECTDESIGNDIALOG_H

// The design selection form: the levelling designs of the card that lie at
// the open field, one to highlight, then "OK" loads it and "No Design"
// loads none.

#include "core/GUI/BaseDialog.h"

#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class CSelectDesignDialog : public CBaseDialog
{
    Q_OBJECT

public:
    explicit CSelectDesignDialog(QWidget* parent = nullptr, const char* name = "CSelectDesignDialog");

    // Fills the list in the given order; no entry is highlighted.
    void SetDesignList(const QStringList& names);
    // The last highlighted name (empty while none).
    QString GetSelectedDesign() const { return m_selected; }

    // The form over the names: false when it was not accepted, else the name.
    static bool Choose(const QStringList& names, QString& chosen);

public slots:
    void listBoxAvailableDesigns_highlighted(int row);
    void pushButtonOK_clicked();
    void pushButtonCancel_clicked();
    void languageChange();

private:
    QString m_selected;
    QLabel* labelBlurb;
    QLabel* labelDesigns;
    QListWidget* listBoxAvailableDesigns;
    QPushButton* pushButtonCancel;
    QPushButton* pushButtonOK;
};

#endif
