#include "core/GUI/FormWidgets.h"

#include "utilities/FontsAndPalettes.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace FormWidgets {

QPushButton* Button(QWidget* parent, const QString& text, const QString& name, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(kFontHelvetica16);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel* Label(QWidget* parent, const QString& text, const QString& name, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QGroupBox* Group(QWidget* parent, const QString& title, const QString& name, const QRect& geometry)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setGeometry(geometry);
    return group;
}

} // namespace FormWidgets
