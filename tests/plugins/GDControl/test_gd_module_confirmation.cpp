// The operator's confirmation of the valve module the controller found:
// nothing goes to a module before the operator's yes, a refused module is
// left alone, an accepted NAME is remembered in the settings, and another
// NAME (another module, or the module replaced) is asked for again.

#include "LevellingBench.h"

#include "plugins/GDControl/DesignSurface.h"

namespace {

constexpr std::uint32_t kIdentity = 4711;
constexpr std::uint32_t kOtherIdentity = 815;

QString Hex(std::uint64_t name)
{
    return QString::number(name, 16);
}

class GDModuleConfirmationTest : public LevellingBench
{
protected:
    void SetUp() override
    {
        LevellingBench::SetUp();
        ClaimBoth();
        node->setDouble("DeadBand", 0.02);
    }
    CValvePersona* Module(std::uint32_t identity = kIdentity)
    {
        personas.push_back(std::make_unique<CValvePersona>(*hub, 0, 0x80, CValvePersona::Settings(), 129, identity));
        personas.back()->Claim();
        return personas.back().get();
    }
    // The display's frames to the module since a frame count: set-up
    // commands to its address and valve commands.
    int FramesToModule(std::size_t from)
    {
        const std::vector<CanHubFrame> frames = hub->Frames();
        int count = 0;
        for (std::size_t i = from; i < frames.size(); ++i) {
            const CanHubFrame& f = frames[i];
            if (f.origin != -1)
                continue;
            const std::uint32_t pgn = f.Pgn();
            if ((pgn == 0xEF00 && f.Destination() == 0x80) || (pgn >= 0xFE31 && pgn <= 0xFE33))
                ++count;
        }
        return count;
    }
    // The blade 5 cm below a plane at 0, engaged, sampled at 5 Hz for a
    // number of samples: a controller with a module sends on every one.
    void Drive(int samples)
    {
        if (!surface) {
            auto plane = std::make_shared<CPlaneSurface>(true);
            plane->SetPlane(0.0, 0.0, 0.0);
            surface = plane;
            controller->SetDesignSurface(surface);
            controller->SetDefaultValveTable(node.get());
            controller->Configure(node.get());
            controller->SetFieldOpen(true);
            controller->SetEngaged(true, false);
        }
        for (int s = 0; s < samples; ++s) {
            m_time += kSampleMs / 1000.0;
            m_east += 0.4;
            controller->NewPosition(Fix(m_east, 0.0, -0.05, m_time));
            for (int t = 0; t < kSampleMs; t += 10)
                Step();
        }
    }
    // The persona at 0x80 goes and another module claims the address.
    CValvePersona* Replace(std::uint32_t identity)
    {
        personas.clear();
        CValvePersona* module = Module(identity);
        StepUntil([&] { return controller->IsAwaitingConfirmation(); }, 1000);
        return module;
    }

    std::shared_ptr<CDesignSurface> surface;
    double m_time = 1000.0;
    double m_east = 0.0;
};

TEST_F(GDModuleConfirmationTest, NothingGoesToTheModuleFoundBeforeTheOperatorSaysYes)
{
    CValvePersona* module = Module();
    const std::size_t from = hub->Frames().size();
    ASSERT_TRUE(DetectPrimary(3000, false));
    ASSERT_TRUE(controller->IsAwaitingConfirmation());
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxConfirmModule));
    // The question names what was found.
    const QString text = boxes->Text(CGDController::kBoxConfirmModule);
    EXPECT_TRUE(text.contains("Address 128")) << text.toStdString();
    EXPECT_TRUE(text.contains("manufacturer code 77")) << text.toStdString();
    EXPECT_TRUE(text.contains("function 129")) << text.toStdString();
    EXPECT_TRUE(text.contains("identity number 4711")) << text.toStdString();
    EXPECT_TRUE(boxes->Heading(CGDController::kBoxConfirmModule).contains("RX650"));

    // Engaged over a blade 5 cm low: still nothing to the module, and the
    // controller does not wait for the answer.
    Drive(10);
    EXPECT_TRUE(controller->IsAwaitingConfirmation());
    EXPECT_EQ(0, FramesToModule(from));
    EXPECT_TRUE(module->Commands().empty());
    EXPECT_TRUE(module->Setup().empty());
    EXPECT_EQ(QString("Valve module not confirmed"), controller->GetStatusText());
    EXPECT_EQ(1, boxes->Count(CGDController::kBoxConfirmModule));

    ASSERT_TRUE(Answer(true));
    ASSERT_TRUE(StepUntil([&] { return !controller->IsDetecting(); }, 1000));
    EXPECT_EQ((std::vector<std::vector<std::uint8_t>>{{210, 8, 0, 135}}), module->Setup());
    const std::size_t before = module->Commands().size();
    Drive(3);
    EXPECT_GE(module->Commands().size(), before + 3);
    EXPECT_EQ(2, controller->GetValveModuleType());
    // The accepted module is remembered.
    EXPECT_EQ(Hex(CanTestName(kIdentity, 77, 129)),
              QString::fromStdString(node->getString(CGDController::kConfirmedNameKey, "")));
}

