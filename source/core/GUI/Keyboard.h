#ifndef CORE_GUI_KEYBOARD_H
#define CORE_GUI_KEYBOARD_H

// The on-screen keyboard form: an entry line the operator types into.
// exec() gives 1 when the entry is accepted.

#include <QDialog>
#include <QString>

class QLineEdit;

class Keyboard : public QDialog
{
public:
    explicit Keyboard(QWidget* parent = nullptr);

    void SetPasswordMode(bool on);
    void SetText(const QString& text);
    QString GetText() const;

private:
    QLineEdit* m_pEntry;
};

#endif
