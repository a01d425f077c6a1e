#include "foundation/Value.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace hl {

namespace {

std::int64_t saturatingFromReal(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(d);
}

} // namespace

std::int64_t Value::toInt(std::int64_t fallback) const {
    if (auto* i = asInteger()) {
        return *i;
    }
    if (auto* r = asReal()) {
        return saturatingFromReal(*r);
    }
    if (auto* b = asBool()) {
        return *b ? 1 : 0;
    }
    return fallback;
}

double Value::toReal(double fallback) const {
    if (auto* i = asInteger()) {
        return static_cast<double>(*i);
    }
    if (auto* r = asReal()) {
        return *r;
    }
    if (auto* b = asBool()) {
        return *b ? 1.0 : 0.0;
    }
    return fallback;
}

bool Value::toBool(bool fallback) const {
    if (auto* b = asBool()) {
        return *b;
    }
    if (auto* i = asInteger()) {
        return *i != 0;
    }
    if (auto* r = asReal()) {
        return *r != 0.0;
    }
    return fallback;
}

std::string_view Value::toText(std::string_view fallback) const {
    if (auto* s = asText()) {
        return *s;
    }
    return fallback;
}

const Value* Value::find(std::string_view key) const {
    auto* d = asDictionary();
    if (!d) {
        return nullptr;
    }
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

Value* Value::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

std::string_view Value::textAt(std::string_view key, std::string_view fallback) const {
    const Value* v = find(key);
    return v != nullptr ? v->toText(fallback) : fallback;
}

std::int64_t Value::intAt(std::string_view key, std::int64_t fallback) const {
    const Value* v = find(key);
    return v != nullptr ? v->toInt(fallback) : fallback;
}

double Value::realAt(std::string_view key, double fallback) const {
    const Value* v = find(key);
    return v != nullptr ? v->toReal(fallback) : fallback;
}

bool Value::boolAt(std::string_view key, bool fallback) const {
    const Value* v = find(key);
    return v != nullptr ? v->toBool(fallback) : fallback;
}

const hl::Dictionary* Value::dictAt(std::string_view key) const {
    const Value* v = find(key);
    return v != nullptr ? v->asDictionary() : nullptr;
}

const hl::Array* Value::arrayAt(std::string_view key) const {
    const Value* v = find(key);
    return v != nullptr ? v->asArray() : nullptr;
}

const hl::Data* Value::dataAt(std::string_view key) const {
    const Value* v = find(key);
    return v != nullptr ? v->asData() : nullptr;
}

Value& Value::operator[](std::string_view key) {
    if (isNull()) {
        m_v = hl::Dictionary{};
    }
    auto* d = asDictionary();
    if (!d) {
        throw std::logic_error("value is not a dictionary");
    }
    return d->try_emplace(key).first->second;
}

bool Value::erase(std::string_view key) {
    auto* d = asDictionary();
    if (!d) {
        return false;
    }
    auto it = d->find(key);
    if (it == d->end()) {
        return false;
    }
    d->erase(it);
    return true;
}

Value& Value::append(Value v) {
    if (isNull()) {
        m_v = hl::Array{};
    }
    auto* a = asArray();
    if (!a) {
        throw std::logic_error("value is not an array");
    }
    a->push_back(std::move(v));
    return a->back();
}

const Value* Value::at(std::size_t index) const {
    auto* a = asArray();
    if (!a || index >= a->size()) {
        return nullptr;
    }
    return &(*a)[index];
}

Value* Value::at(std::size_t index) {
    return const_cast<Value*>(static_cast<const Value&>(*this).at(index));
}

std::size_t Value::size() const {
    if (auto* a = asArray()) {
        return a->size();
    }
    if (auto* d = asDictionary()) {
        return d->size();
    }
    return 0;
}

} // namespace hl
