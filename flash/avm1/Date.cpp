// Date: time values in milliseconds since 1970 (UTC), the calendar arithmetic of ECMA-262 with
// Flash Player's departures, and the local time of the machine.
//
// Local time follows the machine's time zone (TZ, tzset) the way Flash Player applies it: with
// the zone's present rules for every date, daylight saving time by the season, and no history
// (a date in 1901 gets the offset of the same day this year).
//
// Departures from ECMA-262 that movies see: new Date(t) and the calendar forms keep the time
// unclipped (new Date(5.5).getTime() is 5.5); the arguments stop at the first undefined one; a
// two-digit year (below 100) means 19xx in the constructor, Date.UTC and setYear; setMonth with
// NaN takes January; getHours rounds half a millisecond up; toString prints
// "Tue Feb 1 00:00:00 GMT+0100 2000" or "Invalid Date".
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

constexpr double kMsPerSecond = 1000;
constexpr double kMsPerMinute = 60000;
constexpr double kMsPerHour = 3600000;
constexpr double kMsPerDay = 86400000;
constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

constexpr std::array<std::array<int, 13>, 2> kMonthStart = {{
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
}};

double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

// Times whose calendar fields are computed; beyond them (far past TimeClip's range, which only
// new Date(t) and Date.UTC can reach) a date reads as invalid.
bool HasCalendar(double t) { return std::isfinite(t) && std::fabs(t) <= 1e19; }

// Flash Player's integer of a calendar field: fractions go toward zero, and NaN, the
// infinities and anything else outside the 32-bit range become the lowest integer.
int32_t FieldInt(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// x modulo m, made non-negative, as an integer.
int32_t Modulo(double x, int32_t m) {
    const int32_t r = FieldInt(std::fmod(x, static_cast<double>(m)));
    return r < 0 ? r + m : r;
}

double Day(double t) { return std::floor(t / kMsPerDay); }

double DayFromYear(double year) {
    return 365.0 * (year - 1970) + std::floor((year - 1969) / 4) - std::floor((year - 1901) / 100) +
           std::floor((year - 1601) / 400);
}

bool IsLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The calendar fields of a finite time value.
struct Fields {
    int64_t year = 1970;
    int month = 0;     // 0-11
    int date = 1;      // 1-31
    int weekDay = 4;   // 0 is Sunday
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t milliseconds = 0;
};

int64_t YearFromTime(double t) {
    const double day = Day(t);
    auto year = static_cast<int64_t>(std::floor(day / 365.2425)) + 1970;
    while (DayFromYear(static_cast<double>(year)) > day) --year;
    while (DayFromYear(static_cast<double>(year + 1)) <= day) ++year;
    return year;
}

Fields FieldsOf(double t) {
    Fields f;
    f.year = YearFromTime(t);
    const auto dayInYear = static_cast<int>(Day(t) - DayFromYear(static_cast<double>(f.year)));
    const auto& starts = kMonthStart[IsLeapYear(f.year) ? 1 : 0];
    int month = 0;
    while (month < 11 && dayInYear >= starts[static_cast<size_t>(month) + 1]) ++month;
    f.month = month;
    f.date = dayInYear - starts[static_cast<size_t>(month)] + 1;
    f.weekDay = Modulo(Day(t) + 4, 7);
    f.hours = Modulo(std::floor((t + 0.5) / kMsPerHour), 24);
    f.minutes = Modulo(std::floor(t / kMsPerMinute), 60);
    f.seconds = Modulo(std::floor(t / kMsPerSecond), 60);
    f.milliseconds = Modulo(t, 1000);
    return f;
}

double MakeTime(double hours, double minutes, double seconds, double ms) {
    return std::floor(hours) * kMsPerHour + std::floor(minutes) * kMsPerMinute +
           std::floor(seconds) * kMsPerSecond + std::floor(ms);
}

double MakeDay(double year, double month, double date) {
    year = std::floor(year);
    month = std::floor(month);
    date = std::floor(date);
    year += std::floor(month / 12);
    month = month - 12 * std::floor(month / 12);
    const int32_t y = FieldInt(year);
    const int32_t m = FieldInt(month);
    if (m < 0 || m > 11) return NaN();
    const double start = DayFromYear(y) + kMonthStart[IsLeapYear(y) ? 1 : 0][static_cast<size_t>(m)];
    return start + date - 1;
}

double MakeDate(double day, double time) { return day * kMsPerDay + time; }

double TimeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return NaN();
    return std::floor(t);
}

