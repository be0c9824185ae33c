// Array: the constructor and the methods of Array.prototype. The methods are generic as Flash
// Player's are: on an array they work on its elements, on any other object through its
// `length` and its properties named by index.
//
// sort and sortOn order the elements with Flash Player's own quicksort (the first element of a
// range is the pivot), which is not stable: elements that compare equal end up in the order
// that algorithm leaves them in, and movies print that order. A range that takes too many
// comparisons (a hostile compare function, a long sorted run) is finished with a merge sort so
// that sorting stays bounded.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "flash/avm1/Builtins.h"
#include "flash/avm1/Machine.h"
#include "flash/avm1/NativeSupport.h"

namespace flash::avm1 {
namespace {

constexpr uint32_t kMethod = PropFlag::DontEnum | PropFlag::DontDelete;

namespace SortFlag {
constexpr int32_t CaseInsensitive = 1;
constexpr int32_t Descending = 2;
constexpr int32_t UniqueSort = 4;
constexpr int32_t ReturnIndexedArray = 8;
constexpr int32_t Numeric = 16;
}  // namespace SortFlag

ArrayObject* AsArray(Object* object) {
    return object ? dynamic_cast<ArrayObject*>(object) : nullptr;
}

// Refuses a length past the machine's limit, as if the memory ran out.
void CheckLength(Machine& machine, size_t length) {
    if (length > machine.GetLimits().maxArrayLength) {
        throw ScriptAbort{"an array grew past " +
                          std::to_string(machine.GetLimits().maxArrayLength) + " elements"};
    }
}

// An index argument counted from the end when negative, clamped to [0, length].
size_t AbsoluteIndex(int32_t index, size_t length) {
    if (index < 0) {
        const auto back = static_cast<size_t>(-static_cast<int64_t>(index));
        return back >= length ? 0 : length - back;
    }
    return std::min(static_cast<size_t>(index), length);
}

// The elements of `this`: an array's own vector, or any object's `length` and index names.
class Elements {
public:
    Elements(Machine& machine, Object* object)
        : machine_(machine), object_(object), array_(AsArray(object)) {}

    Object* GetObject() const { return object_; }
    ArrayObject* GetArray() const { return array_; }

    size_t Length() {
        if (array_) return array_->Length();
        const int32_t length = ClampToInt32(machine_.ToNumber(object_->Get("length")));
        if (length <= 0) return 0;
        CheckLength(machine_, static_cast<size_t>(length));
        return static_cast<size_t>(length);
    }
    Value Get(size_t index) {
        if (array_) return array_->GetElement(index);
        return object_->Get(std::to_string(index));
    }
    bool Has(size_t index) {
        if (array_) return array_->HasElement(index);
        return object_->HasProperty(std::to_string(index));
    }
    void Set(size_t index, const Value& value) {
        if (array_) {
            CheckLength(machine_, index + 1);
            array_->SetElement(index, value);
            return;
        }
        object_->Set(std::to_string(index), value);
    }
    void Delete(size_t index) {
        if (array_) {
            array_->DeleteElement(index);
            return;
        }
        object_->Delete(std::to_string(index));
    }
    void SetLength(size_t length) {
        if (array_) {
            CheckLength(machine_, length);
            array_->SetLength(length);
            return;
        }
        object_->Set("length", Value(static_cast<double>(length)));
    }

private:
    Machine& machine_;
    Object* object_;
    ArrayObject* array_;
};

std::vector<Value> ElementValues(ArrayObject& array) {
    std::vector<Value> out;
    out.reserve(array.Length());
    for (size_t i = 0; i < array.Length(); ++i) out.push_back(array.GetElement(i));
    return out;
}

// The object an Array method works on; null for undefined and null.
Object* ThisObject(Machine& machine, const Value& self) {
    if (self.IsObject()) return self.GetObject();
    return machine.ToObject(self);
}

ArrayObject* NewArrayChecked(Machine& machine, std::vector<Value> elements) {
    CheckLength(machine, elements.size());
    return machine.NewArray(std::move(elements));
}

Value Push(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    const size_t length = elements.Length();
    CheckLength(machine, length + args.size());
    for (size_t i = 0; i < args.size(); ++i) elements.Set(length + i, args[i]);
    elements.SetLength(length + args.size());
    return Value(static_cast<double>(length + args.size()));
}

Value Unshift(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    const size_t length = elements.Length();
    const size_t newLength = length + args.size();
    CheckLength(machine, newLength);
    if (args.empty()) return Value(static_cast<double>(length));
    // From the top down every element, a hole as undefined, is written to its new index and
    // deleted from its old one, so that the moved elements are made anew (holes become elements)
    // and the new ones come last.
    for (size_t i = length; i-- > 0;) {
        elements.Set(i + args.size(), elements.Get(i));
        elements.Delete(i);
    }
    for (size_t i = 0; i < args.size(); ++i) elements.Set(i, args[i]);
    elements.SetLength(newLength);
    return Value(static_cast<double>(newLength));
}

Value Shift(Machine& machine, const Value& self, std::span<const Value>) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    const size_t length = elements.Length();
    if (length == 0) return Value();
    Value first = elements.Get(0);
    for (size_t i = 1; i < length; ++i) {
        if (elements.Has(i)) {
            elements.Set(i - 1, elements.Get(i));
        } else {
            elements.Delete(i - 1);
        }
    }
    elements.Delete(length - 1);
    elements.SetLength(length - 1);
    return first;
}

Value Pop(Machine& machine, const Value& self, std::span<const Value>) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    const size_t length = elements.Length();
    if (length == 0) return Value();
    Value last = elements.Get(length - 1);
    elements.Delete(length - 1);
    elements.SetLength(length - 1);
    return last;
}

