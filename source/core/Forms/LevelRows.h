#ifndef CORE_FORMS_LEVELROWS_H
#define CORE_FORMS_LEVELROWS_H

// The four rows of the field data forms, client, farm, field and event: a
// label, a read-only drop-down list and a button each, one row under the
// other at the left of the form.

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

struct SLevelRows
{
    static constexpr int kCount = 4;

    QLabel* labels[kCount] = {};
    QComboBox* lists[kCount] = {};
    QPushButton* buttons[kCount] = {};

    // The object names are the forms' own: "textLabelClientName",
    // "ClientNameSelect", ...; the buttons' names are given.
    void Build(QWidget* parent, const char* const buttonNames[kCount]);
    // labels: the four row captions, in level order.
    void SetCaptions(const QStringList& labelTexts, const QString& buttonText);
};

#endif
