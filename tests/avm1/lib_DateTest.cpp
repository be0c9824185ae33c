// Date: calendar fields, toString, the constructor's forms, Date.UTC and the setters, in a
// fixed time zone (+05:45 without daylight saving, and a zone with it) set for the test process.
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/avm1/LibFixture.h"

namespace avm1_lib_test {
namespace {

// Sets TZ to a fixed zone before each test and puts back the process's earlier TZ afterwards.
class DateLib : public LibTest {
protected:
    // In POSIX TZ syntax the sign is inverted, so "NPT-5:45" is UTC+05:45, which matches
    // "GMT+0545" and a getTimezoneOffset of -345 minutes.
    void SetUp() override { UseZone("NPT-5:45"); }
    // Restores the saved TZ, or removes TZ if there was none, then calls tzset so the C library
    // reads it again.
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Saves the original TZ only on the first call, so a second UseZone in a test does not save
    // the test's own zone as the one to restore.
    void UseZone(const char* zone) {
        if (!savedOnce_) {
            const char* old = std::getenv("TZ");
            if (old) saved_ = old;
            savedOnce_ = true;
        }
        setenv("TZ", zone, 1);
        // tzset makes the C library's local-time functions take up the new TZ value.
        tzset();
    }
    Value Date(std::vector<Value> args) { return New("Date", std::move(args)); }
    double Get(const Value& date, const char* getter) { return Num(Call(date, getter)); }

