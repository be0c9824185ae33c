// Imports and loads from local files: ImportAssets with the exporter's init actions, loadMovie
// through a MovieClipLoader in Flash Player's event order, LoadVars and loadVariables, the refusal
// of files outside the movie's folder and of network URLs, and movies that import or load
// themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/avm1/StageFixture.h"

namespace avm1_stage_test {
namespace {

namespace fs = std::filesystem;

// obj.method(args...) with string arguments, its result dropped.
ActionBuilder& CallOn(ActionBuilder& a, const std::string& object, const std::string& method,
                      const std::vector<std::string>& args) {
    // Arguments are pushed last first, then the count, the object and the method name, as
    // kCallMethod expects. kPop discards the result.
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push(int(args.size())).Push(object).Op(kGetVariable).Push(method).Op(kCallMethod).Op(kPop);
    return a;
}

// object.event = function (arg) { trace(prefix + <expression of arg>); }, the expression being
// the argument itself or one of its members.
ActionBuilder& OnEvent(ActionBuilder& a, const std::string& object, const std::string& event,
                       const std::string& prefix, const std::string& member = {}) {
    ActionBuilder body;
    // kAdd2 joins prefix and arg, or arg's member, as strings because the prefix is a string.
    body.Push(prefix).Push("arg").Op(kGetVariable);
    if (!member.empty()) body.Push(member).Op(kGetMember);
    body.Op(kAdd2).Op(kTrace);
    // The object, the member name and the new function are left on the stack in that order for
    // kSetMember.
    a.Push(object).Op(kGetVariable).Push(event).DefineFunction("", {"arg"}, body).Op(kSetMember);
    return a;
}

// name = new Class();
ActionBuilder& NewInto(ActionBuilder& a, const std::string& name, const std::string& cls) {
    const int noArguments = 0;
    // kNewObject takes the argument count and the class name from the stack. The name pushed first
    // stays below as the target of kSetVariable.
    return a.Push(name).Push(noArguments).Push(cls).Op(kNewObject).Op(kSetVariable);
}

// Binds one name exported by the movie at url to the character id `id` in the importing movie.
swf::ImportAssets Import(std::string url, uint16_t id, std::string name) {
    swf::ImportAssets import;
    import.version = 2;
    import.url = std::move(url);
    import.assets.push_back(swf::AssetEntry{id, std::move(name)});
    return import;
}

class LoadTest : public StageTest {
protected:
    LoadTest() {
        // Each test gets its own scratch folder, named by process id and test name. remove_all
        // clears whatever an earlier run left there.
        base = fs::temp_directory_path() /
               ("reelwright-load-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        // Imports are resolved by the player, which logs on its own.
        player.SetLogOutput([this](std::string_view line) { logs.emplace_back(line); });
        // The movie sits in base/movie, so tests can put files in base, just outside the movie's
        // folder.
        folder = base / "movie";
        fs::create_directories(folder);
    }
    ~LoadTest() override {
        // The player is unloaded before its files are removed. The error_code overload makes
        // remove_all report failure instead of throwing, which a destructor must not do.
        player.Unload();
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Write(const fs::path& path, const std::string& text) {
        Write(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void Write(const std::string& name, const MovieBuilder& movie) {
        Write(folder / name, movie.Write());
    }
    void Start(const std::string& name) {
        std::string error;
        // ASSERT in this void helper returns only from the helper, but the failure still marks the
        // test as failed.
        ASSERT_TRUE(player.LoadFile((folder / name).string(), &error)) << error;
    }
    // Writes and plays 3 frames of main.swf: `first` on frame 1, then frames that trace
    // "main frame 2" and "main frame 3".
    void PlayMain(const ActionBuilder& first) {
        MovieBuilder main(100, 100, 12, 3);
        main.Add(Actions(first));
        main.ShowFrame();
        main.Add(Actions(TraceText("main frame 2")));
        main.ShowFrame();
        main.Add(Actions(TraceText("main frame 3")));
        main.ShowFrame();
        Write("main.swf", main);
        Start("main.swf");
        // Start runs frame 1, then Frames(2) plays frames 2 and 3, as the traces of the loadClip
        // test show.
        Frames(2);
    }
    bool Logged(const std::string& part) const {
        return std::any_of(logs.begin(), logs.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }

    fs::path base;
    fs::path folder;
};

TEST_F(LoadTest, ImportedSpriteIsPlacedWithItsOwnCharactersAfterItsInitAction) {
    // The library's sprite places shape 2, an id the importing movie does not define: it must
    // resolve in the library's own dictionary.
    MovieBuilder lib(100, 100, 12, 1);
    // Shape 2 exists only in the library, so the sprite's placement works only if id 2 resolves in
    // lib's dictionary.
    lib.Add(Rect(2, 10, 10));
    lib.Add(Sprite(1, {TagOf(PlaceAt(1, 2, "box")), TagOf(Actions(TraceText("sprite frame"))),
                       Show()}));
    lib.Add(swf::DoInitAction{1, Actions(TraceText("lib init")).actions});
    lib.Add(Export(1, "thing"));
    lib.Add(Actions(TraceText("lib main timeline")));
    lib.ShowFrame();
    Write("lib.swf", lib);

    MovieBuilder main(100, 100, 12, 1);
    // The library's "thing" becomes id 7 in main. The timeline places it as "a" and the script
    // attaches it again as "b".
    main.Add(Import("lib.swf", 7, "thing"));
    main.Add(PlaceAt(1, 7, "a"));
    ActionBuilder frame;
    CallOn(frame, "_root", "attachMovie", {"thing", "b", "5"});
    frame.Push("main").Op(kTrace);
    main.Add(Actions(frame));
    main.ShowFrame();
    Write("main.swf", main);
    Start("main.swf");

    // "lib init" comes first and only once, even though there are two instances. "sprite frame"
    // appears once per instance, and the library's own timeline script never runs.
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front(), "lib init");
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "sprite frame"), 2);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "lib init"), 1);
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "lib main timeline"), 0);
    auto* a = player.Root()->ChildByName("a");
    auto* b = player.Root()->ChildByName("b");
    ASSERT_TRUE(a && a->AsMovieClip());
    ASSERT_TRUE(b && b->AsMovieClip());
    EXPECT_NE(a->AsMovieClip()->ChildByName("box"), nullptr);
    EXPECT_NE(b->AsMovieClip()->ChildByName("box"), nullptr);
    EXPECT_FALSE(Logged("undefined character"));
}

