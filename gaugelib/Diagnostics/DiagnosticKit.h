// The diagnostics kit: the text type in which GaugeLib's objects describe themselves
// (`GetValueString`), drawn from a fixed pool of 128 reference-counted blocks of 256 bytes, and
// the process-wide kit that owns the pool.
//
// Behaviours kept on purpose (callers and tests rely on them):
// - A text holds at most 255 characters and its NUL: longer texts are cut without notice, and
//   appending to a text of 255 characters changes nothing.
// - Copies share one block until one of them is changed (copy on write).
// - A block is handed out again once no text refers to it.
// - When every one of the 128 blocks is in use, the text gets a block of its own from the heap,
//   freed with its last reference; a block still in use is never handed out.
//
// Process-wide state: the kit (`DiagnosticKit::Instance`) is made on first use and torn down at
// process exit; a later `Instance` makes a new kit. The pool itself is never freed, so that a
// text kept by a static object and released after the teardown still finds its block.
//
// Nothing here throws. One thread at a time (GaugeLib runs no threads of its own).
#pragma once

#include <array>
#include <cstdint>

namespace Diagnostics {

// One block of text storage and its reference count (0 = free).
class MemoryBlockBase {
public:
    static constexpr std::uint32_t kBlockSize = 256;

    void AddReference() { ++m_referenceCount; }
    // Drops one reference; a heap block (see the pool's fallback) is deleted with its last one.
    void RemoveReference();
    std::uint32_t GetReferenceCount() const { return m_referenceCount; }
    bool IsFree() const { return m_referenceCount == 0; }
    bool IsUsed() const { return m_block != nullptr; }
    void AssignMemory(char* block, std::uint32_t size);
    std::uint32_t Size() const { return m_size; }
    char* GetBlock() const { return m_block; }
    // Copy min(count, size) bytes to the start, or min(count, size - offset) bytes to offset.
    void CopyBlock(const char* source, std::uint32_t count);
    void CopyBlock(const char* source, std::uint32_t offset, std::uint32_t count);
    // A new block of the same size from the kit's memory manager; its count is 0.
    MemoryBlockBase* Clone() const;

    bool IsHeapBlock() const { return m_onHeap; }
    static MemoryBlockBase* NewHeapBlock();

private:
    std::uint32_t m_referenceCount = 0;
    std::uint32_t m_size = 0;
    char* m_block = nullptr;
    bool m_onHeap = false;
};

class MemoryManager {
public:
    virtual ~MemoryManager() = default;
    virtual void Free(MemoryBlockBase*) {}
    virtual MemoryBlockBase* Allocate(std::uint32_t size) = 0;
};

// 128 descriptors over 128 blocks of 256 bytes. `Allocate` ignores the size and hands out the
// current descriptor when it is free, else the next free one after it (wrapping round); the
// search starts at the descriptor last handed out.
class FixBlockSizeMemoryManager : public MemoryManager {
public:
    static constexpr std::uint32_t kBlockCount = 128;

    FixBlockSizeMemoryManager();
    MemoryBlockBase* Allocate(std::uint32_t size) override;
    // Steps to the next descriptor with count 0; answers false when it came back round to
    // where it began without finding one.
    bool AdvanceToFreeBlock();

private:
    std::array<MemoryBlockBase, kBlockCount> m_descriptors;
    std::uint32_t m_current = 0;
    std::array<std::array<char, MemoryBlockBase::kBlockSize>, kBlockCount> m_pool{};
};

class DiagnosticKit {
public:
    static constexpr int kPublisherSlots = 5;

    // The kit, made on the first call.
    static DiagnosticKit& Instance();
    // The memory manager, made on the first call.
    MemoryManager& Memory();
    // Whether a kit has ever been made in this process.
    static bool WasInstanciated();
    // True from load until the kit's teardown at exit.
    static bool DiagnosticsOn();

private:
    DiagnosticKit() = default;
};

// A text of at most 255 characters in a pooled block.
class String {
public:
    static constexpr std::uint32_t kMaxLength = MemoryBlockBase::kBlockSize - 1;

    String() = default;
    String(const char* text);
    explicit String(std::uint32_t number);
    String(const String& other);
    String& operator=(const String& other);
    ~String();

    void Clear();
    String& operator+=(const String& other);
    String& operator+=(const char* text);
    void SetText(const char* text);
    // Appends the first `count` characters of `text` (which holds that many), cut at kMaxLength.
    void AddText(const char* text, std::uint32_t count);

    // The text; the empty text for a string without a block.
    const char* GetText() const;
    std::uint32_t Length() const { return m_length; }
    // The block this text lives in (null for the empty text); tests use it to see sharing.
    const MemoryBlockBase* Block() const { return m_block; }

private:
    // Gives this string a block of its own when another string shares it.
    void PrepareModification();

    MemoryBlockBase* m_block = nullptr;
    std::uint32_t m_length = 0;
};

String operator+(const char* text, const String& string);

} // namespace Diagnostics
