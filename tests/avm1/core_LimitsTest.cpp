/*
 * Shows the machine surviving bad input and runaway scripts: malformed records, stack underflow,
 * endless recursion, endless loops and unbounded object creation. Block wraps a bad record between
 * traces of "before" and "after", so each test can see where execution stopped. BudgetTest and
 * ObjectCapTest build CoreTest with one lowered Limits field. Several tests then run one more
 * script to show the machine still works.
 */
#include "tests/avm1/CoreFixture.h"

namespace avm1_core_test {
namespace {

using Lines = std::vector<std::string>;

// A trace before the bad record shows the block ran up to it; nothing after it runs.
std::vector<uint8_t> Block(std::vector<uint8_t> bad) {
    ActionBuilder before;
    before.Push("before").Op(kTrace);
    // before has no End, so its bytes run straight into the bad record. Only the tail is closed
    // with End.
    std::vector<uint8_t> bytes = before.Bytes();
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    ActionBuilder after;
    after.Push("after").Op(kTrace).End();
    const std::vector<uint8_t> tail = after.Bytes();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

class LimitsTest : public CoreTest {};

// Each record here must end the block right after "before" and write a log line.
TEST_F(LimitsTest, MalformedBlocksEndWithoutHarm) {
    const struct {
        const char* what;
        std::vector<uint8_t> bad;
        bool logged;
    } cases[] = {
        {"jump far past the block", {kJump, 2, 0, 0x00, 0x70}, true},
        {"jump before the block", {kJump, 2, 0, 0x00, 0x80}, true},
        {"length past the block", {kPush, 0xFF, 0xFF, 0}, true},
        {"function longer than the block", {kDefineFunction, 5, 0, 0, 0, 0, 0xFF, 0xFF}, true},
        {"function cut short", {kDefineFunction, 2, 0, 'f', 0}, true},
        {"try blocks past the block", {kTry, 8, 0, 3, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0}, true},
        {"with past the block", {kPush, 3, 0, 2, kWith, 2, 0, 0xFF, 0x7F}, true},
    };
    for (const auto& c : cases) {
        // logs collects across runs, so it is cleared for each case to tie each check to its own
        // record.
        logs.clear();
        EXPECT_EQ(RunBytes(Block(c.bad)), Lines{"before"}) << c.what;
        EXPECT_EQ(!logs.empty(), c.logged) << c.what;
    }
    // Bad indices read as undefined and the block goes on.
    const struct {
        const char* what;
        std::vector<uint8_t> bad;
    } tolerated[] = {
        {"constant past the pool", {kPush, 2, 0, 8, 200, kTrace}},
        {"register past the registers", {kPush, 2, 0, 4, 200, kTrace, kStoreRegister, 1, 0, 200}},
        {"push of an unknown type", {kPush, 1, 0, 77}},
        {"unknown action", {0x7E, 0xEE, 1, 0, 5}},
        {"string without its end", {kPush, 3, 0, 0, 'a', 'b'}},
    };
    // These records are read past, so the block reaches "after". Only the first and last lines are
    // compared, because a bad record may trace something in between.
    for (const auto& c : tolerated) {
        const Lines lines = RunBytes(Block(c.bad));
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines.front(), "before") << c.what;
        EXPECT_EQ(lines.back(), "after") << c.what;
    }
}

TEST_F(LimitsTest, StackUnderflowGivesUndefined) {
    // After "before" the stack is empty, so both pops underflow and Trace prints undefined before
    // "after" runs.
    EXPECT_EQ(RunBytes(Block({kPop, kPop, kTrace})), (Lines{"before", "undefined", "after"}));
}

// f calls itself without end. The script stops before "not reached", a log names the 256 limit,
// and the call depth is back to 0, so the next Run traces normally.
TEST_F(LimitsTest, EndlessRecursionStopsTheScript) {
    ActionBuilder body;
    body.Push(int32_t(0)).Push("f").Op(kCallFunction).Op(kPop);
    ActionBuilder a;
    a.DefineFunction("f", {}, body);
    a.Push(int32_t(0)).Push("f").Op(kCallFunction).Op(kPop);
    a.Push("not reached").Op(kTrace);
    EXPECT_TRUE(Run(a).empty());
    EXPECT_TRUE(Logged("256"));
    EXPECT_EQ(machine.CallDepth(), 0);
    // The machine runs the next script normally.
    ActionBuilder next;
    next.Push("next").Op(kTrace);
    EXPECT_EQ(Run(next), Lines{"next"});
}

class BudgetTest : public CoreTest {
protected:
    // Lowers the per-frame action budget to 10000.
    BudgetTest() : CoreTest(flash::avm1::Limits{.actionsPerFrame = 10000}) {}
};

TEST_F(BudgetTest, EndlessLoopsEndAtTheFrameBudget) {
    ActionBuilder a;
    // A jump to itself never ends on its own; only the budget stops it.
    a.Label("top").Jump("top");
    EXPECT_TRUE(Run(a).empty());
    EXPECT_TRUE(Logged("10000 actions"));
    ActionBuilder next;
    next.Push("next").Op(kTrace);
    EXPECT_EQ(Run(next), Lines{"next"});
}

class CollectorTest : public CoreTest {};

// The loop makes 500 pairs that point at each other, and before Collect at least those 1000
// objects are counted. Afterwards only the last pair, still held by a and b, and kept remain. That
// is three above the baseline taken after a first Collect.
TEST_F(CollectorTest, CyclesAreCollectedAndReachableObjectsStay) {
    machine.Collect();
    const size_t baseline = machine.LiveObjects();
    // for (i = 0; i < 500; i++) { a = {}; b = {}; a.b = b; b.a = a; }  kept = {k: 1};
    ActionBuilder a;
    a.Push("i").Push(int32_t(0)).Op(kSetVariable);
    a.Label("top").Push("i").Op(kGetVariable).Push(500).Op(kLess2).Op(kNot).If("done");
    a.Push("a").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("b").Push(int32_t(0)).Op(kInitObject).Op(kSetVariable);
    a.Push("a").Op(kGetVariable).Push("b").Push("b").Op(kGetVariable).Op(kSetMember);
    a.Push("b").Op(kGetVariable).Push("a").Push("a").Op(kGetVariable).Op(kSetMember);
    a.Push("i").Push("i").Op(kGetVariable).Op(kIncrement).Op(kSetVariable);
    a.Jump("top").Label("done");
    a.Push("kept").Push("k").Push(1).Push(1).Op(kInitObject).Op(kSetVariable);
    Run(a);
    EXPECT_GE(machine.LiveObjects(), baseline + 1000);
    machine.Collect();
    // The last pair and `kept` stay; the 499 other cycles go.
    EXPECT_EQ(machine.LiveObjects(), baseline + 3);
    ActionBuilder check;
    check.Push("kept").Op(kGetVariable).Push("k").Op(kGetMember).Op(kTrace);
    // a.b.a === a checks that the surviving pair still links both ways.
    check.Push("a").Op(kGetVariable).Push("b").Op(kGetMember).Push("a").Op(kGetMember);
    check.Push("a").Op(kGetVariable).Op(kStrictEquals).Op(kTrace);
    EXPECT_EQ(Run(check), (Lines{"1", "true"}));
}

class ObjectCapTest : public CoreTest {
protected:
    ObjectCapTest() : CoreTest(flash::avm1::Limits{.maxObjects = 5000}) {}
};

// Each turn makes one object holding the previous list, so the chain grows until the 5000 cap
// stops the script and logs.
TEST_F(ObjectCapTest, TooManyObjectsStopTheScript) {
    // for (;;) list = {next: list};
    ActionBuilder a;
    a.Label("top").Push("list").Push("next").Push("list").Op(kGetVariable).Push(1);
    a.Op(kInitObject).Op(kSetVariable).Jump("top");
    Run(a);
    EXPECT_TRUE(Logged("5000 objects"));
    // Dropping the list lets the collector bring the heap back under the cap.
    ActionBuilder drop;
    // Deleting list leaves the chain unreachable, so CollectIfDue can bring the count back under
    // the cap.
    drop.Push("list").Op(kDelete2).Op(kPop);
    Run(drop);
    machine.CollectIfDue();
    EXPECT_LT(machine.LiveObjects(), 5000u);
    ActionBuilder next;
    next.Push("next").Op(kTrace);
    EXPECT_EQ(Run(next), Lines{"next"});
}

}  // namespace
}  // namespace avm1_core_test