TEST_F(LoadTest, LoadClipReportsStartCompleteThenInitAfterTheMoviesFirstFrame) {
    MovieBuilder child(100, 100, 12, 2);
    child.Add(Actions(TraceText("child frame 1")));
    child.ShowFrame();
    child.Add(Actions(TraceText("child frame 2")));
    child.ShowFrame();
    Write("child.swf", child);

    ActionBuilder first;
    CallOn(first, "_root", "createEmptyMovieClip", {"holder", "1"});
    NewInto(first, "mcl", "MovieClipLoader");
    OnEvent(first, "mcl", "onLoadStart", "start ");
    OnEvent(first, "mcl", "onLoadComplete", "complete ");
    OnEvent(first, "mcl", "onLoadInit", "init ", "_url");
    CallOn(first, "mcl", "loadClip", {"child.swf", "holder"});
    first.Push("asked").Op(kTrace);
    PlayMain(first);

    const std::string url = "file://" + fs::weakly_canonical(folder / "child.swf").string();
    // loadClip only requests the load. start and complete come after main frame 2, then child
    // frame 1 runs, and only after it init, before child frame 2 and main frame 3.
    const std::vector<std::string> expected = {
        "asked",         "main frame 2",  "start _level0.holder", "complete _level0.holder",
        "child frame 1", "init " + url,   "child frame 2",        "main frame 3"};
    EXPECT_EQ(traces, expected);
}

TEST_F(LoadTest, ALoadedActionScript3MovieShowsWithoutRunningItsActionBlocks) {
    MovieBuilder child(100, 100, 12, 1, 9);
    swf::FileAttributes attributes;
    // The flag marks the child as ActionScript 3, so its DoAction block must not run.
    attributes.actionScript3 = true;
    child.Add(attributes);
    child.Add(Actions(TraceText("inner frame script")));
    child.ShowFrame();
    Write("as3.swf", child);

    ActionBuilder first;
    CallOn(first, "_root", "createEmptyMovieClip", {"holder", "1"});
    CallOn(first, "holder", "loadMovie", {"as3.swf"});
    PlayMain(first);
    EXPECT_EQ(traces, (std::vector<std::string>{"main frame 2", "main frame 3"}));
    // The movie itself did arrive in the holder's place.
    display::DisplayObject* holder = player.Root()->ChildByName("holder");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->AsMovieClip(), nullptr);
    // The library flag shows that the loaded movie took the holder's place.
    EXPECT_TRUE(holder->AsMovieClip()->GetLibrary().ActionScript3());
}

TEST_F(LoadTest, LoadVarsAndLoadVariablesReadATextFileOnALaterFrame) {
    // The text begins with a UTF-8 byte order mark, which must not become part of the first name.
    // %20 decodes to a space.
    Write(folder / "vars.txt", std::string("\xEF\xBB\xBFname=Reel%20wright&count=3"));
    MovieBuilder main(100, 100, 12, 2);
    ActionBuilder first;
    NewInto(first, "lv", "LoadVars");
    {
        ActionBuilder body;
        // onLoad(ok) traces "loaded " + ok + " " + this.name + " " + this.count.
        body.Push("loaded ").Push("ok").Op(kGetVariable).Op(kAdd2);
        body.Push(" ").Op(kAdd2).Push("this").Op(kGetVariable).Push("name").Op(kGetMember);
        body.Op(kAdd2).Push(" ").Op(kAdd2).Push("this").Op(kGetVariable).Push("count");
        body.Op(kGetMember).Op(kAdd2).Op(kTrace);
        first.Push("lv").Op(kGetVariable).Push("onLoad").DefineFunction("", {"ok"}, body);
        first.Op(kSetMember);
    }
    CallOn(first, "lv", "load", {"vars.txt"});
    CallOn(first, "_root", "createEmptyMovieClip", {"c", "1"});
    CallOn(first, "c", "loadVariables", {"vars.txt"});
    // On the first frame the variables have not arrived, hence the first trace "undefined".
    first.Push("c").Op(kGetVariable).Push("name").Op(kGetMember).Op(kTrace);
    main.Add(Actions(first));
    main.ShowFrame();
    ActionBuilder second;
    second.Push("c").Op(kGetVariable).Push("name").Op(kGetMember).Op(kTrace);
    main.Add(Actions(second));
    main.ShowFrame();
    Write("main.swf", main);
    Start("main.swf");
    // Both loads finish between frame 1 and frame 2's script, which is why onLoad's trace comes
    // before "Reel wright".
    Frames(1);

    const std::vector<std::string> expected = {"undefined", "loaded true Reel wright 3",
                                               "Reel wright"};
    EXPECT_EQ(traces, expected);
}

