// Array: the constructor, splice/slice/concat/join forms, the generic methods on array-like
// objects, and sort/sortOn with Flash Player's flags and its unstable quicksort order.
#include <cmath>

#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

// NaN and Infinity as constants so the numeric sort case can place them among ordinary numbers.
constexpr double kNaN = NAN;
constexpr double kInf = INFINITY;

// Fixture helpers that build Flash arrays of strings or numbers from C++ lists and read a sort
// flag constant off the global Array constructor.
class ArrayLib : public LibTest {
protected:
    // Each C++ item becomes one element, in the order given.
    Value Strings(std::vector<const char*> items) {
        std::vector<Value> values;
        for (const char* item : items) values.emplace_back(item);
        return Array(std::move(values));
    }
    Value Numbers(std::vector<double> items) {
        std::vector<Value> values;
        for (double item : items) values.emplace_back(item);
        return Array(std::move(values));
    }
    // Reads the named property of the Array constructor and converts it to a number, so the flag
    // test compares doubles against 1, 2, 4, 8 and 16.
    double Flag(const char* name) { return Num(Global("Array").GetObject()->Get(name)); }
};

// Only a lone number argument means a length. The lone string "3" becomes a one-element array, two
// numbers become two elements, and calling Array without new acts like constructing. A negative
// length gives length 0.
TEST_F(ArrayLib, ConstructorTakesOneNumberAsLengthAndAnythingElseAsElements) {
    EXPECT_EQ(Str(New("Array", {Value(3)})), "undefined,undefined,undefined");
    EXPECT_EQ(Str(New("Array", {Value("3")})), "3");
    EXPECT_EQ(Str(New("Array", {Value(1), Value(2)})), "1,2");
    EXPECT_EQ(Str(CallGlobal("Array", {Value(2)})), "undefined,undefined");
    EXPECT_EQ(Str(CallGlobal("Array", {Value("a"), Value("b")})), "a,b");
    EXPECT_EQ(Num(New("Array", {Value(-4)}).GetObject()->Get("length")), 0);
}

// The flags are distinct powers of two, so they combine with |; the sort cases below use sums such
// as 2 | 16 = 18, and 31 for all five.
TEST_F(ArrayLib, SortFlagsAreConstantsOnArray) {
    EXPECT_EQ(Flag("CASEINSENSITIVE"), 1);
    EXPECT_EQ(Flag("DESCENDING"), 2);
    EXPECT_EQ(Flag("UNIQUESORT"), 4);
    EXPECT_EQ(Flag("RETURNINDEXEDARRAY"), 8);
    EXPECT_EQ(Flag("NUMERIC"), 16);
}

TEST_F(ArrayLib, SpliceForms) {
    // Each case is one splice call on a fresh five-letter array: its arguments, the printed return
    // value and the array afterwards.
    struct Case {
        std::vector<Value> args;
        const char* returned;  // "undefined" when splice gives undefined
        const char* after;
    };
    // No start, or an undefined start, returns undefined and leaves the array as it was, while
    // null counts as 0. A start past the end removes nothing, and -2 counts from the end, removing
    // d,e. An undefined or negative delete count also returns undefined, and a count past the end
    // stops at the end. Extra arguments are inserted at the start, in place of the removed run.
    const Case cases[] = {
        {{}, "undefined", "a,b,c,d,e"},
        {{Value()}, "undefined", "a,b,c,d,e"},
        {{Value(0)}, "a,b,c,d,e", ""},
        {{Value::Null()}, "a,b,c,d,e", ""},
        {{Value(2)}, "c,d,e", "a,b"},
        {{Value(6)}, "", "a,b,c,d,e"},
        {{Value(-2)}, "d,e", "a,b,c"},
        {{Value(2), Value(2)}, "c,d", "a,b,e"},
        {{Value(2), Value()}, "undefined", "a,b,c,d,e"},
        {{Value(2), Value(-1)}, "undefined", "a,b,c,d,e"},
        {{Value(2), Value(8)}, "c,d,e", "a,b"},
        {{Value(1), Value(3), Value("deleted")}, "b,c,d", "a,deleted,e"},
        {{Value(1), Value(2), Value("x"), Value("y"), Value("z")}, "b,c", "a,x,y,z,d,e"},
    };
    for (const Case& c : cases) {
        // The array is made anew for each case because splice changes it.
        const Value array = Strings({"a", "b", "c", "d", "e"});
        const Value returned = Call(array, "splice", c.args);
        // Undefined is printed by hand so it can be told apart from an empty array, which prints
        // as "".
        EXPECT_EQ(returned.IsUndefined() ? std::string("undefined") : Str(returned), c.returned);
        EXPECT_EQ(Str(array), c.after) << c.returned;
    }
    // Inserted arrays are elements, not flattened.
    const Value array = Strings({"a", "b"});
    // Inserting w, [x,y] and z at index 0 adds three elements, so the length goes from 2 to 5, not
    // 6.
    Call(array, "splice", {Value(0), Value(0), Value("w"), Strings({"x", "y"}), Value("z")});
    EXPECT_EQ(Num(array.GetObject()->Get("length")), 5);
}

