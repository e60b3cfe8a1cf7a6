#include "core/Forms/WrongPwdDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WrongPwdDialog::WrongPwdDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("WrongPwdDialog");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The password is not correct."), this));
    auto* row = new QHBoxLayout();
    auto* again = new QPushButton(tr("Try Again"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    row->addWidget(again);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(again, &QPushButton::clicked, this, [this] { done(eTryAgain); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}
