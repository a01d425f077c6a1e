// The value tree: one type for every dictionary-shaped piece of data the system
// keeps (settings, printer definitions, printer-list entries, decoded records,
// the preference list).
//
// A Value is null, a truth value, an integer, a real number, a text, a block of
// bytes, a date, an array of values or a dictionary from text keys to values.
// Values have value semantics: copying a Value copies the whole tree beneath it,
// so a copy can be changed at any depth without touching its source.
#pragma once

#include "foundation/Dictionary.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace hl {

// A moment in time: seconds since 1970-01-01 00:00:00 UTC (fractions allowed).
struct Date {
    double secondsSince1970 = 0.0;
    auto operator<=>(const Date&) const = default;
};

class Value;
using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;
using Dictionary = BasicDictionary<Value>;

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, Text, Data, Date, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_v(b) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T i) : m_v(static_cast<std::int64_t>(i)) {}
    Value(double d) : m_v(d) {}
    Value(float f) : m_v(static_cast<double>(f)) {}
    Value(std::string s) : m_v(std::move(s)) {}
    Value(std::string_view s) : m_v(std::string(s)) {}
    Value(const char* s) : m_v(std::string(s)) {}
    Value(hl::Data d) : m_v(std::move(d)) {}
    Value(hl::Date d) : m_v(d) {}
    Value(hl::Array a) : m_v(std::move(a)) {}
    Value(hl::Dictionary d) : m_v(std::move(d)) {}

    static Value array() { return Value(hl::Array{}); }
    static Value dictionary() { return Value(hl::Dictionary{}); }

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isText() const { return type() == Type::Text; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed access; null when the value is of another type.
    const bool* asBool() const { return std::get_if<bool>(&m_v); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&m_v); }
    const double* asReal() const { return std::get_if<double>(&m_v); }
    const std::string* asText() const { return std::get_if<std::string>(&m_v); }
    std::string* asText() { return std::get_if<std::string>(&m_v); }
    const hl::Data* asData() const { return std::get_if<hl::Data>(&m_v); }
    const hl::Date* asDate() const { return std::get_if<hl::Date>(&m_v); }
    const hl::Array* asArray() const { return std::get_if<hl::Array>(&m_v); }
    hl::Array* asArray() { return std::get_if<hl::Array>(&m_v); }
    const hl::Dictionary* asDictionary() const { return std::get_if<hl::Dictionary>(&m_v); }
    hl::Dictionary* asDictionary() { return std::get_if<hl::Dictionary>(&m_v); }

    // Number conversions in the manner of a number object: integers, reals and
    // truth values convert into each other (reals toward zero, saturating);
    // anything else gives the fallback.
    std::int64_t toInt(std::int64_t fallback = 0) const;
    double toReal(double fallback = 0.0) const;
    bool toBool(bool fallback = false) const;
    // The text, or the fallback when the value is not a text.
    std::string_view toText(std::string_view fallback = {}) const;

    // Dictionary access. find() answers null when this is no dictionary or the
    // key is absent. operator[] turns a null value into an empty dictionary
    // first; on any other non-dictionary it throws std::logic_error.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    Value& operator[](std::string_view key);
    // Keyed reads on a dictionary. The number and truth readers convert the value
    // under the key like toInt/toReal/toBool; textAt answers it when it is a text.
    // Each answers the fallback when this is no dictionary, the key is absent or
    // the value does not convert.
    std::string_view textAt(std::string_view key, std::string_view fallback = {}) const;
    std::int64_t intAt(std::string_view key, std::int64_t fallback = 0) const;
    double realAt(std::string_view key, double fallback = 0.0) const;
    bool boolAt(std::string_view key, bool fallback = false) const;
    // The container or bytes under the key; null when absent or of another type.
    const hl::Dictionary* dictAt(std::string_view key) const;
    const hl::Array* arrayAt(std::string_view key) const;
    const hl::Data* dataAt(std::string_view key) const;

    // Removes the key; true when it was there.
    bool erase(std::string_view key);

    // Array access. append() turns a null value into an empty array first; on
    // any other non-array it throws std::logic_error. at() answers null when out
    // of range or when this is no array.
    Value& append(Value v);
    const Value* at(std::size_t index) const;
    Value* at(std::size_t index);

    // Elements of an array or entries of a dictionary; 0 for anything else.
    std::size_t size() const;

    friend bool operator==(const Value& a, const Value& b) { return a.m_v == b.m_v; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, hl::Data, hl::Date,
                 hl::Array, hl::Dictionary>
        m_v;
};

} // namespace hl
