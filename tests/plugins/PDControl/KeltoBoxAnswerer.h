#ifndef TESTS_PLUGINS_PDCONTROL_KELTOBOXANSWERER_H
#define TESTS_PLUGINS_PDCONTROL_KELTOBOXANSWERER_H

// Answers the modal message boxes a form runs while it lives: each box's
// text is recorded and the button with the caption the answer function
// picks for it is pressed (the first button when the answer is empty).

#include "GuiHarness.h"

#include "core/GUI/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class CKeltoBoxAnswerer
{
public:
    using Answer = std::function<QString(const QString& text)>;

    explicit CKeltoBoxAnswerer(Answer answer = nullptr) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    std::vector<QString> m_texts;

private:
    void Poll()
    {
        auto* box = qobject_cast<CMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_last || !box->isVisible())
            return;
        m_last = box;
        const QString text = box->GetTextLabel() ? box->GetTextLabel()->text() : QString();
        m_texts.push_back(text);
        const QString caption = m_answer ? m_answer(text) : QString();
        QAbstractButton* button = caption.isEmpty() ? nullptr : GuiHarness::FindButton(box, caption);
        if (!button) {
            const QList<QAbstractButton*> buttons = GuiHarness::VisibleButtons(box);
            button = buttons.isEmpty() ? nullptr : buttons.first();
        }
        if (button)
            button->click();
        else
            box->reject();
    }

    Answer m_answer;
    QTimer m_timer;
    QPointer<CMessageBox> m_last;
};

#endif