TEST_F(ArrayLib, SliceCountsNegativeIndicesFromTheEnd) {
    struct Case {
        std::vector<Value> args;
        const char* expected;
    };
    // A missing end means the end, and -3 on five elements is index 2. A start past the end gives
    // an empty result, and the string "3" converts to 3. An undefined end means the end, but a
    // null end counts as 0 and gives an empty result.
    const Case cases[] = {
        {{}, "a,b,c,d,e"},
        {{Value(3)}, "d,e"},
        {{Value(1), Value(3)}, "b,c"},
        {{Value(0), Value(-3)}, "a,b"},
        {{Value(3), Value(2)}, ""},
        {{Value(-2), Value(4)}, "d"},
        {{Value(1), Value("3")}, "b,c"},
        {{Value(1), Value()}, "b,c,d,e"},
        {{Value(1), Value::Null()}, ""},
    };
    for (const Case& c : cases) {
        const Value array = Strings({"a", "b", "c", "d", "e"});
        EXPECT_EQ(Str(Call(array, "slice", c.args)), c.expected);
        // Every case also checks that slice left the source untouched.
        EXPECT_EQ(Str(array), "a,b,c,d,e");
    }
}

TEST_F(ArrayLib, ConcatFlattensArraysOneLevel) {
    const Value a = Strings({"a", "b"});
    // nested holds "e" and an inner array. concat spreads nested's two elements but keeps the
    // inner array as one element, so the length is 2 + 2 + 1 = 5; f,g shows in the text only
    // because the inner array prints itself comma-joined.
    const Value nested = Array({Value("e"), Strings({"f", "g"})});
    const Value joined = Call(a, "concat", {nested, Value("h")});
    EXPECT_EQ(Num(joined.GetObject()->Get("length")), 5);
    EXPECT_EQ(Str(joined), "a,b,e,f,g,h");
    // concat builds a new array, and the receiver keeps its two elements.
    EXPECT_EQ(Str(a), "a,b");
}

TEST_F(ArrayLib, JoinAndToString) {
    // An undefined element prints as "undefined", and the nested array keeps its commas whatever
    // separator is passed.
    const Value array = Array({Value(1), Value(), Strings({"x", "y"}), Value(true)});
    EXPECT_EQ(Str(Call(array, "join")), "1,undefined,x,y,true");
    EXPECT_EQ(Str(Call(array, "join", {Value(" / ")})), "1 / undefined / x,y / true");
    EXPECT_EQ(Str(Call(array, "toString")), "1,undefined,x,y,true");
    EXPECT_EQ(Str(Call(Array({}), "join")), "");
}

TEST_F(ArrayLib, PushPopShiftUnshiftReverse) {
    const Value array = Array({});
    // push and unshift return the new length: 1, then 3 after two more, then 5 after prepending 1
    // and 2 in argument order.
    EXPECT_EQ(Num(Call(array, "push", {Value("a")})), 1);
    EXPECT_EQ(Num(Call(array, "push", {Value("b"), Value("c")})), 3);
    EXPECT_EQ(Num(Call(array, "unshift", {Value(1), Value(2)})), 5);
    EXPECT_EQ(Str(array), "1,2,a,b,c");
    // reverse works in place and returns the receiver itself, compared here by pointer.
    EXPECT_EQ(Call(array, "reverse").GetObject(), array.GetObject());
    EXPECT_EQ(Str(array), "c,b,a,2,1");
    EXPECT_EQ(Str(Call(array, "shift")), "c");
    EXPECT_EQ(Str(Call(array, "pop")), "1");
    EXPECT_EQ(Str(array), "b,a,2");
    const Value empty = Array({});
    EXPECT_TRUE(Call(empty, "pop").IsUndefined());
    EXPECT_TRUE(Call(empty, "shift").IsUndefined());
}

