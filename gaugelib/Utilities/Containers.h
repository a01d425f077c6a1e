// GaugeLib's containers: List (doubly linked, iterators stay safe when the list goes), Vector
// (a fixed array with checked indexing), Pair, and Map (a hash map with a fixed bucket count)
// with MapIterator. Value types: copying a container copies its elements. Misuse throws an
// exception of the tree in Utilities/Exception.h with a fixed text.
//
// Behaviours kept on purpose (callers and tests rely on them):
// - A Vector made without a size has 100 elements (so does the second member of a default Pair,
//   and a vector value that Map::operator[] inserts). Elements of scalar type are left
//   uninitialised, as a plain array's would be.
// - Map::operator[] inserts a missing key with a default value; the const form throws
//   "Not a valid key for 'operator[key] const' " (trailing blank) instead.
// - A map has 53 buckets chosen by the key's GetHash(53); it iterates buckets 0 to 52 and
//   within a bucket in insertion order, so the order follows the hashes, not the insertions.
//   The bucket table exists exactly while the map holds a pair.
// - When a list is cleared (destroyed or assigned over), an element that an iterator still
//   stands on is unlinked and orphaned instead of destroyed; that iterator is invalid from then
//   on, and the last iterator to let go of it destroys it.
// - End() is the tail element, not a place behind it.
// - Counts, sizes and indices are unsigned 32-bit values.
//
// std::list and std::unordered_map are not used: neither keeps an element alive for an
// iterator nor fixes the iteration order. One thread at a time.
#pragma once

#include "gaugelib/Utilities/Exception.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace Utilities {

template <typename T>
class List;
template <typename T>
class ListIterator;

template <typename T>
class ListElement {
public:
    ListElement() = default;
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

private:
    ListElement* m_next = nullptr;
    ListElement* m_previous = nullptr;
    bool m_removed = false;
    std::int32_t m_iteratorCount = 0;
    bool m_orphaned = false;
    T m_value{};

    friend class List<T>;
    friend class ListIterator<T>;
};

template <typename T>
class ListIterator {
public:
    ListIterator() = default;
    explicit ListIterator(ListElement<T>* element) : m_element(element) { Hold(); }
    ListIterator(const ListIterator& other) : m_element(other.m_element) { Hold(); }
    ~ListIterator() { LetGo(); }

    ListIterator& operator=(const ListIterator& other) {
        if (m_element != other.m_element) {
            ListElement<T>* target = other.m_element;
            if (target != nullptr) {
                ++target->m_iteratorCount;
            }
            LetGo();
            m_element = target;
        }
        return *this;
    }

    bool IsValid() const { return m_element != nullptr && !m_element->m_removed; }

    T& Current() {
        if (!IsValid()) {
            throw ExceptionOutOfBound(
                "ListIterator::Current(): Can't return value because iterator is invalid");
        }
        return m_element->m_value;
    }
    const T& Current() const {
        if (!IsValid()) {
            throw ExceptionOutOfBound(
                "ListIterator::Current(): Can't return value because iterator is invalid");
        }
        return m_element->m_value;
    }

    void operator++(int) {
        if (!IsValid()) {
            throw ExceptionOutOfBound(
                "ListIterator::operator++(): Can't increment iterator because it's invalid");
        }
        MoveTo(m_element->m_next);
    }
    void operator--(int) {
        if (!IsValid()) {
            throw ExceptionOutOfBound(
                "ListIterator::operator--(): Can't decrement iterator because it's invalid");
        }
        MoveTo(m_element->m_previous);
    }

private:
    void Hold() {
        if (m_element != nullptr) {
            ++m_element->m_iteratorCount;
        }
    }
    // Not inlined: GCC cannot follow the counts across two inlined iterators and would warn of
    // a use after free that the count rules out.
    [[gnu::noinline]] void LetGo() {
        ListElement<T>* element = m_element;
        m_element = nullptr;
        if (element != nullptr) {
            element->m_iteratorCount -= 1;
            if (element->m_iteratorCount == 0 && element->m_orphaned) {
                delete element;
            }
        }
    }
    void MoveTo(ListElement<T>* next) {
        ListElement<T>* current = m_element;
        m_element = next;
        Hold();
        // The current element is still linked (it is valid), so letting go never frees it.
        --current->m_iteratorCount;
    }

