/*
 * Builds a row table once, turns a row's "@" words into real paths below a live CIconRoot, and
 * gives gtest a name to register and print for the row. A test takes a row from WalkCases(), makes
 * its own root and hands both to ResolvedArguments(), which writes the needed file at that moment
 * and returns the words for the command line. The returned paths point into that root, so the root
 * has to stay alive while they are in use. The expected texts and the file contents come from the
 * same constants, so the two sides cannot drift apart.
 */
#ifndef TESTS_POPNOTE_WALKCASES_H
#define TESTS_POPNOTE_WALKCASES_H

// One table of command lines and what each must give: the usage text, or the
// box (title, text, icon, buttons) and the exit code after one button press.
// The in-process test walks each line and builds the box from it; the X test
// runs the program on each line, compares its window with the expected box
// and presses the button.

#include "PopnoteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace popnote_test {

// What the row does with the box once it is up. eUsage stands for a line that opens no box, so a
// test has to branch on it before it looks for a button to press.
enum class EPress { eUsage, eLeft, eCenter, eRight };

// An aggregate filled by position in the table below: moving or inserting a field shifts the
// meaning of the rows.
struct SWalkCase {
    // Becomes part of the gtest name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> args; // "@text", "@html", "@missing", "@folder" name files of the root
    EPress press;                  // eUsage: the usage text and 255
    // Left at its defaults in the eUsage rows, where there is no box to compare.
    SExpectedBox box;
    // As a process would report it: 2 for left, 1 for centre, 0 for right, 255 for the usage text.
    int exitCode;
};

constexpr const char* kFileText = "Read from the file";
// Tags and an entity together: a reader or label that interpreted either would no longer give back
// this exact text.
constexpr const char* kHtmlText = "<b>bold</b> <font color=\"red\">red</font> &amp;";