TEST_F(ArrayLib, MethodsWorkOnArrayLikeObjects) {
    // The methods are taken off Array.prototype and called with a plain object as this, one that
    // has keys "0" and "1" and a length of 2.
    const Value proto = Global("Array").GetObject()->Get("prototype");
    const Value like = Obj({{"0", Value("x")}, {"1", Value("y")}, {"length", Value(2)}});
    const Value push = proto.GetObject()->Get("push");
    const Value join = proto.GetObject()->Get("join");
    // push writes index 2 and raises the length property to 3; join and reverse then go by that
    // same length.
    EXPECT_EQ(Num(machine.Call(push, like, std::vector<Value>{Value("z")})), 3);
    EXPECT_EQ(Num(like.GetObject()->Get("length")), 3);
    EXPECT_EQ(Str(machine.Call(join, like, std::vector<Value>{Value("-")})), "x-y-z");
    const Value reverse = proto.GetObject()->Get("reverse");
    machine.Call(reverse, like, std::vector<Value>{});
    EXPECT_EQ(Str(machine.Call(join, like, std::vector<Value>{})), "z,y,x");
}

TEST_F(ArrayLib, SortWithFlags) {
    struct Case {
        std::vector<Value> items;
        std::vector<Value> args;
        const char* returned;
        const char* after;
    };
    // Element values shared by the cases; numbers holds a duplicate 3.
    const Value d("d"), c("c"), a("a"), b("b");
    const std::vector<Value> numbers = {Value(4), Value(1), Value(3), Value(22), Value(2), Value(3)};
    // The default sort compares strings, so 22 comes before 3, while 16 compares numbers and puts
    // NaN after Infinity. With 4, any equal pair makes the sort return 0 and leave the array. With
    // 1, elements equal apart from case have no fixed order: the second such case swaps hëllo and
    // HËLLO. With 8, the array stays and the original indices come back in sorted order, so
    // d,c,a,b gives a at 2, b at 3, c at 1 and d at 0, that is "2,3,1,0".
    const Case cases[] = {
        {{d, c, a, b}, {}, "a,b,c,d", "a,b,c,d"},
        {{d, c, a, b}, {Value(2)}, "d,c,b,a", "d,c,b,a"},
        {numbers, {}, "1,2,22,3,3,4", "1,2,22,3,3,4"},
        {numbers, {Value(16)}, "1,2,3,3,4,22", "1,2,3,3,4,22"},
        {numbers, {Value(2 | 16)}, "22,4,3,3,2,1", "22,4,3,3,2,1"},
        {{Value(kInf), Value(kNaN), Value(4), Value(1), Value(kNaN), Value(-kInf)},
         {Value(16)},
         "-Infinity,1,4,Infinity,NaN,NaN",
         "-Infinity,1,4,Infinity,NaN,NaN"},
        {{Value(4), Value(1), Value(3), Value(22), Value(2)}, {Value(4)}, "1,2,22,3,4", "1,2,22,3,4"},
        // A duplicate under UNIQUESORT: 0, and the array is left alone.
        {numbers, {Value(4)}, "0", "4,1,3,22,2,3"},
        {{Value("hëllo"), Value("HËLLO"), Value("TeSt"), Value("test")},
         {Value(1)},
         "hëllo,HËLLO,TeSt,test",
         "hëllo,HËLLO,TeSt,test"},
        {{Value("TeSt"), Value("hëllo"), Value("HËLLO"), Value("test")},
         {Value(1)},
         "HËLLO,hëllo,TeSt,test",
         "HËLLO,hëllo,TeSt,test"},
        {{Value("TeSt"), Value("hëllo"), Value("HËLLO"), Value("test")},
         {Value(1 | 4)},
         "0",
         "TeSt,hëllo,HËLLO,test"},
        {{d, c, a, b}, {Value(8)}, "2,3,1,0", "d,c,a,b"},
        {{Value("test"), Value(4), Value(1), Value("22"), Value(), Value(3), Value(23), Value(2),
          Value(true)},
         {Value(31)},
         "4,8,0,6,1,5,3,7,2",
         "test,4,1,22,undefined,3,23,2,true"},
        // The first argument decides the overload: a number with a number takes the second as
        // the flags; anything but a number or an object sorts nothing.
        {{Value(2), Value(3), Value(1)}, {Value(55), Value()}, "3,2,1", "3,2,1"},
        {{Value(2), Value(3), Value(1)}, {Value(2), Value(16)}, "1,2,3", "1,2,3"},
        {{Value(1), Value(2)}, {Value(kNaN)}, "1,2", "1,2"},
        {{Value(2), Value(1)}, {Value()}, "undefined", "2,1"},
        {{Value(2), Value(1)}, {Value(true), Value(0)}, "undefined", "2,1"},
        {{Value(2), Value(1)}, {Value::Null(), Value(0)}, "undefined", "2,1"},
    };
    for (const Case& test : cases) {
        const Value array = Array(test.items);
        // The return value may be the array, an index array, 0 or undefined, and undefined is
        // printed by hand.
        const Value returned = Call(array, "sort", test.args);
        EXPECT_EQ(returned.IsUndefined() ? std::string("undefined") : Str(returned), test.returned)
            << test.after;
        EXPECT_EQ(Str(array), test.after);
    }
}