    ListElement<T>* m_element = nullptr;
};

template <typename T>
class List {
public:
    List() = default;
    List(const List& other) { CopyFrom(other); }
    ~List() { Clear(); }

    List& operator=(const List& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }

    ListIterator<T> Append(const T& value) {
        ListElement<T>* element = new (std::nothrow) ListElement<T>();
        if (element == nullptr) {
            throw ExceptionNullpointer("Out of memory. Can't insert element into list");
        }
        element->m_value = value;
        Link(element);
        return ListIterator<T>(element);
    }

    ListIterator<T> Begin() const { return ListIterator<T>(m_head); }
    ListIterator<T> End() const { return ListIterator<T>(m_tail); }
    std::uint32_t GetItemCount() const { return m_count; }

private:
    void Link(ListElement<T>* element) {
        element->m_previous = m_tail;
        if (m_tail != nullptr) {
            m_tail->m_next = element;
        } else {
            m_head = element;
        }
        m_tail = element;
        ++m_count;
    }

    void Clear() {
        for (ListElement<T>* element = m_head; element != nullptr;) {
            ListElement<T>* next = element->m_next;
            if (element->m_iteratorCount == 0) {
                delete element;
            } else {
                element->m_next = nullptr;
                element->m_previous = nullptr;
                element->m_removed = true;
                element->m_orphaned = true;
            }
            element = next;
        }
        m_head = nullptr;
        m_tail = nullptr;
        m_count = 0;
    }

    // Out of memory part-way: the list keeps the elements copied so far.
    void CopyFrom(const List& other) {
        for (ListElement<T>* source = other.m_head; source != nullptr; source = source->m_next) {
            ListElement<T>* element = new (std::nothrow) ListElement<T>();
            if (element == nullptr) {
                throw ExceptionNullpointer("Can't create copy of list. System is out of memory");
            }
            element->m_value = source->m_value;
            Link(element);
        }
    }

    std::uint32_t m_count = 0;
    ListElement<T>* m_head = nullptr;
    ListElement<T>* m_tail = nullptr;
};

namespace detail {

// Element assignment that also serves array element types (float[36]).
template <typename T>
void AssignElement(T& target, const T& source) {
    if constexpr (std::is_array_v<T>) {
        std::copy(std::begin(source), std::end(source), std::begin(target));
    } else {
        target = source;
    }
}

} // namespace detail

template <typename T>
class Vector {
public:
    static constexpr std::uint32_t kDefaultSize = 100;

    explicit Vector(std::uint32_t size = kDefaultSize) : m_size(size), m_elements(Make(size)) {}
    Vector(const Vector& other) : m_size(other.m_size), m_elements(Make(other.m_size)) {
        for (std::uint32_t i = 0; i < m_size; ++i) {
            detail::AssignElement(m_elements[i], other.m_elements[i]);
        }
    }
    virtual ~Vector() = default;

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other);
            m_size = copy.m_size;
            m_elements = std::move(copy.m_elements);
        }
        return *this;
    }

    T& operator[](std::uint32_t index) {
        Check(index);
        return m_elements[index];
    }
    const T& operator[](std::uint32_t index) const {
        Check(index);
        return m_elements[index];
    }

    std::uint32_t GetSize() const { return m_size; }

    // Keeps the first min(n, size) elements at their indices; new ones are default elements.
    void SetSize(std::uint32_t size) {
        if (size == m_size) {
            return;
        }
        std::unique_ptr<T[]> elements = Make(size);
        for (std::uint32_t i = 0; i < std::min(size, m_size); ++i) {
            detail::AssignElement(elements[i], m_elements[i]);
        }
        m_elements = std::move(elements);
        m_size = size;
    }

private:
    // Default-initialised: class elements default-constructed, scalars left as they come.
    static std::unique_ptr<T[]> Make(std::uint32_t size) {
        return size == 0 ? nullptr : std::unique_ptr<T[]>(new T[size]);
    }
    void Check(std::uint32_t index) const {
        if (index >= m_size) {
            throw ExceptionOutOfBound("vector index >= vector size");
        }
    }

    std::uint32_t m_size;
    std::unique_ptr<T[]> m_elements;
};

