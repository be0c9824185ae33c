// Properties as Flash Player's objects keep them: addProperty on an array element, what a
// watcher of an accessor is told, the global `o`, and how `super` converts.
#include "tests/avm1/LibFixture.h"

#include <algorithm>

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

TEST_F(PropertiesTest, AccessorOnAnArrayIndexAnswersReadsByName) {
    const Value array = Array({Value(1), Value(2), Value(3)});
    EXPECT_EQ(Str(Call(array, "addProperty", {Value("2"), Value(Returning(Value(10))),
                                               Value::Null()})),
              "true");
    // A read by name finds the accessor; the methods see the element beside it.
    EXPECT_EQ(Str(array.GetObject()->Get("2")), "10");
    EXPECT_EQ(Str(Call(array, "pop")), "3");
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
    // for..in over _global does not show it.
    std::vector<std::string> keys;
    machine.Global()->OwnKeys(keys);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "o"), 0);
}

}  // namespace
}  // namespace avm1_lib_test
