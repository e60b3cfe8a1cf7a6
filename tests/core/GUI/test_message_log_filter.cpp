// Which shown boxes the program log gets: a box kept up to date under its
// id is logged once for each state, not for each new count.
#include "core/GUI/MessageLogFilter.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageLogFilterTest, AStateIsLoggedOnceAndTheNextStateAgain)
{
    struct Row
    {
        const char* id;
        const char* text;
        bool logged;
    };
    // A 30 s bench as the levelling plugin shows it, with a GPS warning in
    // between and another box under the same id at its end.
    const Row rows[] = {
        {"57418", "Creating Benchmark", true},
        {"57418", "Creating Benchmark - Count: 0|X:32' 9.7\" Y:32' 9.7\" H:4' 3.18\"", false},
        {"57418", "Creating Benchmark - Count: 1|X:32' 9.7\" Y:32' 9.7\" H:4' 3.18\"", false},
        {"57418", "Creating Benchmark - Count: 12|X:32' 9.8\" Y:32' 9.6\" H:4' 3.20\"", false},
        {"57418", "Setting leveling point, don't move.", true},
        {"57419", "Benching complete.", true},
        {"57419", "Benching complete.", false},
        {"57409", "Close To Bench Mark: Master Benchmark|X:0' 0.0\"", true},
        {"43990", "Degraded GPS", true},
        // Another box came between: the bench box is logged again.
        {"57409", "Close To Bench Mark: Master Benchmark|X:0' 0.0\"", true},
        // Another text under the id: logged.
        {"57409", "Close To Bench Mark: Benchmark 2|X:3' 0.0\"", true},
        // The same text under another id: logged.
        {"12", "Close To Bench Mark: Benchmark 2|X:3' 0.0\"", true},
    };
    CMessageLogFilter filter;
    int line = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << line++ << ": " << row.text);
        EXPECT_EQ(row.logged, filter.ShouldLog(QString::fromLatin1(row.id), QString::fromLatin1(row.text)));
    }
}

} // namespace
