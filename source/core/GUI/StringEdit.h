#ifndef CORE_GUI_STRINGEDIT_H
#define CORE_GUI_STRINGEDIT_H

// A plain text field with an on-screen keyboard of its own, kept for the
// field's life (so the caps state stays between edits).
// "stringChanged(text)" and then "ValueChanged()" announce a change.

#include <QLabel>
#include <QString>

class Keyboard;
#include <QStringList>

class CStringEdit : public QLabel
{
    Q_OBJECT

public:
    explicit CStringEdit(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    void SetSuggestions(const QStringList* list) { m_pSuggestions = list; }
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }
    Keyboard* GetKeyboard() const { return m_pKeyboard; }

signals:
    void stringChanged(const QString& text);
    void ValueChanged();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Keyboard* m_pKeyboard;
    const QStringList* m_pSuggestions = nullptr;
    bool m_allowEmpty = false;
};

#endif
