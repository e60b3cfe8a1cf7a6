#ifndef PLUGINS_MAPPING_IMPORTSWATHS_H
#define PLUGINS_MAPPING_IMPORTSWATHS_H

// "Import Swaths": lists the guidance-line shapefiles of the data card's
// "AB Lines" folder and returns the base name chosen. Files that other
// systems wrote with upper-case extensions (".SHP", ".DBF", ".SHX") are
// renamed to lower case first, so that the shapefile reader finds them; a
// rename never replaces a file that is already there. GUI thread.

#include "core/GUI/BaseDialog.h"

#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class ImportSwaths : public CBaseDialog
{
    Q_OBJECT

public:
    explicit ImportSwaths(QWidget* parent = nullptr, const char* name = nullptr);

    // The chosen base name, valid once the form was accepted.
    QString GetSelectedName() const { return m_SelectedName; }
    QListWidget* SwathsList() const { return m_pList; }

    // The card folder the form lists (with a trailing '/').
    static QString Folder();

public slots:
    void buttonOK_clicked();
    void buttonCancel_clicked();
    void SwathsListBox_highlighted(QListWidgetItem* item);
    void languageChange();

private:
    void init();

    QStringList m_FileList;
    QString m_SelectedName;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pLabel = nullptr;
    QListWidget* m_pList = nullptr;
};

#endif