TEST_F(ArrayLib, SortWithCompareFunction) {
    int calls = 0;
    // A native comparator that subtracts the n fields and counts its calls through a reference,
    // proving the function was used.
    const Value byN(machine.NewNative([&calls](Machine& m, const Value&, std::span<const Value> args) {
        ++calls;
        return Value(m.ToNumber(args[0].GetObject()->Get("n")) - m.ToNumber(args[1].GetObject()->Get("n")));
    }));
    // Makes a fresh array of five objects on each call, with n = 3,5,1,2,1, which holds two equal
    // 1s.
    auto objects = [&] {
        return Array({Obj({{"n", Value(3)}}), Obj({{"n", Value(5)}}), Obj({{"n", Value(1)}}),
                      Obj({{"n", Value(2)}}), Obj({{"n", Value(1)}})});
    };
    // Joins the n values with no separator, so "11235" reads as 1,1,2,3,5.
    auto ns = [&](const Value& array) {
        std::string out;
        ArrayObject* a = static_cast<ArrayObject*>(array.GetObject());
        for (size_t i = 0; i < a->Length(); ++i) out += Str(a->GetElement(i).GetObject()->Get("n"));
        return out;
    };
    Value array = objects();
    Call(array, "sort", {byN});
    EXPECT_EQ(ns(array), "11235");
    EXPECT_GT(calls, 0);
    array = objects();
    // A number after the function is taken as the flags; 2 reverses the comparator's order.
    Call(array, "sort", {byN, Value(2)});
    EXPECT_EQ(ns(array), "53211");
    // UNIQUESORT checks with the default comparison: every object prints alike.
    array = objects();
    // Returns 0 and leaves the order 3,5,1,2,1 as it was.
    EXPECT_EQ(Num(Call(array, "sort", {byN, Value(4)})), 0);
    EXPECT_EQ(ns(array), "35121");
    // An object that cannot be called compares everything equal: the order stays.
    array = objects();
    Call(array, "sort", {Obj({})});
    EXPECT_EQ(ns(array), "35121");
}