inline const std::vector<SWalkCase>& WalkCases()
{
    // The box reads title, text, icon kind, left, centre, right. Captions are placed by how many
    // are left once empty ones are dropped: one goes to the centre, two go left and right, three
    // fill all places, and none or four bring up the form's own ACCEPT, OK, CANCEL. So ",Yes,,No,"
    // leaves Yes and No, the centre stays empty, and pressing right gives 0.
    static const std::vector<SWalkCase> cases = {
        {"NoArgument", {}, EPress::eUsage, {}, 255},
        {"OnlyATitle", {"-title", "Only a title"}, EPress::eUsage, {}, 255},
        {"OnlyTheServerOption", {"-qws"}, EPress::eUsage, {}, 255},
        {"LastWordWins", {"hello", "world"}, EPress::eCenter, {"Message", "world", 2, "", "Okay", ""}, 1},
        {"FileAfterAWord", {"word", "-file", "@text"}, EPress::eCenter, {"Message", kFileText, 2, "", "Okay", ""}, 1},
        {"WordAfterAFile", {"-file", "@text", "word"}, EPress::eCenter, {"Message", "word", 2, "", "Okay", ""}, 1},
        {"MissingFileIsAnEmptyMessage", {"-file", "@missing"}, EPress::eCenter, {"Message", "", 2, "", "Okay", ""}, 1},
        {"UnreadableFileIsAnEmptyMessage", {"-file", "@folder"}, EPress::eCenter, {"Message", "", 2, "", "Okay", ""}, 1},
        {"FileLooksLikeMarkup", {"-file", "@html"}, EPress::eCenter, {"Message", kHtmlText, 2, "", "Okay", ""}, 1},
        {"TitleTakesADashWord", {"-title", "-x", "msg"}, EPress::eCenter, {"-x", "msg", 2, "", "Okay", ""}, 1},
        {"LaterTitleWins", {"-title", "One", "m", "-title", "Two"}, EPress::eCenter, {"Two", "m", 2, "", "Okay", ""}, 1},
        {"OptionsAreCaseSensitive", {"-TITLE", "x"}, EPress::eCenter, {"Message", "x", 2, "", "Okay", ""}, 1},
        {"UnknownOptionSkippedAlone", {"-unknown", "msg"}, EPress::eCenter, {"Message", "msg", 2, "", "Okay", ""}, 1},
        {"ServerOptionSkippedAlone", {"-qws", "msg"}, EPress::eCenter, {"Message", "msg", 2, "", "Okay", ""}, 1},
        {"EmptyArgumentIsAMessage", {""}, EPress::eCenter, {"Message", "", 2, "", "Okay", ""}, 1},
        {"IconWarning", {"-icon", "warning", "m"}, EPress::eCenter, {"Message", "m", 0, "", "Okay", ""}, 1},
        {"IconCapitalWarningKeepsInformative", {"-icon", "Warning", "m"}, EPress::eCenter, {"Message", "m", 2, "", "Okay", ""}, 1},
        {"IconOtherWordKeepsCritical", {"-icon", "critical", "-icon", "other", "m"}, EPress::eCenter, {"Message", "m", 1, "", "Okay", ""}, 1},
        {"IconInformativeKeepsWarning", {"-icon", "warning", "-icon", "informative", "m"}, EPress::eCenter, {"Message", "m", 0, "", "Okay", ""}, 1},
        {"IconInformativeKeepsCritical", {"-icon", "critical", "-icon", "informative", "m"}, EPress::eCenter, {"Message", "m", 1, "", "Okay", ""}, 1},
        {"TitleLastIsEmpty", {"m", "-title"}, EPress::eCenter, {"", "m", 2, "", "Okay", ""}, 1},
        {"IconLastKeepsTheKind", {"-icon", "critical", "m", "-icon"}, EPress::eCenter, {"Message", "m", 1, "", "Okay", ""}, 1},
        {"FileLastIsAnEmptyMessage", {"-file"}, EPress::eCenter, {"Message", "", 2, "", "Okay", ""}, 1},
        {"ButtonsLastShowsTheFormsThree", {"m", "-buttons"}, EPress::eLeft, {"Message", "m", 2, "ACCEPT", "OK", "CANCEL"}, 2},
        {"TimeoutLastIsRefused", {"m", "-timeout"}, EPress::eUsage, {}, 255},
        {"TimeoutNoNumberIsRefused", {"-timeout", "soon", "m"}, EPress::eUsage, {}, 255},
        {"EmptyCaptionsDropped", {"-buttons", ",Yes,,No,", "m"}, EPress::eRight, {"Message", "m", 2, "Yes", "", "No"}, 0},
        {"OnlyCommasShowTheFormsThree", {"-buttons", ",,,", "m"}, EPress::eCenter, {"Message", "m", 2, "ACCEPT", "OK", "CANCEL"}, 1},
        {"FourButtonsShowTheFormsThree", {"-buttons", "A,B,C,D", "m"}, EPress::eRight, {"Message", "m", 2, "ACCEPT", "OK", "CANCEL"}, 0},
        {"ThreeButtons", {"-buttons", "Fill,Skip,Stop", "m"}, EPress::eCenter, {"Message", "m", 2, "Fill", "Skip", "Stop"}, 1},
        {"OneButton", {"-buttons", "Done", "m"}, EPress::eCenter, {"Message", "m", 2, "", "Done", ""}, 1},
        {"CaptionAmpersandShows", {"-buttons", "&Yes,No & go", "m"}, EPress::eLeft, {"Message", "m", 2, "&Yes", "", "No & go"}, 2},
    };
    return cases;
}

// The arguments with the file names put in, for a root that has the files.
inline std::vector<std::string> ResolvedArguments(const SWalkCase& walkCase, const CIconRoot& root)
{
    std::vector<std::string> args;
    for (const std::string& arg : walkCase.args) {
        // Words are matched whole, and a file is written just for the row that names it.
        // "@missing" yields a path with nothing written there, "@folder" the root directory
        // itself, which exists but cannot be read as a file. Other words, the empty one included,
        // pass through unchanged.
        if (arg == "@text")
            args.push_back(root.File("text.txt", kFileText));
        else if (arg == "@html")
            args.push_back(root.File("markup.html", kHtmlText));
        else if (arg == "@missing")
            args.push_back(root.path("/tmp/no-such-file.txt"));
        else if (arg == "@folder")
            args.push_back(root.dir());
        else
            args.push_back(arg);
    }
    return args;
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of SWalkCase;
// without it a failure would print the parameter as raw bytes.
inline void PrintTo(const SWalkCase& walkCase, std::ostream* out)
{
    *out << walkCase.name;
}

// Handed to INSTANTIATE_TEST_SUITE_P, so a failing line shows up under its row name instead of an
// index.
inline std::string CaseName(const ::testing::TestParamInfo<SWalkCase>& info)
{
    return info.param.name;
}

} // namespace popnote_test

#endif