    // Stays empty when TZ was unset at the start.
    std::optional<std::string> saved_;
    bool savedOnce_ = false;
};

TEST_F(DateLib, FieldsAndToStringOfATime) {
    struct Case {
        double time;
        const char* text;
        double fullYear, month, date, day, hours, minutes, seconds, ms;
        double utcYear, utcMonth, utcDate, utcDay, utcHours;
    };
    // -500 lies before the epoch in UTC, 1969-12-31 23:59:59.500, but is 05:44:59 local on 1
    // January 1970; getMilliseconds counts up from the whole second and gives 500. The values
    // ±8.64e15 are the ends of the valid range.
    const Case cases[] = {
        {1594844387653, "Thu Jul 16 02:04:47 GMT+0545 2020", 2020, 6, 16, 4, 2, 4, 47, 653, 2020, 6,
         15, 3, 20},
        {-1594844387653, "Thu Jun 19 09:25:12 GMT+0545 1919", 1919, 5, 19, 4, 9, 25, 12, 347, 1919,
         5, 19, 4, 3},
        {-500, "Thu Jan 1 05:44:59 GMT+0545 1970", 1970, 0, 1, 4, 5, 44, 59, 500, 1969, 11, 31, 3, 23},
        {8.64e15, "Sat Sep 13 05:45:00 GMT+0545 275760", 275760, 8, 13, 6, 5, 45, 0, 0, 275760, 8, 13,
         6, 0},
        {-8.64e15, "Tue Apr 20 05:45:00 GMT+0545 -271821", -271821, 3, 20, 2, 5, 45, 0, 0, -271821, 3,
         20, 2, 0},
    };
    for (const Case& c : cases) {
        const Value date = Date({Value(c.time)});
        EXPECT_EQ(Str(Call(date, "toString")), c.text);
        EXPECT_EQ(Get(date, "getTime"), c.time);
        EXPECT_EQ(Get(date, "getFullYear"), c.fullYear) << c.text;
        EXPECT_EQ(Get(date, "getYear"), c.fullYear - 1900) << c.text;
        EXPECT_EQ(Get(date, "getMonth"), c.month) << c.text;
        EXPECT_EQ(Get(date, "getDate"), c.date) << c.text;
        EXPECT_EQ(Get(date, "getDay"), c.day) << c.text;
        EXPECT_EQ(Get(date, "getHours"), c.hours) << c.text;
        EXPECT_EQ(Get(date, "getMinutes"), c.minutes) << c.text;
        EXPECT_EQ(Get(date, "getSeconds"), c.seconds) << c.text;
        EXPECT_EQ(Get(date, "getMilliseconds"), c.ms) << c.text;
        // -345 = -(5 * 60 + 45).
        EXPECT_EQ(Get(date, "getTimezoneOffset"), -345) << c.text;
        EXPECT_EQ(Get(date, "getUTCFullYear"), c.utcYear) << c.text;
        EXPECT_EQ(Get(date, "getUTCMonth"), c.utcMonth) << c.text;
        EXPECT_EQ(Get(date, "getUTCDate"), c.utcDate) << c.text;
        EXPECT_EQ(Get(date, "getUTCDay"), c.utcDay) << c.text;
        EXPECT_EQ(Get(date, "getUTCHours"), c.utcHours) << c.text;
    }
    const Value fraction = Date({Value(5.5)});
    EXPECT_EQ(Get(fraction, "getTime"), 5.5);
    // getTime keeps the fraction of 5.5, but getMilliseconds drops it.
    EXPECT_EQ(Get(fraction, "getMilliseconds"), 5);
    const Value invalid = Date({Value(NAN)});
    EXPECT_EQ(Str(Call(invalid, "toString")), "Invalid Date");
    EXPECT_TRUE(std::isnan(Get(invalid, "getMonth")));
    EXPECT_TRUE(std::isnan(Get(invalid, "getTimezoneOffset")));
}

TEST_F(DateLib, CalendarConstructorAndUtc) {
    struct Case {
        std::vector<double> args;
        double local;  // new Date(args...).getTime()
        double utc;    // Date.UTC(args...)
    };
    // Local times are UTC minus 5h45m, or 20,700,000 ms. For {1, 2}, -2172355200000 - 20700000 =
    // -2172375900000, and year 1 is read as 1901.
    const Case cases[] = {
        {{1, 2}, -2172375900000, -2172355200000},
        {{1, 2, 3}, -2172203100000, -2172182400000},
        {{1, 2, 3, 4, 5, 6}, -2172188394000, -2172167694000},
        {{0, 0, 0, 0, 0, 0, 0}, -2209095900000, -2209075200000},
        {{2000, 11, 31, 23, 59, 59, 999}, 978286499999, 978307199999},
        {{7002.5, 13.5, 32.5, 24.5, 60.5, 60.5, 1000.5}, 158831522161000, 158831542861000},
        {{-1, -2, -3, -4, -5, -6, -7}, -2246176206007, -2246155506007},
    };
    // Date.UTC is taken from the constructor and called with an undefined this.
    const Value utc = Global("Date").GetObject()->Get("UTC");
    for (const Case& c : cases) {
        std::vector<Value> args;
        for (double a : c.args) args.emplace_back(a);
        EXPECT_EQ(Get(Date(args), "getTime"), c.local);
        EXPECT_EQ(Num(machine.Call(utc, Value(), args)), c.utc);
    }
    EXPECT_EQ(Str(Call(Date({Value(1), Value(2)}), "toString")), "Fri Mar 1 00:00:00 GMT+0545 1901");
    EXPECT_EQ(Str(Call(Date({Value(0), Value(NAN), Value(0)}), "toString")), "Invalid Date");
    // A single argument makes Date.UTC return undefined.
    EXPECT_TRUE(machine.Call(utc, Value(), std::vector<Value>{Value(1)}).IsUndefined());
    // Arguments end at the first undefined one.
    EXPECT_EQ(Get(Date({Value(2000), Value(0), Value(), Value(5)}), "getHours"), 0);
}

TEST_F(DateLib, Setters) {
    struct Case {
        const char* setter;
        std::vector<Value> args;
        double expected;  // NaN compares by isnan
    };
    // Every case starts from Thu Jul 16 02:04:47.653 local. A missing or NaN month acts as 0: the
    // result is 182 days earlier, 16 January, and date 0 steps back another 16 days to 31
    // December. setMinutes(24.5) adds 20 minutes and drops the fraction, while -4 takes the clock
    // back to 01:56. setTime truncates 5.5 to 5, and 8.64e15 + 1 is out of range, so it gives NaN.
    const Case cases[] = {
        {"setFullYear", {}, NAN},
        {"setMonth", {}, 1579119587653},
        {"setMonth", {Value(NAN)}, 1579119587653},
        {"setMonth", {Value(NAN), Value(0)}, 1577737187653},
        {"setDate", {Value(0)}, 1593461987653},
        {"setHours", {Value(23), Value(59)}, 1594923287653},
        {"setMinutes", {Value(24.5)}, 1594845587653},
        {"setMinutes", {Value(-4)}, 1594843907653},
        {"setMinutes", {Value(NAN)}, -127254174732347},
        {"setMinutes", {Value(INFINITY)}, -127254174732347},
        {"setTime", {}, NAN},
        {"setTime", {Value(5.5)}, 5},
        {"setTime", {Value(8.64e15 + 1)}, NAN},
    };
    for (const Case& c : cases) {
        const Value date = Date({Value(1594844387653.0)});
        const double returned = Num(Call(date, c.setter, c.args));
        const double stored = Get(date, "getTime");
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(returned) && std::isnan(stored)) << c.setter;
        } else {
            EXPECT_EQ(returned, c.expected) << c.setter;
            EXPECT_EQ(stored, c.expected) << c.setter;
        }
    }
    const Value date = Date({Value(1594844387653.0)});
    Call(date, "setYear", {Value(99)});
    // setYear(99) is read as 1999.
    EXPECT_EQ(Get(date, "getFullYear"), 1999);
    Call(date, "setUTCHours", {Value(0)});
    EXPECT_EQ(Get(date, "getUTCHours"), 0);
    EXPECT_EQ(Get(date, "getHours"), 6);  // 00:19 UTC is 06:04 at +05:45
    const Value invalid = Date({Value(NAN)});
    // A setter on an invalid date keeps it invalid.
    EXPECT_TRUE(std::isnan(Num(Call(invalid, "setFullYear", {Value(2000)}))));
}

