#ifndef CORE_FORMS_WRONGPWDDIALOG_H
#define CORE_FORMS_WRONGPWDDIALOG_H

// Shown after a wrong administration password: exec() gives 4 when the
// operator wants to type the password again, 0 when the attempt is given up.

#include <QDialog>

class WrongPwdDialog : public QDialog
{
public:
    enum { eTryAgain = 4 };
    explicit WrongPwdDialog(QWidget* parent = nullptr);
};

#endif
