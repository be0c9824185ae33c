// Script machine rules met in older movies: what a called function leaves on the shared stack,
// NaN equality, names hidden by version, String valueOf on other objects, ASSetNative, and the
// device and connection classes as the player shows them offline.
#include <cmath>

#include "tests/avm1/CoreFixture.h"
#include "tests/avm1/LibFixture.h"

namespace avm1_core_test {
namespace {

class GnashCoreRules : public CoreTest {};

// f() pushes "a" and "c" and returns nothing; the caller then concatenates what it finds.
TEST_F(GnashCoreRules, CalledFunctionLeavesItsValuesOnTheStack) {
    ActionBuilder body;
    body.ConstantPool({"c"}).Push("a").Push(ActionBuilder::Constant{0});
    ActionBuilder a;
    a.ConstantPool({"a"}).DefineFunction("f", {}, body);
    a.ConstantPool({"b"}).Push("r").Push(ActionBuilder::Constant{0});
    a.PushAll({int32_t(0), std::string("f")}).Op(kCallFunction).Op(kPop);
    // The caller's pool is its own again after the call.
    a.Push(ActionBuilder::Constant{0}).Op(kAdd2).Op(kAdd2).Op(kAdd2).Op(kTrace);
    EXPECT_EQ(Run(a, 6), (std::vector<std::string>{"bacb"}));
}

TEST_F(GnashCoreRules, NaNsAreEqualOnlyToTheSameNaN) {
    enum class Nan { Constant, ZeroByZero, BadString };
    auto push = [](ActionBuilder& a, Nan nan) {
        switch (nan) {
            case Nan::Constant: a.Push("NaN").Op(kGetVariable); break;
            case Nan::ZeroByZero: a.Push(0.0).Push(0.0).Op(kDivide); break;
            case Nan::BadString: a.Push("abc").Push(int32_t(0)).Op(kMultiply); break;
        }
    };
    struct Case {
        Nan left, right;
        const char* equal;
    };
    const Case cases[] = {
        {Nan::Constant, Nan::Constant, "true"},
        {Nan::ZeroByZero, Nan::ZeroByZero, "true"},
        {Nan::Constant, Nan::ZeroByZero, "false"},
        {Nan::Constant, Nan::BadString, "false"},
    };
    for (const Case& c : cases) {
        ActionBuilder a;
        push(a, c.left);
        push(a, c.right);
        a.Op(kEquals2).Op(kTrace);
        EXPECT_EQ(Run(a, 8), (std::vector<std::string>{c.equal}));
    }
}

}  // namespace
}  // namespace avm1_core_test

namespace avm1_lib_test {
namespace {

class GnashLibRules : public LibTest {
protected:
    std::string Enumerated(const Value& object) {
        std::vector<std::string> names;
        object.GetObject()->OwnKeys(names);
        std::string out;
        // for..in visits the newest first.
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += *it + ",";
        return out;
    }
};

TEST_F(GnashLibRules, HiddenPropertyIsStillOwn) {
    machine.SetSwfVersion(6);
    Object* o = machine.NewObject();
    o->Define("late", Value(1), flash::avm1::PropFlag::OnlySwf8Up);
    EXPECT_TRUE(o->Get("late").IsUndefined());
    EXPECT_TRUE(o->HasOwnProperty("late"));
    // Assigning makes a fresh property the movie sees.
    o->Set("late", Value(8));
    EXPECT_EQ(Num(o->Get("late")), 8);
}

TEST_F(GnashLibRules, StringValueOfConvertsOtherObjects) {
    const Value valueOf = Global("String").GetObject()->Get("prototype").GetObject()->Get("valueOf");
    EXPECT_EQ(Str(machine.Call(valueOf, New("Boolean", {Value(false)}), {})), "false");
    // parseInt reads a String object's own string, whatever its toString says.
    const Value s = New("String", {Value("10")});
    s.GetObject()->Set("toString", Global("Object"));
    EXPECT_EQ(Num(CallGlobal("parseInt", {s})), 10);
}

TEST_F(GnashLibRules, SetNativeNamesWithVersionsInOrder) {
    const Value o = Obj({});
    CallGlobal("ASSetNative", {o, Value(103), Value("q, w,6z,7u, 7i,z")});
    EXPECT_EQ(Enumerated(o), " 7i,u,z, w,q,");
    EXPECT_EQ(o.GetObject()->Get("u").GetObject()->TypeOfName(), "function");
    machine.SetSwfVersion(6);
    EXPECT_TRUE(o.GetObject()->Get("u").IsUndefined());
    EXPECT_FALSE(o.GetObject()->Get("z").IsUndefined());

    const Value p = Obj({});
    CallGlobal("ASSetNativeAccessor", {p, Value(200), Value("a,b")});
    EXPECT_EQ(Enumerated(p), "b,a,");
}

TEST_F(GnashLibRules, DevicesAddTheirPropertiesOnFirstGet) {
    const Value camera = Global("Camera");
    Object* proto = camera.GetObject()->Get("prototype").GetObject();
    EXPECT_FALSE(proto->HasOwnProperty("bandwidth"));
    const Value cam = Call(camera, "get");
    EXPECT_TRUE(proto->HasOwnProperty("bandwidth"));
    EXPECT_EQ(Call(camera, "get").GetObject(), cam.GetObject());
    // Read on another object the properties give nothing.
    EXPECT_TRUE(New("Camera").GetObject()->Get("bandwidth").IsUndefined());

    struct Case {
        const char* method;
        std::vector<Value> args;
        const char* property;
        double expected;
    };
    const Case cases[] = {
        {"setMotionLevel", {}, "motionLevel", 50},
        {"setMotionLevel", {Value(75), Value(3000)}, "motionTimeout", 3000},
        {"setMotionLevel", {Value(200)}, "motionLevel", 100},
        {"setQuality", {Value(18000), Value(420)}, "quality", 100},
        {"setQuality", {}, "bandwidth", 18000},
        // Without a camera the mode stays unknown.
        {"setMode", {Value(320), Value(280), Value(30)}, "width", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Call(cam, c.method, c.args);
        EXPECT_EQ(Num(cam.GetObject()->Get(c.property)), c.expected);
    }

    const Value mic = Call(Global("Microphone"), "get");
    Call(mic, "setUseEchoSuppression", {Value(16)});
    EXPECT_TRUE(mic.GetObject()->Get("useEchoSuppression").Boolean());
}

TEST_F(GnashLibRules, OfflineConnectionsAndSecurity) {
    EXPECT_FALSE(Call(New("XMLSocket"), "connect", {Value("localhost"), Value(1234)}).Boolean());
    const Value security = Global("System").GetObject()->Get("security");
    EXPECT_TRUE(Call(security, "allowDomain", {Value("x")}).Boolean());
    EXPECT_FALSE(Call(security, "allowDomain").Boolean());

    Object* external = Global("flash").GetObject()->Get("external").GetObject();
    Object* ei = external->Get("ExternalInterface").GetObject();
    EXPECT_FALSE(ei->Get("available").Boolean());
    EXPECT_EQ(ei->Get("addCallback").GetObject()->TypeOfName(), "function");
    // Older movies find the members as own properties they cannot read.
    machine.SetSwfVersion(6);
    EXPECT_TRUE(ei->HasOwnProperty("addCallback"));
    EXPECT_TRUE(ei->Get("addCallback").IsUndefined());
}

}  // namespace
}  // namespace avm1_lib_test