TEST_F(DateLib, DaylightSavingTimeFollowsTheZonesPresentRules) {
    // A zone at UTC+1 in winter and UTC+2 from the last Sunday of March to the last Sunday of
    // October.
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    const Value summer = Date({Value(2000), Value(6), Value(1), Value(12)});
    EXPECT_EQ(Str(Call(summer, "toString")), "Sat Jul 1 12:00:00 GMT+0200 2000");
    EXPECT_EQ(Get(summer, "getTimezoneOffset"), -120);
    EXPECT_EQ(Get(summer, "getUTCHours"), 10);
    const Value winter = Date({Value(2000), Value(0), Value(1)});
    EXPECT_EQ(Str(Call(winter, "toString")), "Sat Jan 1 00:00:00 GMT+0100 2000");
    // No history: an old summer has the summer offset of today's rules.
    const Value old = Date({Value(1901), Value(6), Value(1)});
    EXPECT_EQ(Get(old, "getTimezoneOffset"), -120);
}

TEST_F(DateLib, NowAndTheStringOfDateCalledAsAFunction) {
    // A clock with one-second resolution, scaled to milliseconds. The window allows for truncation
    // to the second below and for up to a minute of delay.
    const double before = static_cast<double>(std::time(nullptr)) * 1000;
    const double now = Get(Date({}), "getTime");
    EXPECT_GE(now, before - 1000);
    EXPECT_LE(now, before + 60'000);
    // Date called without new returns a string in local time.
    const Value text = CallGlobal("Date");
    ASSERT_TRUE(text.IsString());
    EXPECT_NE(text.String().find("GMT+0545"), std::string::npos);
    // The methods answer only for Date objects.
    const Value getTime = Global("Date").GetObject()->Get("prototype").GetObject()->Get("getTime");
    // getTime called with a plain object as this returns undefined.
    EXPECT_TRUE(machine.Call(getTime, Obj({}), std::vector<Value>{}).IsUndefined());
}

}  // namespace
}  // namespace avm1_lib_test
