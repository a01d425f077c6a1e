// The value tree's dictionary: text keys to values, kept in ascending key
// order, with the interface and guarantees of std::map<std::string, V,
// std::less<>> that the code base uses.
//
// What std::map promises holds here too: inserting or erasing one entry
// leaves every reference, pointer and iterator to the other entries valid
// (erasing invalidates only those to the erased entry), and moving or swapping
// a dictionary keeps references and pointers to its entries valid. One
// difference: an iterator steps back through the dictionary it was taken from,
// so after a move or swap it may still be compared, read and stepped forward,
// but not stepped back (take a new one from the dictionary that now holds the
// entries; nothing in the code base steps back over a move).
//
// What differs is the memory: entries are not allocated one by one. They live
// in a few blocks owned by the dictionary (a copy takes one block of exactly
// its size), linked in key order, with one sorted array of entry pointers for
// the searches. A slot an erase frees is reused by the next insert; the blocks
// are given back when the dictionary is cleared or destroyed. Inserting or
// erasing shifts that pointer array (linear in the size, constant at the end);
// a search is a binary search over it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace hl {

template <typename V>
class BasicDictionary {
    struct Node;

public:
    using key_type = std::string;
    using mapped_type = V;
    using value_type = std::pair<const std::string, V>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using key_compare = std::less<>;
    using reference = value_type&;
    using const_reference = const value_type&;

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = BasicDictionary::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iterator() = default;
        // An iterator converts to a const_iterator.
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iterator(const Iterator<false>& other) : m_node(other.m_node), m_owner(other.m_owner) {}

