#ifndef TESTS_COMMON_FORMCOLUMNS_H
#define TESTS_COMMON_FORMCOLUMNS_H

// Whether a form reads as a table: the widgets of each of its columns (its
// captions, its values, its settings) start on one line down the form, the
// left edge of the column's first widget, in the form's own coordinates
// (whichever box each widget stands in).

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace FormColumns {

// A column of a form: what it holds, and its widgets' object names from top
// to bottom.
struct SColumn
{
    const char* what;
    std::vector<const char*> names;
};

// The faults of the form's columns, one line each (none when each column
// starts on one line): a widget the form lacks, a widget out of its line.
inline QStringList Faults(const QWidget& form, const std::vector<SColumn>& columns)
{
    QStringList faults;
    for (const SColumn& column : columns) {
        const QWidget* first = column.names.empty() ? nullptr : form.findChild<QWidget*>(column.names.front());
        if (!first) {
            faults << QStringLiteral("%1: no first widget").arg(column.what);
            continue;
        }
        const int line = first->mapTo(&form, QPoint(0, 0)).x();
        for (const char* name : column.names) {
            const QWidget* widget = form.findChild<QWidget*>(name);
            if (!widget) {
                faults << QStringLiteral("%1: no %2").arg(column.what, name);
                continue;
            }
            const int left = widget->mapTo(&form, QPoint(0, 0)).x();
            if (left != line)
                faults << QStringLiteral("%1: %2 starts at x %3, its column at x %4")
                              .arg(column.what, name)
                              .arg(left)
                              .arg(line);
        }
    }
    return faults;
}

} // namespace FormColumns

#endif