template <typename K, typename V>
class Pair {
public:
    Pair() = default;
    Pair(const K& first, const V& second) : m_first(first), m_second(second) {}
    virtual ~Pair() = default;
    Pair(const Pair&) = default;
    Pair& operator=(const Pair& other) {
        if (this != &other) {
            m_first = other.m_first;
            m_second = other.m_second;
        }
        return *this;
    }

    K& GetFirst() { return m_first; }
    const K& GetFirst() const { return m_first; }
    V& GetSecond() { return m_second; }
    const V& GetSecond() const { return m_second; }

private:
    K m_first{};
    V m_second{};
};

template <typename K, typename V>
class Map;

template <typename K, typename V>
class MapIterator {
public:
    MapIterator() = default;
    MapIterator(std::uint32_t bucket, const ListIterator<Pair<K, V>>& position,
                const Map<K, V>* map)
        : m_bucket(bucket), m_position(position), m_map(map) {}

    bool IsValid() const { return m_position.IsValid(); }

    const K& GetKey() const {
        if (!IsValid()) {
            throw ExceptionOutOfBound("MapIterator is not valid");
        }
        return m_position.Current().GetFirst();
    }
    V& GetValue() {
        if (!IsValid()) {
            throw ExceptionOutOfBound("MapIterator is not valid");
        }
        return m_position.Current().GetSecond();
    }

    void operator++(int) {
        m_position++;
        if (m_position.IsValid()) {
            return;
        }
        for (++m_bucket; m_bucket < Map<K, V>::kBucketCount; ++m_bucket) {
            ListIterator<Pair<K, V>> head = (*m_map->m_buckets)[m_bucket].Begin();
            if (head.IsValid()) {
                m_position = head;
                return;
            }
        }
    }

private:
    std::uint32_t m_bucket = 0;
    ListIterator<Pair<K, V>> m_position;
    const Map<K, V>* m_map = nullptr;
};

template <typename K, typename V>
class Map {
public:
    static constexpr std::uint32_t kBucketCount = 53;

    Map() = default;
    Map(const Map& other) { CopyFrom(other); }
    virtual ~Map() = default;

    Map& operator=(const Map& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }

    void RemoveAll() {
        m_buckets.reset();
        m_count = 0;
    }

    V& operator[](const K& key) {
        if (!m_buckets) {
            m_buckets = std::make_unique<Buckets>(kBucketCount);
        }
        List<Pair<K, V>>& bucket = (*m_buckets)[key.GetHash(kBucketCount)];
        for (ListIterator<Pair<K, V>> i = bucket.Begin(); i.IsValid(); i++) {
            if (i.Current().GetFirst() == key) {
                return i.Current().GetSecond();
            }
        }
        ListIterator<Pair<K, V>> added = bucket.Append(Pair<K, V>(key, V()));
        ++m_count;
        return added.Current().GetSecond();
    }

    const V& operator[](const K& key) const {
        MapIterator<K, V> found = Find(key);
        if (!found.IsValid()) {
            throw ExceptionOutOfBound("Not a valid key for 'operator[key] const' ");
        }
        return found.GetValue();
    }

    MapIterator<K, V> Find(const K& key) const {
        if (!m_buckets) {
            return {};
        }
        const std::uint32_t index = key.GetHash(kBucketCount);
        for (ListIterator<Pair<K, V>> i = (*m_buckets)[index].Begin(); i.IsValid(); i++) {
            if (i.Current().GetFirst() == key) {
                return MapIterator<K, V>(index, i, this);
            }
        }
        return {};
    }

    MapIterator<K, V> Begin() const {
        if (m_buckets) {
            for (std::uint32_t index = 0; index < kBucketCount; ++index) {
                ListIterator<Pair<K, V>> head = (*m_buckets)[index].Begin();
                if (head.IsValid()) {
                    return MapIterator<K, V>(index, head, this);
                }
            }
        }
        return {};
    }

    std::uint32_t GetItemCount() const { return m_count; }
    bool HasBucketTable() const { return m_buckets != nullptr; }

private:
    using Buckets = Vector<List<Pair<K, V>>>;

    void CopyFrom(const Map& other) {
        if (other.m_buckets) {
            m_buckets = std::make_unique<Buckets>(*other.m_buckets);
        }
        m_count = other.m_count;
    }

    std::uint32_t m_count = 0;
    std::unique_ptr<Buckets> m_buckets;

    friend class MapIterator<K, V>;
};

} // namespace Utilities
