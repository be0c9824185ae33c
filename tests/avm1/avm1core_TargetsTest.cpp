// Targets and paths as Flash Player resolves them: tellTarget with a path that leads nowhere,
// tellTarget of a clip object, code whose target or own clip leaves the stage, slash paths,
// _lockroot, and what duplicateMovieClip, ExportAssets and _width do with clips.
#include "tests/avm1/StageFixture.h"

#include "flash/display/MovieClip.h"

namespace avm1_stage_test {
namespace {

// GetProperty(index) of the current target, traced.
ActionBuilder& TraceOwnProperty(ActionBuilder& code, int index) {
    // An empty target string makes GetProperty read from the current target, so after SetTarget
    // the trace shows whether that target exists: a target that does not exist traces undefined.
    return code.Push("").Push(index).Op(kGetProperty).Op(kTrace);
}

// Index 11 reads the clip's slash-style target path, as the removal test's traces "/base" and "/"
// show.
constexpr int kTargetProperty = 11;
// Index 13 reads the instance name, traced as "a" once the target returns to clip a.
constexpr int kNameProperty = 13;

class TargetsTest : public StageTest {
protected:
    // Builds a movie with one shown frame in the given SWF version, then clears traces so each
    // test sees only what its own code printed; SetTarget2 with undefined depends on that version.
    void LoadEmpty(int version = 8) {
        MovieBuilder movie(200, 200, 12, 1, version);
        movie.ShowFrame();
        Load(movie);
        traces.clear();
    }
    // createEmptyMovieClip(name, depth) on `parent`.
    Object* Make(Object* parent, const std::string& name, int depth) {
        // The returned clip can be passed back as `parent`, which is how the nested a/b/c chain is
        // built.
        return Call(parent, "createEmptyMovieClip", {Value(name), Value(depth)}).GetObject();
    }
    // `code` is taken by value, so End is applied to this copy and the caller's builder is left as
    // it was; RunCode then runs the bytes with `clip` as the code's own clip.
    void RunOn(Object* clip, ActionBuilder code) {
        code.End();
        machine.RunCode(*clip->AsDisplayObject(), code.Bytes());
    }
};

TEST_F(TargetsTest, TellTargetThatLeadsNowhereActsOnLevel0) {
    LoadEmpty();
    Object* a = Make(Root(), "a", 1);
    ActionBuilder code;
    // No clip is named nowhere, so the target falls back; the variable then lands on _level0
    // rather than on a, the clip running the code.
    code.SetTarget("nowhere");
    code.Push("v").Push(5).Op(kSetVariable);
    TraceOwnProperty(code, kNameProperty);
    // An empty target returns to the code's own clip, so the second trace gives its name, a.
    code.SetTarget("");
    TraceOwnProperty(code, kNameProperty);
    RunOn(a, code);
    // The variable went to _level0; the target's own properties were not there.
    EXPECT_EQ(Text(Root()->Get("v")), "5");
    EXPECT_TRUE(a->Get("v").IsUndefined());
    EXPECT_EQ(traces, (std::vector<std::string>{"undefined", "a"}));
}

TEST_F(TargetsTest, TellTargetOfAClipObjectFollowsItsPath) {
    LoadEmpty(7);
    Object* first = Make(Root(), "twin", 1);
    // Both clips are named twin, so the path to either resolves to the same clip; the test expects
    // that clip to be the first one, at depth 1.
    Object* second = Make(Root(), "twin", 2);
    Root()->Set("second", Value(second));
    ActionBuilder code;
    // SetTarget2 given the second clip object targets it by its path, so x lands on first and
    // second stays without it.
    code.Push("second").Op(kGetVariable).Op(kSetTarget2);
    code.Push("x").Push("here").Op(kSetVariable);
    code.SetTarget("");
    // undefined names no clip from SWF 7 on.
    code.Push(ActionBuilder::Undefined{}).Op(kSetTarget2);
    TraceOwnProperty(code, kNameProperty);
    code.SetTarget("");
    RunOn(Root(), code);
    EXPECT_EQ(Text(first->Get("x")), "here");
    EXPECT_TRUE(second->Get("x").IsUndefined());
    EXPECT_EQ(traces, (std::vector<std::string>{"undefined"}));
}

TEST_F(TargetsTest, RemovedClipsGiveWayToTheBaseClipThenToLevel0) {
    LoadEmpty();
    Object* base = Make(Root(), "base", 1);
    Make(Root(), "other", 2);
    ActionBuilder code;
    code.SetTarget("/other");
    code.Push("/other").Op(kRemoveSprite);
    // The target was just removed, so GetProperty reads from the code's base clip instead and
    // traces /base.
    TraceOwnProperty(code, kTargetProperty);
    code.Push("this").Op(kGetVariable).Op(kRemoveSprite);
    // With the base clip gone as well, the fallback is _level0, whose target path is /.
    TraceOwnProperty(code, kTargetProperty);
    // The variable falls to _level0 for the same reason, which the test checks as where = root.
    code.Push("where").Push("root").Op(kSetVariable);
    // A call made once the code's own clip is gone ends the code.
    code.Push(1).Op(kCall);
    code.Push("unreachable").Op(kTrace);
    RunOn(base, code);
    EXPECT_EQ(traces, (std::vector<std::string>{"/base", "/"}));
    EXPECT_EQ(Text(Root()->Get("where")), "root");
}

TEST_F(TargetsTest, DotsAfterASlashBelongToTheName) {
    LoadEmpty();
    Object* a = Make(Root(), "a", 1);
    Object* b = Make(a, "b", 1);
    Object* c = Make(b, "c", 1);
    c->Set("v", Value("deep"));
    struct Case {
        const char* path;
        const char* expected;
    };
    // With only dots the path walks a, b, c. After a slash, a dot is part of the clip name, so b.c
    // names a child literally called b.c, which does not exist and gives undefined. A dot after
    // the colon still steps into c.
    const Case cases[] = {
        {"a.b.c.v", "deep"},
        {"a.b/c:v", "deep"},
        {"a/b:c.v", "deep"},
        {"a/b.c:v", "undefined"},
        {"/a/b.c:v", "undefined"},
    };
    for (const Case& item : cases) {
        traces.clear();
        ActionBuilder code;
        code.Push(item.path).Op(kGetVariable).Op(kTrace);
        RunOn(Root(), code);
        EXPECT_EQ(traces, (std::vector<std::string>{item.expected})) << item.path;
    }
}

TEST_F(TargetsTest, LockRootNamesTheNearestLockedClip) {
    LoadEmpty();
    Object* outer = Make(Root(), "outer", 1);
    Object* inner = Make(outer, "inner", 1);
    EXPECT_EQ(Text(inner->Get("_root")), "_level0");
    EXPECT_EQ(Text(outer->Get("_lockroot")), "false");
    // The value is kept as a boolean, so the string yes reads back as true.
    outer->Set("_lockroot", Value("yes"));
    EXPECT_EQ(Text(outer->Get("_lockroot")), "true");
    // _root now stops at the nearest locked ancestor, and outer, being locked itself, names
    // itself.
    EXPECT_EQ(Text(inner->Get("_root")), "_level0.outer");
    EXPECT_EQ(Text(outer->Get("_root")), "_level0.outer");
    ActionBuilder code;
    code.Push("_root").Op(kGetVariable).Op(kTrace);
    // The slash path / resolves the same way as _root, to the locked clip rather than to _level0.
    code.Push("/").Op(kGetVariable).Op(kTrace);
    RunOn(inner, code);
    EXPECT_EQ(traces, (std::vector<std::string>{"_level0.outer", "_level0.outer"}));
}

TEST_F(TargetsTest, DuplicateKeepsWhatWasDrawn) {
    LoadEmpty();
    Object* drawn = Make(Root(), "drawn", 1);
    // The pen goes from (0,0) to (30,0) and then to (30,40), so the drawn shape's bounds are 30 by
    // 40; the copy's matching size shows the drawing came along.
    Call(drawn, "beginFill", {Value(0xFF0000)});
    Call(drawn, "lineTo", {Value(30), Value(0)});
    Call(drawn, "lineTo", {Value(30), Value(40)});
    Call(drawn, "endFill");
    const Value copy = Call(drawn, "duplicateMovieClip", {Value("copy"), Value(2)});
    ASSERT_TRUE(copy.IsObject());
    EXPECT_DOUBLE_EQ(copy.GetObject()->Get("_width").Number(), 30);
    EXPECT_DOUBLE_EQ(copy.GetObject()->Get("_height").Number(), 40);
}

TEST_F(TargetsTest, SizingAnEmptyClipFlattensIt) {
    LoadEmpty();
    Object* empty = Make(Root(), "empty", 1);
    // The clip has nothing drawn, and the test expects both scales to become 0 rather than only
    // the x scale.
    empty->Set("_width", Value(20));
    EXPECT_DOUBLE_EQ(empty->Get("_xscale").Number(), 0);
    EXPECT_DOUBLE_EQ(empty->Get("_yscale").Number(), 0);
}

TEST_F(TargetsTest, ANameExportedAgainNamesTheLaterSymbol) {
    MovieBuilder movie(200, 200, 12, 1, 8);
    movie.Add(Rect(1, 20, 10));
    movie.Add(Rect(2, 50, 10));
    movie.Add(Sprite(3, {TagOf(PlaceAt(1, 1)), Show()}));
    movie.Add(Export(3, "symbol"));
    movie.Add(Sprite(4, {TagOf(PlaceAt(1, 2)), Show()}));
    // The name symbol is exported again, now for sprite 4, which places shape 2; a width of 50
    // shows that attachMovie takes the later export.
    movie.Add(Export(4, "symbol"));
    movie.ShowFrame();
    Load(movie);
    const Value made = Call(Root(), "attachMovie", {Value("symbol"), Value("s"), Value(1)});
    ASSERT_TRUE(made.IsObject());
    EXPECT_DOUBLE_EQ(made.GetObject()->Get("_width").Number(), 50);
}

}  // namespace
}  // namespace avm1_stage_test