Value Reverse(Machine& machine, const Value& self, std::span<const Value>) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    // Each pair is deleted and made anew, low first, holes as undefined: for..in then visits
    // the pairs from the middle out, and flags go with the deleted elements.
    const size_t length = elements.Length();
    for (size_t low = 0; low < length / 2; ++low) {
        const size_t high = length - 1 - low;
        const Value lowValue = elements.Get(low);
        const Value highValue = elements.Get(high);
        elements.Delete(low);
        elements.Delete(high);
        elements.Set(low, highValue);
        elements.Set(high, lowValue);
    }
    return Value(object);
}

Value Join(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    const std::string separator = args.empty() ? std::string(",") : machine.ToString(args[0]);
    const size_t length = elements.Length();
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) out += separator;
        out += machine.ToString(elements.Get(i));
    }
    return Value(std::move(out));
}

Value ToStringMethod(Machine& machine, const Value& self, std::span<const Value>) {
    return Join(machine, self, {});
}

Value Slice(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    Elements elements(machine, object);
    const size_t length = elements.Length();
    const size_t start = AbsoluteIndex(machine.ToInt32(Arg(args, 0)), length);
    size_t end = length;
    if (args.size() > 1 && !args[1].IsUndefined()) {
        end = AbsoluteIndex(machine.ToInt32(args[1]), length);
    }
    std::vector<Value> out;
    for (size_t i = start; i < end; ++i) out.push_back(elements.Get(i));
    return Value(machine.NewArray(std::move(out)));
}

Value Splice(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    // No start, an undefined start or an undefined count leave the array alone.
    if (args.empty() || args[0].IsUndefined()) return Value();
    if (args.size() > 1 && args[1].IsUndefined()) return Value();
    Elements elements(machine, object);
    const size_t length = elements.Length();
    const size_t start = AbsoluteIndex(machine.ToInt32(args[0]), length);
    size_t count = length - start;
    if (args.size() > 1) {
        const int32_t asked = machine.ToInt32(args[1]);
        if (asked < 0) return Value();
        count = std::min(count, static_cast<size_t>(asked));
    }
    const std::span<const Value> items = args.size() > 2 ? args.subspan(2) : std::span<const Value>();
    const size_t newLength = length - count + items.size();
    CheckLength(machine, newLength);

    std::vector<Value> removed;
    removed.reserve(count);
    for (size_t i = 0; i < count; ++i) removed.push_back(elements.Get(start + i));

    auto move = [&](size_t from) {
        const size_t to = from - count + items.size();
        if (elements.Has(from)) {
            elements.Set(to, elements.Get(from));
        } else {
            elements.Delete(to);
        }
    };
    if (items.size() > count) {
        for (size_t i = length; i-- > start + count;) move(i);
    } else {
        for (size_t i = start + count; i < length; ++i) move(i);
    }
    for (size_t i = 0; i < items.size(); ++i) elements.Set(start + i, items[i]);
    elements.SetLength(newLength);
    return Value(machine.NewArray(std::move(removed)));
}

Value Concat(Machine& machine, const Value& self, std::span<const Value> args) {
    std::vector<Value> out;
    auto append = [&](const Value& value) {
        if (ArrayObject* array = AsArray(value.GetObject())) {
            CheckLength(machine, out.size() + array->Length());
            for (size_t i = 0; i < array->Length(); ++i) out.push_back(array->GetElement(i));
        } else {
            CheckLength(machine, out.size() + 1);
            out.push_back(value);
        }
    };
    append(self);
    for (const Value& arg : args) append(arg);
    return Value(NewArrayChecked(machine, std::move(out)));
}