// The local time zone's offset from UTC, in milliseconds, at UTC time t: the offset the zone
// has now on the same day of the year and at the same time.
double LocalOffset(double t) {
    if (!HasCalendar(t)) return 0;
    const Fields f = FieldsOf(t);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    gmtime_r(&now, &today);
    std::tm when{};
    when.tm_year = today.tm_year;
    when.tm_mon = f.month;
    when.tm_mday = (f.month == 1 && f.date == 29) ? 28 : f.date;
    when.tm_hour = f.hours;
    when.tm_min = f.minutes;
    when.tm_sec = f.seconds;
    const std::time_t moment = timegm(&when);
    std::tm local{};
    if (!localtime_r(&moment, &local)) return 0;
    return static_cast<double>(local.tm_gmtoff) * kMsPerSecond;
}

double LocalTime(double t) { return t + LocalOffset(t); }

double UtcFromLocal(double local) {
    if (!std::isfinite(local)) return local;
    const double guess = local - LocalOffset(local);
    return local - LocalOffset(guess);
}

double WallClockNow() {
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string Format(double t) {
    if (!HasCalendar(t)) return "Invalid Date";
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const double local = LocalTime(t);
    const Fields f = FieldsOf(local);
    const int32_t offset = ClampToInt32((local - t) / kMsPerMinute);
    const int32_t absOffset = offset < 0 ? -offset : offset;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %lld",
                  kDays[f.weekDay], kMonths[f.month], f.date, f.hours, f.minutes, f.seconds,
                  offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60,
                  static_cast<long long>(f.year));
    return buffer;
}

// The numbers of a Date call: converted in order, up to seven, ending at the first undefined.
std::vector<double> Numbers(Machine& machine, std::span<const Value> args) {
    std::vector<double> out;
    for (const Value& arg : args) {
        if (out.size() == 7 || arg.IsUndefined()) break;
        // A number is asked of an object through valueOf, a Date's too (new Date(date)).
        out.push_back(arg.IsObject() && arg.GetObject()->Kind() == ObjectKind::Date
                          ? machine.PrimitiveToNumber(machine.CallMethod(arg, "valueOf", {}))
                          : machine.ToNumber(arg));
    }
    return out;
}

// The time of year, month[, date, hours, minutes, seconds, ms] in the local or UTC calendar.
double FromCalendar(const std::vector<double>& n) {
    auto at = [&](size_t i, double fallback) { return i < n.size() ? n[i] : fallback; };
    double year = n[0];
    if (year < 100) year += 1900;
    return MakeDate(MakeDay(year, n[1], at(2, 1)), MakeTime(at(3, 0), at(4, 0), at(5, 0), at(6, 0)));
}

// The Date object a method works on; null when `this` is not one.
Object* ThisDate(const Value& self) {
    Object* object = self.GetObject();
    if (object && object->Kind() == ObjectKind::Date && object->primitive &&
        object->primitive->IsNumber()) {
        return object;
    }
    return nullptr;
}

enum class Field { FullYear, Year, Month, Date, Day, Hours, Minutes, Seconds, Milliseconds };