TEST_F(GDModuleConfirmationTest, ARefusedModuleStaysSilentAndIsNotRemembered)
{
    CValvePersona* module = Module();
    const std::size_t from = hub->Frames().size();
    ASSERT_TRUE(DetectPrimary(3000, false));
    ASSERT_TRUE(Answer(false));
    EXPECT_FALSE(controller->IsDetecting());
    Drive(10);
    EXPECT_EQ(0, FramesToModule(from));
    EXPECT_TRUE(module->Commands().empty());
    EXPECT_EQ(0, controller->GetValveModuleType());
    EXPECT_EQ(0, controller->GetDetectedType());
    EXPECT_EQ(nullptr, controller->GetValveModule());
    EXPECT_EQ(QString("No valve module"), controller->GetStatusText());
    EXPECT_EQ(std::string(), node->getString(CGDController::kConfirmedNameKey, ""));
    // Not asked again for the same module.
    EXPECT_FALSE(controller->IsAwaitingConfirmation());
    EXPECT_EQ(1, boxes->Count(CGDController::kBoxConfirmModule));
}

struct SRememberCase {
    const char* name;
    std::uint32_t remembered; // identity of the remembered NAME, 0 none
    bool asked;
};

TEST_F(GDModuleConfirmationTest, OnlyTheRememberedNameIsUsedWithoutAsking)
{
    const SRememberCase cases[] = {
        {"same module", kIdentity, false},
        {"another module", kOtherIdentity, true},
        {"nothing remembered", 0, true},
    };
    for (const SRememberCase& c : cases) {
        SCOPED_TRACE(c.name);
        controller.reset();
        personas.clear();
        if (c.remembered)
            node->setString(CGDController::kConfirmedNameKey, Hex(CanTestName(c.remembered, 77, 129)));
        else
            node->setString(CGDController::kConfirmedNameKey, "");
        CValvePersona* module = Module();
        ASSERT_TRUE(DetectPrimary(3000, false));
        EXPECT_EQ(c.asked, controller->IsAwaitingConfirmation());
        if (c.asked) {
            EXPECT_TRUE(module->Setup().empty());
            EXPECT_EQ(nullptr, controller->GetValveModule());
        } else {
            // Set up and in use at once.
            EXPECT_FALSE(controller->IsDetecting());
            EXPECT_EQ((std::vector<std::vector<std::uint8_t>>{{210, 8, 0, 135}}), module->Setup());
            EXPECT_EQ(2, controller->GetValveModuleType());
        }
    }
}

TEST_F(GDModuleConfirmationTest, AReplacedModuleIsAskedForAgainAndGetsNothingMeanwhile)
{
    node->setString(CGDController::kConfirmedNameKey, Hex(CanTestName(kIdentity, 77, 129)));
    Module();
    ASSERT_TRUE(DetectPrimary());
    ASSERT_FALSE(controller->IsAwaitingConfirmation());
    Drive(2);
    CValvePersona* replacement = Replace(kOtherIdentity);
    ASSERT_TRUE(controller->IsAwaitingConfirmation());
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxConfirmModule));
    EXPECT_TRUE(boxes->Text(CGDController::kBoxConfirmModule).contains("identity number 815"));
    const std::size_t from = hub->Frames().size();
    Drive(5);
    EXPECT_EQ(0, FramesToModule(from));
    EXPECT_TRUE(replacement->Commands().empty());

    // Yes: the new module is set up, driven and remembered instead.
    ASSERT_TRUE(Answer(true));
    ASSERT_TRUE(StepUntil([&] { return !controller->IsDetecting(); }, 1000));
    EXPECT_EQ((std::vector<std::vector<std::uint8_t>>{{210, 8, 0, 135}}), replacement->Setup());
    Drive(3);
    EXPECT_GE(replacement->Commands().size(), 3u);
    EXPECT_EQ(Hex(CanTestName(kOtherIdentity, 77, 129)),
              QString::fromStdString(node->getString(CGDController::kConfirmedNameKey, "")));
}

TEST_F(GDModuleConfirmationTest, AfterARefusalAnotherModuleIsAskedFor)
{
    Module();
    ASSERT_TRUE(DetectPrimary(3000, false));
    ASSERT_TRUE(Answer(false));
    Drive(2);
    EXPECT_FALSE(controller->IsAwaitingConfirmation());
    CValvePersona* replacement = Replace(kOtherIdentity);
    ASSERT_TRUE(controller->IsAwaitingConfirmation());
    ASSERT_TRUE(boxes->WaitFor(CGDController::kBoxConfirmModule, 2));
    EXPECT_TRUE(boxes->Text(CGDController::kBoxConfirmModule).contains("identity number 815"));
    const std::size_t from = hub->Frames().size();
    Drive(3);
    EXPECT_EQ(0, FramesToModule(from));
    ASSERT_TRUE(Answer(true));
    ASSERT_TRUE(StepUntil([&] { return !controller->IsDetecting(); }, 1000));
    Drive(3);
    EXPECT_GE(replacement->Commands().size(), 3u);
}

} // namespace
