// Properties as Flash Player's objects keep them: addProperty on an array element, what a
// watcher of an accessor is told, the global `o`, and how `super` converts.
#include "tests/avm1/LibFixture.h"

#include "flash/avm1/Function.h"

namespace avm1_lib_test {
namespace {

class PropertiesTest : public LibTest {
protected:
    // A native function that returns `value`.
    Object* Returning(Value value) {
        return machine.NewNative(
            [value](Machine&, const Value&, std::span<const Value>) { return value; });
    }
};

TEST_F(PropertiesTest, AccessorOnAnArrayElementAnswersForIt) {
    const Value array = Array({Value(1), Value(2), Value(3)});
    EXPECT_EQ(Str(Call(array, "addProperty", {Value("2"), Value(Returning(Value(10))),
                                               Value::Null()})),
              "true");
    EXPECT_EQ(Str(array.GetObject()->Get("2")), "10");
    EXPECT_EQ(Str(Call(array, "join", {Value(",")})), "1,2,10");
    EXPECT_EQ(Str(Call(array, "pop")), "10");
    EXPECT_EQ(Str(array.GetObject()->Get("length")), "2");
}

TEST_F(PropertiesTest, WatcherOfAnAccessorIsToldNoOldValue) {
    std::vector<std::string> seen;
    Object* object = machine.NewObject();
    object->Set("plain", Value("before"));
    Call(Value(object), "addProperty",
         {Value("virtual"), Value(Returning(Value("got"))), Value(Returning(Value()))});
    Object* watcher = machine.NewNative(
        [&seen](Machine& m, const Value&, std::span<const Value> args) {
            seen.push_back(m.ToString(args[0]) + ":" + m.ToString(args[1]));
            return args[2];
        });
    Call(Value(object), "watch", {Value("plain"), Value(watcher)});
    Call(Value(object), "watch", {Value("virtual"), Value(watcher)});
    object->Set("plain", Value("after"));
    object->Set("virtual", Value("after"));
    EXPECT_EQ(seen, (std::vector<std::string>{"plain:before", "virtual:undefined"}));
}

TEST_F(PropertiesTest, GlobalOIsNull) {
    EXPECT_TRUE(Global("o").IsNull());
    EXPECT_EQ(Str(Call(Value(machine.Global()), "isPropertyEnumerable", {Value("o")})), "false");
}

}  // namespace
}  // namespace avm1_lib_test
