// Script values: undefined, null, booleans, numbers (doubles), strings and objects. Strings are
// UTF-8 (SWF 6 and later; older movies' bytes are kept as they are) and shared between copies.
// Objects live on the machine's heap (Heap.h): a value holds a plain pointer, kept alive by the
// collector's marking from the roots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace flash::avm1 {

class Object;

enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
public:
    Value() = default;
    Value(bool b) : type_(Type::Boolean), boolean_(b) {}
    Value(double n) : type_(Type::Number), number_(n) {}
    Value(int n) : type_(Type::Number), number_(n) {}
    Value(unsigned n) : type_(Type::Number), number_(n) {}
    Value(std::string s)
        : type_(Type::String), string_(std::make_shared<const std::string>(std::move(s))) {}
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    // A null pointer gives null.
    Value(Object* object) : type_(object ? Type::Object : Type::Null), object_(object) {}
    Value(std::nullptr_t) : type_(Type::Null) {}

    static Value Null() { return Value(nullptr); }

    Type GetType() const { return type_; }
    bool IsUndefined() const { return type_ == Type::Undefined; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool IsBoolean() const { return type_ == Type::Boolean; }
    bool IsNumber() const { return type_ == Type::Number; }
    bool IsString() const { return type_ == Type::String; }
    bool IsObject() const { return type_ == Type::Object; }

    // The raw contents; only for a value of that type.
    bool Boolean() const { return boolean_; }
    double Number() const { return number_; }
    const std::string& String() const { return *string_; }
    Object* GetObject() const { return type_ == Type::Object ? object_ : nullptr; }

private:
    Type type_ = Type::Undefined;
    bool boolean_ = false;
    double number_ = 0;
    std::shared_ptr<const std::string> string_;
    Object* object_ = nullptr;
};

}  // namespace flash::avm1