// ---- sort and sortOn ----

// -1, 0 or 1 for a before, equal to or after b.
using Comparison = std::function<int(const Value& a, const Value& b)>;

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Flash Player's comparison of two elements under the sort flags: numbers as numbers with
// NUMERIC (NaN equal to everything), anything else as strings, case-folded with
// CASEINSENSITIVE; DESCENDING turns the result around.
int CompareValues(Machine& machine, const Value& a, const Value& b, int32_t flags) {
    int result = 0;
    if ((flags & SortFlag::Numeric) && a.IsNumber() && b.IsNumber()) {
        const double x = a.Number();
        const double y = b.Number();
        result = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        const std::string x = machine.ToString(a);
        const std::string y = machine.ToString(b);
        if (flags & SortFlag::CaseInsensitive) {
            result = CompareIgnoringCase(ToUnits(machine, x), ToUnits(machine, y));
        } else {
            result = Sign(static_cast<double>(x.compare(y)));
        }
    }
    return (flags & SortFlag::Descending) ? -result : result;
}

struct SortEntry {
    size_t index;
    Value value;
};

// A stable merge sort for ranges the quicksort gives up on; any comparison results are safe.
void MergeSort(std::vector<SortEntry>& v, size_t lo, size_t hi, const Comparison& compare) {
    std::vector<SortEntry> buffer(hi - lo);
    for (size_t width = 1; width < hi - lo; width *= 2) {
        for (size_t left = lo; left < hi; left += 2 * width) {
            const size_t mid = std::min(left + width, hi);
            const size_t right = std::min(left + 2 * width, hi);
            size_t i = left, j = mid, k = 0;
            while (i < mid && j < right) {
                if (compare(v[j].value, v[i].value) < 0) {
                    buffer[k++] = std::move(v[j++]);
                } else {
                    buffer[k++] = std::move(v[i++]);
                }
            }
            while (i < mid) buffer[k++] = std::move(v[i++]);
            while (j < right) buffer[k++] = std::move(v[j++]);
            std::move(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(k),
                      v.begin() + static_cast<std::ptrdiff_t>(left));
        }
    }
}

template <typename Counted>
void QuickSortRanges(std::vector<SortEntry>& v, const Comparison& compare, Counted& counted,
                     size_t budget, const size_t& used) {
    // Ranges [lo, hi) still to sort, taken depth first and left before right, as recursion
    // would take them, so a compare function sees the calls in Flash Player's order.
    std::vector<std::pair<size_t, size_t>> ranges{{0, v.size()}};
    while (!ranges.empty()) {
        const auto [lo, hi] = ranges.back();
        ranges.pop_back();
        const size_t size = hi - lo;
        if (size < 2) continue;
        if (used > budget) {
            MergeSort(v, lo, hi, compare);
            continue;
        }
        if (size == 2) {
            if (counted(v[lo].value, v[lo + 1].value) > 0) std::swap(v[lo], v[lo + 1]);
            continue;
        }
        const Value pivot = v[lo].value;
        size_t left = lo + 1;
        size_t right = hi - 1;
        for (;;) {
            while (left < hi - 1 && counted(pivot, v[left].value) > 0) ++left;
            while (right > lo && counted(pivot, v[right].value) <= 0) --right;
            if (left >= right) break;
            std::swap(v[left], v[right]);
        }
        std::swap(v[lo], v[right]);
        ranges.emplace_back(right + 1, hi);
        ranges.emplace_back(lo, right);
    }
}

void FlashQuickSort(std::vector<SortEntry>& v, const Comparison& compare) {
    const size_t n = v.size();
    // Comparisons a well-behaved quicksort needs many times over; past them, merge sort.
    size_t budget = 64;
    for (size_t m = n; m > 1; m /= 2) budget += 8 * n;
    // A compare function whose answers change from call to call can keep a partition going
    // for ever; past this many comparisons the whole copy is merge sorted instead.
    const size_t hardLimit = 4 * budget;
    struct GiveUp {};
    size_t used = 0;
    auto counted = [&](const Value& a, const Value& b) {
        if (++used > hardLimit) throw GiveUp{};
        return compare(a, b);
    };
    try {
        QuickSortRanges(v, compare, counted, budget, used);
    } catch (const GiveUp&) {
        MergeSort(v, 0, n, compare);
    }
}

