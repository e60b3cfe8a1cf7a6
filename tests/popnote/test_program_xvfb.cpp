#include "PopnoteProcess.h"
#include "PopnoteTestSupport.h"
#include <gtest/gtest.h>
using namespace popnote_test;
TEST(Experiment, Compare)
{
    CIconRoot root;
    CXvfb x;
    ASSERT_TRUE(x.Start());
    EnvChanges env = x.ClientEnvironment();
    env["PELVAN_ROOT"] = root.dir();
    CChild p;
    ASSERT_TRUE(p.Start({POPNOTE_PROGRAM, "-title", "Hello there", "-icon", "warning", "-buttons", "Yes,No", "Is the <b>tank</b> & full?"}, env));
    auto found = x.Tool({"xdotool", "search", "--sync", "--onlyvisible", "--class", "popnote"});
    ASSERT_TRUE(found.ended) << found.out;
    std::string id = found.out.substr(0, found.out.find('\n'));
    auto dump = x.Tool({"xwd", "-id", id, "-silent"});
    QImage shot = ImageFromXwd(dump.out);
    shot.save("/tmp/pn_shot.png");
    QImage exp = RenderExpected({"Hello there", "Is the <b>tank</b> & full?", 0, "Yes", "", "No"});
    exp.save("/tmp/pn_exp.png");
    std::printf("diff %d of %d  sizes %dx%d %dx%d\n", DifferingPixels(shot, exp, 0), shot.width()*shot.height(), shot.width(), shot.height(), exp.width(), exp.height());
    std::printf("diff24 %d\n", DifferingPixels(shot, exp));
    x.Tool({"xdotool", "key", "Escape"});
    ASSERT_TRUE(p.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(p.ExitCode(), 254) << p.Stderr();
}
