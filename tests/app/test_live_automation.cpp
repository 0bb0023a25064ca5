// The driver in live mode: the frame loop runs by itself and commands are taken between
// frames. Here the frames are ticked by the test on the virtual clock, as the window would.
#include "app/automation.h"
#include "scenes/scenes.h"
#include "support/engine_fixture.h"

#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

class LiveAutomationTest : public ruvi_test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        scenes::RegisterAll(*eng);
        eng->LoadSceneNow("Demo");
        driver = std::make_unique<app::AutomationDriver>(*eng);
        live = std::make_unique<app::LiveAutomation>(
            *driver, [this](const std::string& line) { answers.push_back(Json::parse(line)); });
        eng->AddFrameService([this] { live->Frame(); });
    }
    void TearDown() override {
        live.reset();
        driver.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<app::AutomationDriver> driver;
    std::unique_ptr<app::LiveAutomation> live;
    std::vector<Json> answers;
};

TEST_F(LiveAutomationTest, StepsTapsAndWaitsAnswerOnceTheFramesHaveRun) {
    live->Push(R"({"cmd":"step","frames":30})");
    live->Push(R"({"cmd":"tap","path":"Canvas/RollButton"})");
    live->Push(R"({"cmd":"dump","path":"Canvas/TapCount"})");
    live->Push("");
    live->Push(R"({"cmd":"wait","path":"Canvas/TapCount","text":"never","timeout":0})");
    live->Push(R"({"cmd":"wait","path":"Canvas/TapCount","text":"Taps: <b>1</b>","timeout":5})");
    live->Push("not json");

    eng->StepFrames(30);
    EXPECT_TRUE(answers.empty()) << "the step must not answer before its frames have run";
    eng->StepFrames(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0]["ok"].get<bool>());
    const uint64_t stepped = answers[0]["frame"].get<uint64_t>();

    // The tap is delivered by the next frame and answered after it; the dump then sees it.
    eng->StepFrames(3);
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_EQ(answers[1]["hit"], "Canvas/RollButton");
    EXPECT_EQ(answers[2]["tree"]["plainText"], "Taps: 1");
    EXPECT_EQ(answers[3]["error"], "timed out");
    EXPECT_TRUE(answers[4]["ok"].get<bool>());
    EXPECT_FALSE(answers[5]["ok"].get<bool>());
    EXPECT_GT(engine::Time::frameCount(), stepped);

    // End of input quits, as it does headless.
    live->EndOfInput();
    eng->StepFrames(1);
    EXPECT_TRUE(eng->quitRequested);
}

} // namespace