        reference operator*() const { return m_node->entry; }
        pointer operator->() const { return &m_node->entry; }
        Iterator& operator++() {
            m_node = m_node->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator& operator--() {
            m_node = m_owner->previous(m_node);
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --*this;
            return before;
        }
        template <bool C>
        bool operator==(const Iterator<C>& other) const {
            return m_node == other.m_node;
        }

    private:
        friend class BasicDictionary;
        template <bool>
        friend class Iterator;
        Iterator(Node* node, const BasicDictionary* owner) : m_node(node), m_owner(owner) {}

        Node* m_node = nullptr;
        const BasicDictionary* m_owner = nullptr;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    BasicDictionary() = default;
    BasicDictionary(std::initializer_list<value_type> entries) { insert(entries); }
    template <typename It>
    BasicDictionary(It first, It last) {
        insert(first, last);
    }
    BasicDictionary(const BasicDictionary& other) { copyFrom(other); }
    BasicDictionary(BasicDictionary&& other) noexcept
        : m_index(std::exchange(other.m_index, {})), m_blocks(std::exchange(other.m_blocks, nullptr)) {}
    ~BasicDictionary() { release(); }

    BasicDictionary& operator=(const BasicDictionary& other) {
        if (this != &other) {
            BasicDictionary copy(other);
            swap(copy);
        }
        return *this;
    }
    BasicDictionary& operator=(BasicDictionary&& other) noexcept {
        if (this != &other) {
            release();
            m_index = std::exchange(other.m_index, {});
            m_blocks = std::exchange(other.m_blocks, nullptr);
        }
        return *this;
    }
    BasicDictionary& operator=(std::initializer_list<value_type> entries) {
        BasicDictionary made(entries);
        swap(made);
        return *this;
    }

    iterator begin() { return {first(), this}; }
    const_iterator begin() const { return {first(), this}; }
    const_iterator cbegin() const { return begin(); }
    iterator end() { return {nullptr, this}; }
    const_iterator end() const { return {nullptr, this}; }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    bool empty() const { return m_index.empty(); }
    size_type size() const { return m_index.size(); }

    void clear() noexcept {
        release();
        m_index.clear();
    }
    void swap(BasicDictionary& other) noexcept {
        m_index.swap(other.m_index);
        std::swap(m_blocks, other.m_blocks);
    }
    friend void swap(BasicDictionary& a, BasicDictionary& b) noexcept { a.swap(b); }

    // --- Lookup (any key that converts to a string_view) ----------------------
    iterator find(std::string_view key) { return {findNode(key), this}; }
    const_iterator find(std::string_view key) const { return {findNode(key), this}; }
    size_type count(std::string_view key) const { return findNode(key) != nullptr ? 1 : 0; }
    bool contains(std::string_view key) const { return findNode(key) != nullptr; }
    iterator lower_bound(std::string_view key) { return at(lowerIndex(key)); }
    const_iterator lower_bound(std::string_view key) const { return at(lowerIndex(key)); }
    iterator upper_bound(std::string_view key) { return at(upperIndex(key)); }
    const_iterator upper_bound(std::string_view key) const { return at(upperIndex(key)); }
    std::pair<iterator, iterator> equal_range(std::string_view key) {
        return {lower_bound(key), upper_bound(key)};
    }
    std::pair<const_iterator, const_iterator> equal_range(std::string_view key) const {
        return {lower_bound(key), upper_bound(key)};
    }

    V& at(std::string_view key) {
        Node* n = findNode(key);
        if (n == nullptr) {
            throw std::out_of_range("dictionary has no such key");
        }
        return n->entry.second;
    }
    const V& at(std::string_view key) const { return const_cast<BasicDictionary&>(*this).at(key); }
    V& operator[](const std::string& key) { return try_emplace(key).first->second; }
    V& operator[](std::string&& key) { return try_emplace(std::move(key)).first->second; }

    // --- Insertion ------------------------------------------------------------
    // The entry made of `args`, unless its key is there already (then nothing
    // changes): an iterator to the entry with that key, and whether it is new.
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        Node* n = makeNode(std::forward<Args>(args)...);
        const std::size_t pos = lowerIndex(n->entry.first);
        if (pos < m_index.size() && m_index[pos]->entry.first == n->entry.first) {
            dropNode(n);
            return {iterator(m_index[pos], this), false};
        }
        link(pos, n);
        return {iterator(n, this), true};
    }
    // As emplace; a hint of end() for a key after every other key is taken
    // without a search.
    template <typename... Args>
    iterator emplace_hint(const_iterator hint, Args&&... args) {
        if (hint.m_node == nullptr && !m_index.empty()) {
            Node* n = makeNode(std::forward<Args>(args)...);
            if (m_index.back()->entry.first < n->entry.first) {
                link(m_index.size(), n);
                return iterator(n, this);
            }
            const std::size_t pos = lowerIndex(n->entry.first);
            if (m_index[pos]->entry.first == n->entry.first) {
                dropNode(n);
                return iterator(m_index[pos], this);
            }
            link(pos, n);
            return iterator(n, this);
        }
        return emplace(std::forward<Args>(args)...).first;
    }
    template <typename K, typename... Args>
        requires std::is_convertible_v<const K&, std::string_view>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        const std::size_t pos = lowerIndex(key);
        if (pos < m_index.size() && m_index[pos]->entry.first == std::string_view(key)) {
            return {iterator(m_index[pos], this), false};
        }
        Node* n = makeNode(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                           std::forward_as_tuple(std::forward<Args>(args)...));
        link(pos, n);
        return {iterator(n, this), true};
    }
    template <typename K, typename... Args>
    iterator try_emplace(const_iterator, K&& key, Args&&... args) {
        return try_emplace(std::forward<K>(key), std::forward<Args>(args)...).first;
    }
    template <typename K, typename M>
        requires std::is_convertible_v<const K&, std::string_view>
    std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
        auto [it, made] = try_emplace(std::forward<K>(key), std::forward<M>(value));
        if (!made) {
            it->second = std::forward<M>(value);
        }
        return {it, made};
    }
    template <typename K, typename M>
    iterator insert_or_assign(const_iterator, K&& key, M&& value) {
        return insert_or_assign(std::forward<K>(key), std::forward<M>(value)).first;
    }
    std::pair<iterator, bool> insert(const value_type& entry) { return emplace(entry); }
    std::pair<iterator, bool> insert(value_type&& entry) { return emplace(std::move(entry)); }
    template <typename P, typename = std::enable_if_t<std::is_constructible_v<value_type, P&&>>>
    std::pair<iterator, bool> insert(P&& entry) {
        return emplace(std::forward<P>(entry));
    }
    iterator insert(const_iterator hint, const value_type& entry) { return emplace_hint(hint, entry); }
    iterator insert(const_iterator hint, value_type&& entry) {
        return emplace_hint(hint, std::move(entry));
    }
    template <typename It>
    void insert(It first, It last) {
        for (; first != last; ++first) {
            emplace_hint(end(), *first);
        }
    }
    void insert(std::initializer_list<value_type> entries) { insert(entries.begin(), entries.end()); }

    // --- Removal ----------------------------------------------------------------
    iterator erase(const_iterator pos) {
        const std::size_t i = indexOf(pos.m_node);
        Node* next = pos.m_node->next;
        unlink(i);
        return iterator(next, this);
    }
    iterator erase(iterator pos) { return erase(const_iterator(pos)); }
    iterator erase(const_iterator first, const_iterator last) {
        while (first != last) {
            first = erase(first);
        }
        return iterator(last.m_node, this);
    }
    size_type erase(std::string_view key) {
        const std::size_t pos = lowerIndex(key);
        if (pos == m_index.size() || m_index[pos]->entry.first != key) {
            return 0;
        }
        unlink(pos);
        return 1;
    }

    friend bool operator==(const BasicDictionary& a, const BasicDictionary& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    struct Node {
        template <typename... Args>
        explicit Node(Args&&... args) : entry(std::forward<Args>(args)...) {}
        Node* next = nullptr;
        value_type entry;
    };
    // A block of node slots; the newest block heads the list and holds the
    // list of slots that erases have freed.
    struct Block {
        Block* older;
        void* freeSlot;
        std::size_t used;
        std::size_t capacity;
    };
    // Where a block's slots begin (the values are complete only here, in a
    // function body).
    static constexpr std::size_t slotsAt() {
        static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        static_assert(sizeof(Node) >= sizeof(void*), "a free slot holds the next free slot");
        return (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
    }
    static Node* slot(Block* b, std::size_t i) {
        return reinterpret_cast<Node*>(reinterpret_cast<unsigned char*>(b) + slotsAt()) + i;
    }

    Node* first() const { return m_index.empty() ? nullptr : m_index.front(); }
    iterator at(std::size_t pos) const {
        return iterator(pos < m_index.size() ? m_index[pos] : nullptr,
                        const_cast<BasicDictionary*>(this));
    }

    std::size_t lowerIndex(std::string_view key) const {
        return std::partition_point(m_index.begin(), m_index.end(),
                                    [key](const Node* n) { return n->entry.first < key; }) -
               m_index.begin();
    }
    std::size_t upperIndex(std::string_view key) const {
        return std::partition_point(m_index.begin(), m_index.end(),
                                    [key](const Node* n) { return !(key < n->entry.first); }) -
               m_index.begin();
    }
    Node* findNode(std::string_view key) const {
        const std::size_t pos = lowerIndex(key);
        return pos < m_index.size() && m_index[pos]->entry.first == key ? m_index[pos] : nullptr;
    }
    std::size_t indexOf(const Node* n) const { return lowerIndex(n->entry.first); }
    Node* previous(const Node* n) const {
        return n == nullptr ? m_index.back() : m_index[indexOf(n) - 1];
    }

    // A slot for one node: a freed one, else the next of the newest block, else
    // the first of a new block as large as the dictionary (at least four).
    void* takeSlot(std::size_t wanted) {
        if (m_blocks != nullptr && m_blocks->freeSlot != nullptr) {
            void* s = m_blocks->freeSlot;
            m_blocks->freeSlot = *static_cast<void**>(s);
            return s;
        }
        if (m_blocks == nullptr || m_blocks->used == m_blocks->capacity) {
            const std::size_t capacity = std::max(wanted, std::size_t{4});
            void* memory = ::operator new(slotsAt() + capacity * sizeof(Node));
            m_blocks = ::new (memory) Block{m_blocks, nullptr, 0, capacity};
        }
        return slot(m_blocks, m_blocks->used++);
    }
    void giveSlot(void* s) noexcept {
        *static_cast<void**>(s) = m_blocks->freeSlot;
        m_blocks->freeSlot = s;
    }
    template <typename... Args>
    Node* makeNode(Args&&... args) {
        // Room in the index first, so that linking the node cannot throw.
        if (m_index.size() == m_index.capacity()) {
            m_index.reserve(std::max(std::size_t{4}, 2 * m_index.size()));
        }
        void* s = takeSlot(m_index.size());
        try {
            return ::new (s) Node(std::forward<Args>(args)...);
        } catch (...) {
            giveSlot(s);
            throw;
        }
    }
    void dropNode(Node* n) noexcept {
        n->~Node();
        giveSlot(n);
    }
    // Puts the node at index position `pos`, linked after its predecessor.
    void link(std::size_t pos, Node* n) noexcept {
        n->next = pos < m_index.size() ? m_index[pos] : nullptr;
        if (pos > 0) {
            m_index[pos - 1]->next = n;
        }
        m_index.insert(m_index.begin() + static_cast<std::ptrdiff_t>(pos), n);
    }
    void unlink(std::size_t pos) noexcept {
        Node* n = m_index[pos];
        if (pos > 0) {
            m_index[pos - 1]->next = n->next;
        }
        m_index.erase(m_index.begin() + static_cast<std::ptrdiff_t>(pos));
        dropNode(n);
    }

    // A copy takes one block of exactly the entries it copies.
    void copyFrom(const BasicDictionary& other) {
        if (other.empty()) {
            return;
        }
        m_index.reserve(other.size());
        takeSlot(other.size());
        m_blocks->used = 0;
        try {
            Node* last = nullptr;
            for (const Node* from : other.m_index) {
                Node* n = ::new (slot(m_blocks, m_blocks->used)) Node(from->entry);
                ++m_blocks->used;
                if (last != nullptr) {
                    last->next = n;
                }
                m_index.push_back(n);
                last = n;
            }
        } catch (...) {
            clear();
            throw;
        }
    }
    // Destroys every entry and gives back every block; the index is left as is.
    void release() noexcept {
        for (Node* n : m_index) {
            n->~Node();
        }
        while (m_blocks != nullptr) {
            Block* older = m_blocks->older;
            ::operator delete(m_blocks);
            m_blocks = older;
        }
    }

    std::vector<Node*> m_index; // the entries in ascending key order
    Block* m_blocks = nullptr;
};

} // namespace hl