// Only bounds the number of comparator calls and checks that the length survives. The answers do
// not form a consistent order: the remainder of calls * 7919 by 3, minus 1, gives 1, 0 and -1 for
// calls 1, 2 and 3, and then repeats.
TEST_F(ArrayLib, SortStaysBoundedWithAnInconsistentCompareFunction) {
    std::vector<Value> items;
    for (int i = 0; i < 2000; ++i) items.emplace_back(i);
    const Value array = Array(items);
    int calls = 0;
    const Value flaky(machine.NewNative([&calls](Machine&, const Value&, std::span<const Value>) {
        ++calls;
        return Value((calls * 7919) % 3 - 1);
    }));
    Call(array, "sort", {flaky});
    EXPECT_EQ(Num(array.GetObject()->Get("length")), 2000);
    // The ceiling of two million is half of 2000 squared.
    EXPECT_LT(calls, 2'000'000);
    // A long sorted run is sorted correctly too.
    std::vector<Value> sorted;
    // 20000 elements already in ascending order, sorted numerically; the last index must still
    // hold 19999.
    for (int i = 0; i < 20000; ++i) sorted.emplace_back(i);
    const Value run = Array(sorted);
    Call(run, "sort", {Value(16)});
    EXPECT_EQ(Num(run.GetObject()->Get("19999")), 19999);
}

TEST_F(ArrayLib, SortOnFieldsAndFlags) {
    // Joins the given field of each element with commas.
    auto names = [&](const Value& array, const char* field) {
        std::string out;
        auto* a = static_cast<ArrayObject*>(array.GetObject());
        for (size_t i = 0; i < a->Length(); ++i) {
            if (!out.empty()) out += ",";
            out += Str(a->GetElement(i).GetObject()->Get(field));
        }
        return out;
    };
    // The n values are 3,5,22,2,1, so a string sort and a numeric sort disagree about 22.
    auto ns = [&] {
        return Array({Obj({{"n", Value(3)}}), Obj({{"n", Value(5)}}), Obj({{"n", Value(22)}}),
                      Obj({{"n", Value(2)}}), Obj({{"n", Value(1)}})});
    };
    Value array = ns();
    Call(array, "sortOn", {Value("n")});
    EXPECT_EQ(names(array, "n"), "1,2,22,3,5");
    array = ns();
    Call(array, "sortOn", {Value("n"), Value(2)});
    EXPECT_EQ(names(array, "n"), "5,3,22,2,1");
    array = ns();
    Call(array, "sortOn", {Value("n"), Value(16)});
    EXPECT_EQ(names(array, "n"), "1,2,3,5,22");
    array = ns();
    // With 8 the indices come back in string order (1 at 4, 2 at 3, 22 at 2, 3 at 0, 5 at 1),
    // giving "4,3,2,0,1", and the array is unchanged.
    EXPECT_EQ(Str(Call(array, "sortOn", {Value("n"), Value(8)})), "4,3,2,0,1");
    EXPECT_EQ(names(array, "n"), "3,5,22,2,1");

    // Four objects whose n names differ in case and that carry a numeric b, for sorting on two
    // fields.
    auto pairs = [&] {
        return Array({Obj({{"n", Value("foo")}, {"b", Value(1)}}),
                      Obj({{"n", Value("BAR")}, {"b", Value(22)}}),
                      Obj({{"n", Value("foo")}, {"b", Value(2)}}),
                      Obj({{"n", Value("bar")}, {"b", Value(3)}})});
    };
    array = pairs();
    // One flag per field: n is case-insensitive and b numeric. The two bars tie on n and fall back
    // to b (3 before 22), and the two foos do the same (1 before 2).
    Call(array, "sortOn", {Strings({"n", "b"}), Numbers({1, 16})});
    EXPECT_EQ(names(array, "b"), "3,22,1,2");
    array = pairs();
    // Without flags, uppercase "BAR" sorts before "bar" and "foo", and the two foos tie and are
    // ordered by b: 22,3,1,2.
    Call(array, "sortOn", {Strings({"n", "b"})});
    EXPECT_EQ(names(array, "b"), "22,3,1,2");

    // Strings are not objects: they sort as themselves.
    const Value strings = Strings({"test", "a", "hello", "bar", "asdasdasdsad"});
    // The result is alphabetical, not ordered by length.
    Call(strings, "sortOn", {Value("length"), Value(16)});
    EXPECT_EQ(Str(strings), "a,asdasdasdsad,bar,hello,test");
    // sortOn with no arguments returns undefined, and an empty field list returns the array
    // unsorted.
    EXPECT_TRUE(Call(Numbers({1, 2}), "sortOn").IsUndefined());
    EXPECT_EQ(Str(Call(Numbers({2, 1}), "sortOn", {Array({})})), "2,1");
}

}  // namespace
}  // namespace avm1_lib_test