Value Getter(const Value& self, Field field, bool utc) {
    Object* date = ThisDate(self);
    if (!date) return Value();
    const double t = date->primitive->Number();
    if (!HasCalendar(t)) return Value(NaN());
    const Fields f = FieldsOf(utc ? t : LocalTime(t));
    switch (field) {
        case Field::FullYear: return Value(static_cast<double>(f.year));
        case Field::Year: return Value(static_cast<double>(f.year - 1900));
        case Field::Month: return Value(f.month);
        case Field::Date: return Value(f.date);
        case Field::Day: return Value(f.weekDay);
        case Field::Hours: return Value(f.hours);
        case Field::Minutes: return Value(f.minutes);
        case Field::Seconds: return Value(f.seconds);
        case Field::Milliseconds: return Value(f.milliseconds);
    }
    return Value();
}

// The setters: which field the first argument sets; later arguments set the fields after it
// (setFullYear(y, m, d), setHours(h, m, s, ms) ...). A missing first argument is NaN.
enum class SetFrom { FullYear, Year, Month, Date, Hours, Minutes, Seconds, Milliseconds };

Value Setter(Machine& machine, const Value& self, std::span<const Value> args, SetFrom from,
             bool utc) {
    Object* date = ThisDate(self);
    if (!date) return Value();
    const std::vector<double> n = Numbers(machine, args);
    const double t = date->primitive->Number();
    const double base = utc ? t : LocalTime(t);
    const bool finite = HasCalendar(base);
    const Fields f = FieldsOf(finite ? base : 0);
    const bool setYear = from == SetFrom::Year;
    const int first = setYear ? 0 : static_cast<int>(from) - (from > SetFrom::Year ? 1 : 0);
    // Positions: 0 year, 1 month, 2 date, 3 hours, 4 minutes, 5 seconds, 6 milliseconds.
    auto arg = [&](int position) -> std::optional<double> {
        const int i = position - first;
        if (i < 0) return std::nullopt;
        if (static_cast<size_t>(i) < n.size()) return n[static_cast<size_t>(i)];
        if (i == 0) return NaN();
        return std::nullopt;
    };
    double day = 0;
    double time = 0;
    if (first <= 2) {
        double year = arg(0).value_or(static_cast<double>(f.year));
        if (setYear && year >= 0 && year <= 99) year += 1900;
        double month = arg(1).value_or(f.month);
        if (from == SetFrom::Month && std::isnan(month)) month = 0;
        const double dayOfMonth = arg(2).value_or(f.date);
        day = MakeDay(year, month, dayOfMonth);
        time = machine.SwfVersion() > 7 ? base - kMsPerDay * Day(base) : std::fmod(base, kMsPerDay);
        if (!finite) time = NaN();
    } else {
        const double hours = arg(3).value_or(f.hours);
        double minutes = arg(4).value_or(f.minutes);
        double seconds = arg(5).value_or(f.seconds);
        double ms = arg(6).value_or(f.milliseconds);
        if (from == SetFrom::Minutes) {
            minutes = FieldInt(minutes);
            seconds = FieldInt(seconds);
            ms = FieldInt(ms);
        }
        day = finite ? Day(base) : NaN();
        time = MakeTime(hours, minutes, seconds, ms);
    }
    double result = MakeDate(day, time);
    if (!utc) result = UtcFromLocal(result);
    result = TimeClip(result);
    date->primitive = Value(result);
    return Value(result);
}

void DefineGetters(Object* proto, std::string_view name, Field field) {
    const std::string local = "get" + std::string(name);
    const std::string utc = "getUTC" + std::string(name);
    proto->DefineNative(
        local, [field](Machine&, const Value& self, std::span<const Value>) {
            return Getter(self, field, false);
        },
        kMethod);
    proto->DefineNative(
        utc, [field](Machine&, const Value& self, std::span<const Value>) {
            return Getter(self, field, true);
        },
        kMethod);
}

void DefineSetters(Object* proto, std::string_view name, SetFrom from, bool withUtc) {
    proto->DefineNative(
        "set" + std::string(name),
        [from](Machine& m, const Value& self, std::span<const Value> args) {
            return Setter(m, self, args, from, false);
        },
        kMethod);
    if (!withUtc) return;
    proto->DefineNative(
        "setUTC" + std::string(name),
        [from](Machine& m, const Value& self, std::span<const Value> args) {
            return Setter(m, self, args, from, true);
        },
        kMethod);
}

