// The std::error_category of a family's error enumeration: its name and one message per value.
//
// A family declares its enumeration (enum class with an int32_t base), a function that names each
// value, and one category object made from both:
//
//     const char* DescribeEngineCode(EngineCode code) noexcept; // a switch over the values
//     const std::error_category& EngineCategory() noexcept {
//         static const EnumCategory<EngineCode> category("engine", DescribeEngineCode);
//         return category;
//     }
//
// The description of a value outside the enumeration is the describing function's own answer.
#pragma once

#include <string>
#include <system_error>

namespace hl {

template <class Enum>
class EnumCategory final : public std::error_category {
public:
    using Describe = const char* (*)(Enum) noexcept;
    EnumCategory(const char* name, Describe describe) noexcept
        : m_name(name), m_describe(describe) {}

    const char* name() const noexcept override { return m_name; }
    std::string message(int value) const override { return m_describe(static_cast<Enum>(value)); }

private:
    const char* m_name;
    Describe m_describe;
};

} // namespace hl
