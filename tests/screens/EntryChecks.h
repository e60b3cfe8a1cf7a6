#ifndef TESTS_SCREENS_ENTRYCHECKS_H
#define TESTS_SCREENS_ENTRYCHECKS_H

// What the screens walks check of a form beside its texts' fit and
// contrast (TextChecks.h), as a driver meets it:
// - every value field opens its keypad or keyboard, as the driver touches
//   it, under a title the driver reads: not empty, and not the name the
//   code knows a widget by ("pathWidthField");
// - a disabled text, greyed to show it cannot be worked now, still reads
//   as a text: at least 3:1 against what lies behind it, measured on the
//   form's own pixels as the enabled texts are.

#include "GuiHarness.h"
#include "TextChecks.h"

#include "core/GUI/LineEditX.h"
#include "core/GUI/NumberEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace ScreenChecks {

// ---- keypad titles ---------------------------------------------------------------

// The object names of the widgets of the form and of the keypad: the names
// the code gives its widgets, which a title must not show.
inline QSet<QString> ObjectNames(const QList<const QWidget*>& roots)
{
    QSet<QString> names;
    for (const QWidget* root : roots) {
        if (!root)
            continue;
        names.insert(root->objectName());
        for (const QWidget* widget : root->findChildren<QWidget*>())
            names.insert(widget->objectName());
    }
    names.remove(QString());
    return names;
}

// What is wrong with a keypad's or keyboard's title (empty: nothing). A
// title that is one word and the object name of a widget is a name the
// code knows, not words for the driver.
inline QString TitleFault(const QString& opener, const QString& title, const QSet<QString>& objectNames)
{
    const QString shown = title.trimmed();
    if (shown.isEmpty())
        return opener + " opens a keypad without a title";
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (!shown.contains(space) && objectNames.contains(shown))
        return opener + " opens a keypad titled \"" + shown + "\", an object name";
    return QString();
}

// The title a keypad or keyboard shows in its title bar (a dialog of the
// display's own kind), else its window title.
inline QString ShownTitle(const QWidget* keypad)
{
    if (const auto* bar = keypad->findChild<const QLabel*>(QStringLiteral("title_label")); bar && bar->isVisible())
        return bar->text();
    return keypad->windowTitle();
}

// Touches the field as the driver does (pressed and let go) and reads the
// keypad or keyboard it opens, putting it away unused: the fault of its
// title (TitleFault), or that it opened nothing.
inline QString OpenedTitleFault(QWidget* form, QWidget* field, int timeoutMs)
{
    const QString opener = Describe(field);
    QString fault;
    bool opened = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == form || modal->isAncestorOf(form) || opened)
            return;
        opened = true;
        fault = TitleFault(opener, ShownTitle(modal), ObjectNames({form, modal}));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watch.start();
    QPointer<QWidget> alive(field);
    const QPoint centre(field->width() / 2, field->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (!alive || opened)
            break;
        QMouseEvent touch(type, centre, field->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(field, &touch);
    }
    GuiHarness::ProcessUntil([&opened] { return opened; }, timeoutMs);
    watch.stop();
    GuiHarness::ProcessEvents(5);
    return opened ? fault : opener + " opens no keypad when touched";
}

// Every value field the form shows now (CLineEditX, CNumberEdit) is
// touched; a fault for each keypad or keyboard title that is empty or an
// object name, and for a field that opens nothing.
inline QStringList KeypadTitleFaults(QWidget* form, int timeoutMs = 5000)
{
    QStringList faults;
    QList<QWidget*> fields;
    for (CLineEditX* field : form->findChildren<CLineEditX*>())
        fields << field;
    for (CNumberEdit* field : form->findChildren<CNumberEdit*>())
        fields << field;
    for (QWidget* field : fields) {
        if (!field->isVisibleTo(form) || !field->isEnabled() || field->isWindow())
            continue;
        const QString fault = OpenedTitleFault(form, field, timeoutMs);
        if (!fault.isEmpty())
            faults << fault;
    }
    return faults;
}

// ---- disabled texts --------------------------------------------------------------

constexpr double kLeastDisabledContrast = 3.0;

// Every disabled text of the form (labels, buttons, value fields, group
// titles) whose contrast with what lies behind it is below
// kLeastDisabledContrast. (A disabled button held down is held to the
// enabled texts' contrast by ContrastFaults.)
inline QStringList DisabledContrastFaults(QWidget* form)
{
    QStringList faults;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (widget->isEnabled() || !widget->isVisibleTo(form) || widget->isWindow() ||
            InsideCompound(widget, form, true) || qobject_cast<QAbstractItemView*>(widget))
            continue;
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (button && button->isChecked())
            continue;
        const SContrast measured = WidgetTextContrast(form, widget);
        if (measured.ratio > 0.0 && measured.ratio < kLeastDisabledContrast)
            faults << ContrastFault(Describe(widget, ShownText(widget)) + " (disabled)", measured);
    }
    return faults;
}

// The checks given, and the disabled texts' contrast.
inline FormChecks WithDisabledContrast(const FormChecks& checks)
{
    return [checks](QWidget* form) { return checks(form) << DisabledContrastFaults(form); };
}

} // namespace ScreenChecks

#endif