// URLs a movie may not load: outside its folder (also through a symbolic link) and network.
class RefusedLoadTest : public LoadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedLoadTest, FailsThroughTheScriptsCallbacksAndTheMovieGoesOn) {
    const std::string secret = "secret=1";
    Write(base / "outside.txt", secret);
    Write(base / "outside.swf", MovieBuilder(10, 10, 12, 1).ShowFrame().Write());
    // link.txt sits in the movie's folder but points outside it, so the folder check must follow
    // the link.
    fs::create_symlink(base / "outside.txt", folder / "link.txt");
    std::string url = GetParam();
    if (url.find("BASE") != std::string::npos) url.replace(url.find("BASE"), 4, base.string());

    MovieBuilder main(100, 100, 12, 3);
    ActionBuilder first;
    NewInto(first, "lv", "LoadVars");
    OnEvent(first, "lv", "onLoad", "loaded ");
    CallOn(first, "lv", "load", {url});
    CallOn(first, "_root", "createEmptyMovieClip", {"holder", "1"});
    NewInto(first, "mcl", "MovieClipLoader");
    {
        ActionBuilder body;
        body.Push("error ").Push("code").Op(kGetVariable).Op(kAdd2).Op(kTrace);
        first.Push("mcl").Op(kGetVariable).Push("onLoadError");
        first.DefineFunction("", {"target", "code"}, body).Op(kSetMember);
    }
    CallOn(first, "mcl", "loadClip", {url, "holder"});
    main.Add(Actions(first));
    main.ShowFrame();
    main.Add(Actions(TraceText("frame 2")));
    main.ShowFrame();
    main.Add(Actions(TraceText("frame 3")));
    main.ShowFrame();
    Write("main.swf", main);
    Start("main.swf");
    Frames(2);

    // Every refused URL reaches the script as an ordinary failure: onLoad(false) for LoadVars and
    // onLoadError with "URLNotFound" for the loader. Frame 3 still runs, and the player logs a
    // refusal.
    EXPECT_NE(std::find(traces.begin(), traces.end(), "loaded false"), traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "error URLNotFound"), traces.end());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "frame 3"), traces.end());
    EXPECT_TRUE(Logged("refused")) << url;
}

INSTANTIATE_TEST_SUITE_P(Urls, RefusedLoadTest,
                         ::testing::Values("../outside.txt", "BASE/outside.txt",
                                           "file://BASE/outside.txt", "link.txt",
                                           "http://example.com/vars.txt",
                                           "https://example.com/vars.txt",
                                           "ftp://example.com/vars.txt"));

TEST_F(LoadTest, MoviesThatImportOrLoadThemselvesEnd) {
    // main imports itself and b; b imports main back; and main loads itself into a clip on
    // every level it reaches.
    MovieBuilder b(100, 100, 12, 1);
    // b imports "self" from main, closing the cycle main, b, main.
    b.Add(Import("main.swf", 3, "self"));
    b.Add(Sprite(1, {Show()}));
    b.Add(Export(1, "fromB"));
    b.ShowFrame();
    Write("b.swf", b);

    MovieBuilder main(100, 100, 12, 1);
    main.Add(Import("main.swf", 3, "self"));
    main.Add(Import("b.swf", 4, "fromB"));
    main.Add(Sprite(1, {Show()}));
    main.Add(Export(1, "self"));
    ActionBuilder first;
    first.Push("loading").Op(kTrace);
    CallOn(first, "this", "createEmptyMovieClip", {"h", "1"});
    CallOn(first, "h", "loadMovie", {"main.swf"});
    main.Add(Actions(first));
    main.ShowFrame();
    Write("main.swf", main);
    Start("main.swf");
    Frames(30);

    EXPECT_TRUE(Logged("loading itself"));
    EXPECT_TRUE(Logged("nest too deep"));
    const auto loads = std::count(traces.begin(), traces.end(), "loading");
    // "loading" is traced once by the main movie and once for each self-load nested up to
    // kMaxLoadNesting. The next attempt is refused with "nest too deep".
    EXPECT_EQ(loads, display::MoviePlayer::kMaxLoadNesting + 1);
}

}  // namespace
}  // namespace avm1_stage_test
