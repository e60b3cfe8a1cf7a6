#ifndef TESTS_SCREENS_EYECHECKSB_H
#define TESTS_SCREENS_EYECHECKSB_H

// What a look at the screens found that the other checks (TextChecks.h,
// ValueChecks.h) do not judge, checked by the screens walks on every form
// and panel as shown:
// - a count of one read in the plural ("1 member modules.", "1 rows"): the
//   figure 1 on its own (not 21, not 0.1, not 1.5) followed, at most one
//   word later, by the plural of a thing the display counts.

#include "TextChecks.h"

#include <QRegularExpression>
#include <QStringList>

namespace ScreenChecks {

// "1", then at most one word, then the plural of a counted thing in lower
// case (a caption's "Channel 1 Rows" names, it does not count).
inline const QRegularExpression& OneInThePlural()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![\\d.,])\\b1 (?:[A-Za-z]+ )?(modules|sensors|rows|sections|channels|devices|satellites|"
                       "points|swaths|faults|members|items|records|benchmarks|cycles|fields|events|files|hours|"
                       "minutes|seconds|days)\\b"));
    return pattern;
}

inline QStringList OneCountFaults(QWidget* form)
{
    QStringList faults;
    for (const auto& [widget, text] : TextsShown(form)) {
        const QRegularExpressionMatch match = OneInThePlural().match(text);
        if (match.hasMatch())
            faults << Describe(widget, text) + ": one counted in the plural (\"" + match.captured(0) + "\")";
    }
    return faults;
}

} // namespace ScreenChecks

#endif