namespace avm1_lib_test {
namespace {

// for..in's order: OwnKeys lists oldest first, for..in visits newest first.
std::string KeysNewestFirst(Object* object) {
    std::vector<std::string> keys;
    object->OwnKeys(keys);
    std::string out;
    // Walks the list backwards and ends every key with a comma, so an object with no keys gives
    // "".
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) out += *it + ",";
    return out;
}

}  // namespace

TEST_F(ArrayLib, HolesAreAbsentElementsAndOrderFollowsCreation) {
    // new Array(n) has a length but no elements.
    Value sized = New("Array", {Value(4)});
    // The cast reaches the property API of the array directly.
    auto* a = static_cast<ArrayObject*>(sized.GetObject());
    EXPECT_EQ(Num(a->Get("length")), 4);
    EXPECT_FALSE(a->HasOwnProperty("0"));
    a->Set("3", Value("x"));
    // Only the one element that was set is listed; length does not appear among the keys.
    EXPECT_EQ(KeysNewestFirst(a), "3,");
    // reverse deletes and remakes each pair, holes as undefined, low index first.
    Call(sized, "reverse");
    // Creation order after reverse is 0,3,1,2: the outer pair is remade first, 0 before 3, then
    // the pair 1 and 2, read here newest first. "x" has moved from 3 to 0.
    EXPECT_EQ(KeysNewestFirst(a), "2,1,3,0,");
    EXPECT_EQ(Str(Call(sized, "join")), "x,undefined,undefined,undefined");

    // A hole inside a dense array; delete keeps the length.
    Value dense = Array({Value(1), Value(2), Value(3)});
    auto* d = static_cast<ArrayObject*>(dense.GetObject());
    // Delete returns true and leaves a hole.
    EXPECT_TRUE(d->Delete("1"));
    EXPECT_FALSE(d->HasOwnProperty("1"));
    EXPECT_EQ(Num(d->Get("length")), 3);
    EXPECT_EQ(KeysNewestFirst(d), "2,0,");
    // A named property made after the elements comes after them.
    d->Set("foo", Value(1));
    d->Set("1", Value(5));
    // "1" is made again after "foo", so newest first it reads 1, foo, 2, 0.
    EXPECT_EQ(KeysNewestFirst(d), "1,foo,2,0,");
    // A shorter length deletes the elements past it.
    d->Set("length", Value(1));
    EXPECT_EQ(KeysNewestFirst(d), "foo,0,");
    EXPECT_EQ(Num(d->Get("length")), 1);

    // unshift moves every element from the top down, making each anew.
    Value shifted = Array({Value(1), Value(2), Value(3)});
    EXPECT_EQ(Num(Call(shifted, "unshift", {Value(42), Value(43), Value(44)})), 6);
    // Read oldest first, the keys are 5,4,3 (the old elements moved up from the top), then 0,1,2
    // for the inserted values.
    EXPECT_EQ(KeysNewestFirst(shifted.GetObject()), "2,1,0,3,4,5,");
    EXPECT_EQ(Str(shifted), "42,43,44,1,2,3");
}

TEST_F(ArrayLib, FlagsOnAnElementFollowItUntilItIsDeleted) {
    Value array = Array({Value(1), Value(2), Value(3)});
    auto* a = static_cast<ArrayObject*>(array.GetObject());
    // DontEnum on 0, DontDelete and ReadOnly on 2.
    a->SetFlags("0", flash::avm1::PropFlag::DontEnum, 0);
    a->SetFlags("2", flash::avm1::PropFlag::DontDelete | flash::avm1::PropFlag::ReadOnly, 0);
    // DontEnum hides 0 from OwnKeys.
    EXPECT_EQ(KeysNewestFirst(a), "2,1,");
    Call(array, "reverse");
    // 0 was remade without its flag, after 1 (untouched) and 2 (neither deleted nor written).
    EXPECT_EQ(Str(array), "3,2,3");
    // The remade 0 is now enumerable and the newest key, while 2 and 1 keep their places.
    EXPECT_EQ(KeysNewestFirst(a), "0,2,1,");
}

}  // namespace avm1_lib_test