// The common part of sort and sortOn: sorts a copy of the elements, checks UNIQUESORT with
// `uniqueCompare`, and gives the indices (RETURNINDEXEDARRAY) or writes the order back.
Value SortElements(Machine& machine, Object* object, const Comparison& compare,
                   const Comparison& uniqueCompare, int32_t flags, bool reverseAfter) {
    Elements elements(machine, object);
    const size_t length = elements.Length();
    std::vector<SortEntry> entries;
    entries.reserve(length);
    for (size_t i = 0; i < length; ++i) entries.push_back({i, elements.Get(i)});

    FlashQuickSort(entries, compare);
    if (reverseAfter) std::reverse(entries.begin(), entries.end());

    if (flags & SortFlag::UniqueSort) {
        for (size_t i = 1; i < entries.size(); ++i) {
            if (uniqueCompare(entries[i - 1].value, entries[i].value) == 0) return Value(0);
        }
    }
    if (flags & SortFlag::ReturnIndexedArray) {
        std::vector<Value> indices;
        indices.reserve(entries.size());
        for (const SortEntry& entry : entries) indices.emplace_back(static_cast<double>(entry.index));
        return Value(machine.NewArray(std::move(indices)));
    }
    // A compare function may have changed the array meanwhile; the sorted copy wins.
    for (size_t i = 0; i < entries.size(); ++i) elements.Set(i, entries[i].value);
    return Value(object);
}

int32_t FlagsOf(Machine& machine, double number) {
    return machine.ToInt32(Value(number));
}

Value Sort(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object) return Value();
    // sort(), sort(flags), sort(compareFunction), sort(compareFunction, flags); a first argument
    // of any other kind sorts nothing.
    Object* function = nullptr;
    int32_t flags = 0;
    if (!args.empty()) {
        const Value& first = args[0];
        const Value& second = Arg(args, 1);
        if (first.IsObject()) {
            function = first.GetObject();
            if (second.IsNumber()) flags = FlagsOf(machine, second.Number());
        } else if (first.IsNumber()) {
            flags = FlagsOf(machine, second.IsNumber() ? second.Number() : first.Number());
        } else {
            return Value();
        }
    }
    const bool descending = (flags & SortFlag::Descending) != 0;
    const int32_t sortFlags = flags & ~SortFlag::Descending;
    const Comparison byValue = [&machine, sortFlags](const Value& a, const Value& b) {
        return CompareValues(machine, a, b, sortFlags);
    };
    Comparison compare = byValue;
    if (function) {
        compare = [&machine, function](const Value& a, const Value& b) {
            if (!function->IsCallable()) return 0;
            const Value callArgs[] = {a, b};
            const double result = machine.ToNumber(machine.Call(Value(function), Value(), callArgs));
            return Sign(result);
        };
    }
    return SortElements(machine, object, compare, byValue, sortFlags, descending);
}

// sortOn reads an element's own stored property: not its prototype's, and not a getter's.
Value StoredField(Object* object, const std::string& name) {
    const Property* property = object->FindOwn(name);
    if (!property || property->getter) return Value();
    return property->value;
}

Value SortOn(Machine& machine, const Value& self, std::span<const Value> args) {
    Object* object = ThisObject(machine, self);
    if (!object || args.empty()) return Value();
    std::vector<std::pair<std::string, int32_t>> fields;
    const Value& names = args[0];
    if (Object* namesObject = names.GetObject()) {
        ArrayObject* namesArray = AsArray(namesObject);
        if (!namesArray) {
            // Not a list of names: an ordinary sort without flags.
            const Comparison byValue = [&machine](const Value& a, const Value& b) {
                return CompareValues(machine, a, b, 0);
            };
            return SortElements(machine, object, byValue, byValue, 0, false);
        }
        if (namesArray->Length() == 0) return Value(object);
        const std::vector<Value> nameValues = ElementValues(*namesArray);
        for (const Value& name : nameValues) fields.emplace_back(machine.ToString(name), 0);
        const Value& options = Arg(args, 1);
        if (ArrayObject* optionsArray = AsArray(options.GetObject())) {
            if (optionsArray->Length() == fields.size()) {
                const std::vector<Value> optionValues = ElementValues(*optionsArray);
                for (size_t i = 0; i < fields.size(); ++i) {
                    fields[i].second = machine.ToInt32(optionValues[i]);
                }
            }
        } else if (!options.IsObject() && args.size() > 1) {
            const int32_t all = machine.ToInt32(options);
            for (auto& field : fields) field.second = all;
        }
    } else {
        const int32_t flags = Arg(args, 1).IsNumber() ? FlagsOf(machine, args[1].Number()) : 0;
        fields.emplace_back(machine.ToString(names), flags);
    }
    const int32_t mainFlags = fields.front().second;
    const Comparison compare = [&machine, &fields, mainFlags](const Value& a, const Value& b) {
        Object* x = a.GetObject();
        Object* y = b.GetObject();
        if (!x || !y) return CompareValues(machine, a, b, mainFlags);
        for (const auto& [name, flags] : fields) {
            const int result = CompareValues(machine, StoredField(x, name), StoredField(y, name), flags);
            if (result != 0) return result;
        }
        return 0;
    };
    return SortElements(machine, object, compare, compare, mainFlags, false);
}

}  // namespace

