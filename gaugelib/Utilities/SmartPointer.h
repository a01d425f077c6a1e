// Utilities::SmartPointer: GaugeLib's shared-ownership pointer with an external reference
// count, and Utilities::DynamicCast, a typed view of an object in the same ownership group.
//
// Behaviours kept on purpose:
// - The count is an unsigned 16-bit cell on the heap shared by the group: at most 65,535 owners
//   of one object at a time. One owner more is refused with ExceptionOutOfBound "Too many owners
//   of one object." (the copy is not made), instead of wrapping round to 0.
// - The default constructor and the one from a null pointer allocate no counter.
// - `operator!=` compares ownership groups (the counter cells), not object addresses: two
//   members of one group are equal whatever their static types; two empty pointers are equal.
// - Access through an empty pointer throws ExceptionNullpointer: "Failed to access to
//   nullpointer." (`->`) or "Failed to dereference nullpointer." (`*`).
// - The last owner destroys the object exactly once: an object that has a `Destroy` operation
//   (a component) through it, any other by delete through its virtual destructor.
// - `DynamicCast` to a type the object is not gives an empty result; the source keeps the object.
//
// std::shared_ptr is not used: its count is not 16 bits wide and it cannot compare groups.
// No weak references, no deleters. One thread at a time.
#pragma once

#include "gaugelib/Utilities/Exception.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Utilities {

class ReferenceManager {
public:
    ReferenceManager() = default;
    virtual void Invariant() const = 0;
    virtual Diagnostics::String GetValueString() const { return {}; }
    virtual ~ReferenceManager() = default;

    // The owners of the group (0 when empty).
    std::uint16_t GetReferenceCount() const { return m_counter != nullptr ? *m_counter : 0; }

protected:
    ReferenceManager(const ReferenceManager&) = default;
    ReferenceManager& operator=(const ReferenceManager&) = default;

    static void AddOwner(std::uint16_t* counter) {
        if (*counter == std::numeric_limits<std::uint16_t>::max()) {
            throw ExceptionOutOfBound("Too many owners of one object.");
        }
        ++*counter;
    }

    std::uint16_t* m_counter = nullptr;

    template <typename>
    friend class SmartPointer;
};

template <typename T>
class SmartPointer : public ReferenceManager {
public:
    SmartPointer() = default;

    // Takes ownership of a non-null object (a new counter holding 1).
    explicit SmartPointer(T* object) {
        if (object != nullptr) {
            m_counter = new std::uint16_t(1);
            m_object = object;
        }
    }

    // Joins the group of `manager` with a view of its object (DynamicCast's tool).
    SmartPointer(T* object, const ReferenceManager& manager) {
        if (object != nullptr && manager.m_counter != nullptr) {
            AddOwner(manager.m_counter);
            m_counter = manager.m_counter;
            m_object = object;
        }
    }

    SmartPointer(const SmartPointer& other) : ReferenceManager() {
        if (other.m_counter != nullptr) {
            AddOwner(other.m_counter);
            m_counter = other.m_counter;
            m_object = other.m_object;
        }
    }

    ~SmartPointer() override { Release(); }

    SmartPointer& operator=(const SmartPointer& other) {
        if (this == &other) {
            return *this;
        }
        if (other.m_counter != nullptr) {
            // Counted first, so that refusing a 65,536th owner leaves the target as it was.
            AddOwner(other.m_counter);
        }
        Release();
        m_object = other.m_object;
        m_counter = other.m_counter;
        return *this;
    }

    T* operator->() const {
        if (m_object == nullptr) {
            throw ExceptionNullpointer("Failed to access to nullpointer.");
        }
        return m_object;
    }

    T& operator*() const {
        if (m_object == nullptr) {
            throw ExceptionNullpointer("Failed to dereference nullpointer.");
        }
        return *m_object;
    }

    bool operator!() const { return m_object == nullptr; }
    bool IsValid() const { return m_object != nullptr; }

    template <typename U>
    bool operator!=(const SmartPointer<U>& other) const {
        return m_counter != other.m_counter;
    }

    void Invariant() const override {}

    // The object without a new owner (valid while the group lives).
    T* Get() const { return m_object; }

private:
    void Release() {
        if (m_counter == nullptr) {
            return;
        }
        if (--*m_counter == 0) {
            if constexpr (requires(T * p) { p->Destroy(); }) {
                m_object->Destroy();
            } else {
                delete m_object;
            }
            delete m_counter;
        }
        m_counter = nullptr;
        m_object = nullptr;
    }

    T* m_object = nullptr;

    template <typename>
    friend class SmartPointer;
};

template <typename T, typename S>
SmartPointer<T> DynamicCast(const SmartPointer<S>& source) {
    SmartPointer<T> result;
    if (source.IsValid()) {
        T* view = nullptr;
        if constexpr (std::is_base_of_v<T, S>) {
            view = source.Get();
        } else {
            view = dynamic_cast<T*>(source.Get());
        }
        result = SmartPointer<T>(view, source);
    }
    return result;
}

} // namespace Utilities
