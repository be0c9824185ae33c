// A movie that waits for the user: a "Play" intro button, then a two-answer quiz that the "b"
// key or a click answers. reelwright-cli play sends scripted input through the preview host's
// window (reporting the hand cursor over the buttons), and convert replays it while recording,
// so the recording shows what the answers lead to.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "flash/swf/ShapeBuilder.h"
#include "flash/swf/Writer.h"
#include "tests/cli/MediaFiles.h"
#include "tests/support/ActionBuilder.h"
#include "tests/support/MovieBuilder.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

using namespace flash::swf;
using testing_support::ActionBuilder;
using testing_support::BinPath;
using testing_support::IsolatedHome;
using testing_support::RunProcess;
using testing_support::WriteBytes;

// A solid rectangle (pixels).
DefineShape Box(uint16_t id, int x, int y, int w, int h, uint32_t rgb) {
    ShapeBuilder shape;
    shape.Fill1(shape.AddSolidFill(Rgba::FromRgb(rgb))).Rectangle(x * 20, y * 20, w * 20, h * 20);
    return shape.Build(id);
}

// gotoAndStop(frame) (0-based) as a button action.
ButtonAction GoTo(uint16_t conditions, uint16_t frame0) {
    ActionBuilder code;
    code.GotoFrame(frame0).Op(testing_support::kStop).End();
    return ButtonAction{conditions, code.Bytes()};
}

DefineButton MakeButton(uint16_t id, uint16_t up, uint16_t over, std::vector<ButtonAction> actions) {
    DefineButton button;
    button.id = id;
    button.version = 2;
    ButtonRecord a;
    a.characterId = up;
    a.depth = 1;
    a.stateUp = a.stateHitTest = true;
    ButtonRecord b = a;
    b.characterId = over;
    b.stateUp = b.stateHitTest = false;
    b.stateOver = b.stateDown = true;
    button.records = {a, b};
    button.actions = std::move(actions);
    return button;
}

// 100 x 100 pixels at 10 fps on black. Frame 1: the Play button (30,40 40x20), stopped. Frame
// 2: answers A (10,40) and B (60,40). Frame 3: grey (wrong); frame 4: white (right).
std::vector<uint8_t> QuizMovie() {
    using swf_condition = uint16_t;
    testing_support::MovieBuilder movie(100, 100, 10, 4, 6);
    movie.Add(SetBackgroundColor{Rgba::FromRgb(0x000000)});
    movie.Add(Box(1, 30, 40, 40, 20, 0xFFFFFF)).Add(Box(2, 30, 40, 40, 20, 0xC0C0C0));
    movie.Add(Box(3, 10, 40, 30, 20, 0xFFFFFF)).Add(Box(4, 60, 40, 30, 20, 0xFFFFFF));
    movie.Add(Box(5, 0, 0, 100, 100, 0x404040)).Add(Box(6, 0, 0, 100, 100, 0xFFFFFF));
    const swf_condition release = ButtonCondition::OverDownToOverUp;
    movie.Add(MakeButton(10, 1, 2, {GoTo(release, 1)}));
    movie.Add(MakeButton(11, 3, 3, {GoTo(release, 2)}));
    // Answer B: a click, or the "b" key.
    movie.Add(MakeButton(12, 4, 4, {GoTo(release, 3), GoTo(uint16_t('b' << 1), 3)}));
    ActionBuilder stop;
    stop.Op(testing_support::kStop).End();
    movie.Place(1, 10, false).Add(DoAction{stop.Bytes()}).ShowFrame();
    movie.Add(RemoveObject{2, 1, 0});
    movie.Place(2, 11, false).Place(3, 12, false).Add(DoAction{stop.Bytes()}).ShowFrame();
    movie.Add(RemoveObject{2, 2, 0}).Add(RemoveObject{2, 3, 0});
    movie.Place(4, 5, false).ShowFrame();
    movie.Add(RemoveObject{2, 4, 0});
    movie.Place(5, 6, false).ShowFrame();
    return movie.Write();
}

// Hover and click Play after 3 frames, then press "b" 5 frames later.
const char* kAnswerB = R"([
  {"type": "Wait"}, {"type": "Wait"}, {"type": "Wait"},
  {"type": "MouseMove", "pos": [50, 50]}, {"type": "Wait"},
  {"type": "MouseDown", "pos": [50, 50], "btn": "Left"},
  {"type": "MouseUp", "pos": [50, 50], "btn": "Left"},
  {"type": "Wait"}, {"type": "Wait"}, {"type": "Wait"}, {"type": "Wait"}, {"type": "Wait"},
  {"type": "KeyDown", "key": {"Char": "b"}}, {"type": "TextInput", "codepoint": "b"},
  {"type": "KeyUp", "key": {"Char": "b"}}
])";

class InputCommands : public ::testing::Test {
protected:
    void SetUp() override {
        movie_ = home_.Path() + "/quiz.swf";
        ASSERT_TRUE(WriteBytes(movie_, QuizMovie()));
        script_ = home_.Path() + "/answer.json";
        ASSERT_TRUE(WriteBytes(script_, std::vector<uint8_t>(kAnswerB, kAnswerB + std::strlen(kAnswerB))));
        root_ = home_.Path() + "/videos";
        std::filesystem::create_directories(root_);
    }
    // Mean brightness of the last picture of a conversion's WebM.
    int LastBrightness(const std::string& folder) {
        const auto pictures =
            testing_support::Pictures(folder + "/video.webm", home_.Path(), 10);
        return pictures.empty() ? -1 : pictures.back().second;
    }

    IsolatedHome home_;
    std::string movie_, script_, root_;
};

TEST_F(InputCommands, PlaySendsTheInputThroughThePreviewHost) {
    const auto result = RunProcess({BinPath("reelwright-cli"), "play", movie_, "--seconds", "3",
                                    "--input", script_});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Over the Play button the movie asks for the hand; the key leads to the fourth frame.
    EXPECT_NE(result.out.find("cursor hand"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("frame 3\n"), std::string::npos) << result.out;
}

TEST_F(InputCommands, ConvertRecordsWhatTheInputLeadsTo) {
    auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie_, "--out", root_,
                              "--formats", "webm", "--input", script_});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_GT(LastBrightness(root_ + "/quiz"), 240);
    // Without input the movie waits at its intro until it stands still long enough.
    result = RunProcess({BinPath("reelwright-cli"), "convert", movie_, "--out", root_,
                         "--formats", "webm"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_LT(LastBrightness(root_ + "/quiz(1)"), 40);
}

TEST_F(InputCommands, ABadScriptIsRefusedBeforeAnythingIsRecorded) {
    const std::string bad = home_.Path() + "/bad.json";
    for (const char* text : {"{\"type\": \"Wait\"}", "[{\"type\": \"MouseDown\"}]",
                             "[{\"type\": \"KeyDown\", \"key\": \"NoSuchKey\"}]", "[1, 2"}) {
        ASSERT_TRUE(WriteBytes(bad, std::vector<uint8_t>(text, text + std::strlen(text))));
        const auto result = RunProcess({BinPath("reelwright-cli"), "convert", movie_, "--out",
                                        root_, "--formats", "webm", "--input", bad});
        EXPECT_EQ(result.exitCode, 1) << text;
        EXPECT_NE(result.err.find("bad.json"), std::string::npos) << result.err;
        EXPECT_TRUE(std::filesystem::is_empty(root_)) << text;
    }
    const auto missing = RunProcess({BinPath("reelwright-cli"), "convert", movie_, "--out", root_,
                                     "--input", home_.Path() + "/none.json"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(root_));
}

}  // namespace
