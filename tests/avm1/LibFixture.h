// A machine with the built-in library, and short ways to call its natives the way scripts do:
// methods through Machine::CallMethod, constructors through Machine::Construct.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "flash/avm1/Machine.h"

namespace avm1_lib_test {

using flash::avm1::ArrayObject;
using flash::avm1::Machine;
using flash::avm1::Object;
using flash::avm1::Value;

class LibTest : public ::testing::Test {
protected:
    Value Global(std::string_view name) { return machine.Global()->Get(name); }
    Value Call(const Value& object, std::string_view method, std::vector<Value> args = {}) {
        return machine.CallMethod(object, method, args);
    }
    Value CallGlobal(std::string_view function, std::vector<Value> args = {}) {
        return machine.Call(Global(function), Value(), args);
    }
    Value New(std::string_view constructor, std::vector<Value> args = {}) {
        return machine.Construct(Global(constructor), args);
    }
    Value Array(std::vector<Value> elements) { return Value(machine.NewArray(std::move(elements))); }
    // A plain object with the given properties.
    Value Obj(std::initializer_list<std::pair<const char*, Value>> properties) {
        Object* object = machine.NewObject();
        for (const auto& [name, value] : properties) object->Set(name, value);
        return Value(object);
    }
    std::string Str(const Value& value) { return machine.ToString(value); }
    double Num(const Value& value) { return machine.ToNumber(value); }

    Machine machine;
};

}  // namespace avm1_lib_test
