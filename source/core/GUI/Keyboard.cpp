#include "Keyboard.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

Keyboard::Keyboard(QWidget* parent) : QDialog(parent)
{
    setObjectName("Keyboard");
    setModal(true);
    m_pEntry = new QLineEdit(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pEntry);
    layout->addWidget(buttons);
}

void Keyboard::SetPasswordMode(bool on)
{
    m_pEntry->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void Keyboard::SetText(const QString& text)
{
    m_pEntry->setText(text);
}

QString Keyboard::GetText() const
{
    return m_pEntry->text();
}