void InstallArray(Machine& machine) {
    const Builtins& protos = machine.Protos();
    // Array(n) with one number makes n undefined elements; any other arguments become the
    // elements. Called or constructed alike.
    auto make = [](Machine& m, std::span<const Value> args) -> ArrayObject* {
        if (args.size() == 1 && args[0].IsNumber()) {
            const int32_t length = ClampToInt32(args[0].Number());
            const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
            CheckLength(m, size);
            // Holes, not elements.
            ArrayObject* array = m.NewArray();
            array->SetLength(size);
            return array;
        }
        return NewArrayChecked(m, std::vector<Value>(args.begin(), args.end()));
    };
    NativeFunctionObject* ctor = machine.NewNative(
        [make](Machine& m, const Value&, std::span<const Value> args) -> Value {
            return Value(make(m, args));
        },
        [make](Machine& m, const Value& self, std::span<const Value> args) -> Value {
            ArrayObject* array = make(m, args);
            Object* made = self.GetObject();
            if (!made) return Value(array);
            if (made->Proto() == m.Protos().arrayProto || AsArray(made)) {
                // new Array: the array takes the place of the object `new` made, with its
                // prototype and its own properties (__constructor__).
                array->SetProto(made->Proto());
                std::vector<std::string> names;
                made->AllOwnNames(names);
                for (const std::string& name : names) {
                    if (const Property* property = made->FindOwn(name)) {
                        array->Define(name, property->value, property->flags);
                    }
                }
                return Value(array);
            }
            // super() in a subclass of Array: its object gets the elements and a length, and
            // the methods, which are generic, treat it as an array.
            for (size_t i = 0; i < array->Length(); ++i) {
                if (array->HasElement(i)) made->Set(std::to_string(i), array->GetElement(i));
            }
            made->Define("length", Value(static_cast<double>(array->Length())),
                         PropFlag::DontEnum);
            return Value(made);
        });

    ArrayObject* proto = machine.New<ArrayObject>();
    proto->SetProto(protos.objectProto);
    ctor->Define("prototype", Value(proto), PropFlag::DontEnum | PropFlag::DontDelete);
    proto->Define("constructor", Value(ctor), PropFlag::DontEnum);

    proto->DefineNative("push", Push, kMethod);
    proto->DefineNative("unshift", Unshift, kMethod);
    proto->DefineNative("shift", Shift, kMethod);
    proto->DefineNative("pop", Pop, kMethod);
    proto->DefineNative("reverse", Reverse, kMethod);
    proto->DefineNative("join", Join, kMethod);
    proto->DefineNative("slice", Slice, kMethod);
    proto->DefineNative("splice", Splice, kMethod);
    proto->DefineNative("concat", Concat, kMethod);
    proto->DefineNative("toString", ToStringMethod, kMethod);
    proto->DefineNative("sort", Sort, kMethod);
    proto->DefineNative("sortOn", SortOn, kMethod);

    constexpr uint32_t kConstant = PropFlag::DontEnum | PropFlag::DontDelete | PropFlag::ReadOnly;
    ctor->Define("CASEINSENSITIVE", Value(SortFlag::CaseInsensitive), kConstant);
    ctor->Define("DESCENDING", Value(SortFlag::Descending), kConstant);
    ctor->Define("UNIQUESORT", Value(SortFlag::UniqueSort), kConstant);
    ctor->Define("RETURNINDEXEDARRAY", Value(SortFlag::ReturnIndexedArray), kConstant);
    ctor->Define("NUMERIC", Value(SortFlag::Numeric), kConstant);

    Builtins& mutableProtos = machine.MutableProtos();
    mutableProtos.arrayProto = proto;
    mutableProtos.arrayCtor = ctor;
    machine.Global()->Define("Array", Value(ctor), PropFlag::DontEnum);
}

}  // namespace flash::avm1