Value GetTime(Machine&, const Value& self, std::span<const Value>) {
    Object* date = ThisDate(self);
    return date ? *date->primitive : Value();
}

Value SetTime(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* date = ThisDate(self);
    if (!date) return Value();
    const std::vector<double> n = Numbers(machine, args);
    const double t = TimeClip(n.empty() ? NaN() : n[0]);
    date->primitive = Value(t);
    return Value(t);
}

Value GetTimezoneOffset(Machine&, const Value& self, std::span<const Value>) {
    Object* date = ThisDate(self);
    if (!date) return Value();
    const double t = date->primitive->Number();
    if (!std::isfinite(t)) return Value(NaN());
    return Value(-LocalOffset(t) / kMsPerMinute);
}

Value ToStringMethod(Machine&, const Value& self, std::span<const Value>) {
    Object* date = ThisDate(self);
    if (!date) return Value();
    return Value(Format(date->primitive->Number()));
}

Value Utc(Machine& machine, const Value&, std::span<const Value> args) {
    const std::vector<double> n = Numbers(machine, args);
    if (n.size() < 2) return Value();
    return Value(FromCalendar(n));
}

}  // namespace

void InstallDate(Machine& machine) {
    NativeFunctionObject* ctor = machine.NewNative(
        // Date() called gives the present time as a string.
        [](Machine&, const Value&, std::span<const Value>) -> Value {
            return Value(Format(WallClockNow()));
        },
        [](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            const std::vector<double> n = Numbers(m, args);
            double t = 0;
            if (n.empty()) {
                t = WallClockNow();
            } else if (n.size() == 1) {
                t = n[0];
            } else {
                t = UtcFromLocal(FromCalendar(n));
            }
            Object* date = ConstructTarget(m, self, m.Protos().dateProto, ObjectKind::Date);
            date->primitive = Value(t);
            return Value(date);
        });
    Object* proto = machine.NewObject();
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(ctor), PropFlag::DontEnum);

    DefineGetters(proto, "FullYear", Field::FullYear);
    DefineGetters(proto, "Year", Field::Year);
    DefineGetters(proto, "Month", Field::Month);
    DefineGetters(proto, "Date", Field::Date);
    DefineGetters(proto, "Day", Field::Day);
    DefineGetters(proto, "Hours", Field::Hours);
    DefineGetters(proto, "Minutes", Field::Minutes);
    DefineGetters(proto, "Seconds", Field::Seconds);
    DefineGetters(proto, "Milliseconds", Field::Milliseconds);
    DefineSetters(proto, "FullYear", SetFrom::FullYear, true);
    DefineSetters(proto, "Year", SetFrom::Year, false);
    DefineSetters(proto, "Month", SetFrom::Month, true);
    DefineSetters(proto, "Date", SetFrom::Date, true);
    DefineSetters(proto, "Hours", SetFrom::Hours, true);
    DefineSetters(proto, "Minutes", SetFrom::Minutes, true);
    DefineSetters(proto, "Seconds", SetFrom::Seconds, true);
    DefineSetters(proto, "Milliseconds", SetFrom::Milliseconds, true);
    proto->DefineNative("getTime", GetTime, kMethod);
    proto->DefineNative("valueOf", GetTime, kMethod);
    proto->DefineNative("setTime", SetTime, kMethod);
    proto->DefineNative("getTimezoneOffset", GetTimezoneOffset, kMethod);
    proto->DefineNative("toString", ToStringMethod, kMethod);
    ctor->DefineNative("UTC", Utc, kMethod | PropFlag::ReadOnly);

    machine.MutableProtos().dateProto = proto;
    machine.Global()->Define("Date", Value(ctor), PropFlag::DontEnum);
}

}  // namespace flash::avm1
