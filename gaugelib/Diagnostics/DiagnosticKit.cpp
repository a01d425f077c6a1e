/*
 * Keeps diagnostic texts in reference-counted blocks of one fixed size, taken from a pool and,
 * when that is full, from the heap. A String gets its block through the process-wide kit, shares
 * it when copied and clones it before changing it while others hold it. Overlong texts are cut to
 * the block rather than refused. The kit is deleted at process exit, while its slot and the pool
 * outlive it so that late releases still work.
 */
#include "gaugelib/Diagnostics/DiagnosticKit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Diagnostics {

namespace {

// The kit's process-wide slot: plain values, never destroyed, so a text released while static
// objects are destroyed at exit still finds it.
struct KitSlot {
    DiagnosticKit* psmInstance = nullptr;
    // Stays true after the kit is deleted: it tells whether a kit was ever made, not whether one
    // exists now.
    bool asmWasInstanciated = false;
    // Cleared when the kit is torn down; Instance does not set it again for a later kit.
    bool agDiagnosticsOn = true;
};

KitSlot& Slot() {
    static KitSlot slot;
    return slot;
}

// Its destruction at process exit tears the kit down; a later Instance makes a new kit.
struct InstanceRemover {
    ~InstanceRemover() {
        KitSlot& slot = Slot();
        delete slot.psmInstance;
        // Cleared so that Instance sees there is no kit and makes a new one instead of returning
        // the deleted one.
        slot.psmInstance = nullptr;
        slot.agDiagnosticsOn = false;
    }
};

// Made once and never freed: see the header.
FixBlockSizeMemoryManager& Pool() {
    static auto* pool = new FixBlockSizeMemoryManager();
    return *pool;
}

} // namespace

DiagnosticKit& DiagnosticKit::Instance() {
    KitSlot& slot = Slot();
    if (slot.psmInstance == nullptr) {
        slot.psmInstance = new DiagnosticKit();
        if (!slot.asmWasInstanciated) {
            // Constructed when control first gets here, which registers its destructor for exit. A
            // kit made after that teardown gets no second remover and stays until the process
            // ends.
            static InstanceRemover agInstanceRemover;
        }
        slot.asmWasInstanciated = true;
    }
    return *slot.psmInstance;
}

// Returns the pool, which does not belong to the kit object, so blocks stay valid across a
// teardown.
MemoryManager& DiagnosticKit::Memory() {
    return Pool();
}

bool DiagnosticKit::WasInstanciated() {
    return Slot().asmWasInstanciated;
}

bool DiagnosticKit::DiagnosticsOn() {
    return Slot().agDiagnosticsOn;
}

// ---- blocks ----------------------------------------------------------------------------------

void MemoryBlockBase::RemoveReference() {
    // Without this test the unsigned count would wrap round below 0.
    if (m_referenceCount == 0) {
        return;
    }
    --m_referenceCount;
    if (m_referenceCount == 0) {
        if (m_onHeap) {
            // The bytes go first, then the descriptor. After `delete this` no member may be
            // touched, hence the immediate return.
            delete[] m_block;
            delete this;
            return;
        }
        // When a text is released after teardown, Instance makes a new kit here to reach the pool.
        DiagnosticKit::Instance().Memory().Free(this);
    }
}

// Only records the buffer: an earlier one is not freed. Whether the bytes are deleted later
// depends on m_onHeap.
void MemoryBlockBase::AssignMemory(char* block, std::uint32_t size) {
    m_block = block;
    m_size = size;
}

void MemoryBlockBase::CopyBlock(const char* source, std::uint32_t count) {
    std::memcpy(m_block, source, std::min(count, m_size));
}

void MemoryBlockBase::CopyBlock(const char* source, std::uint32_t offset, std::uint32_t count) {
    // Tested first so that `m_size - offset` below cannot wrap. With size 16, offset 12 and count
    // 10, four bytes are copied.
    if (offset >= m_size) {
        return;
    }
    std::memcpy(m_block + offset, source, std::min(count, m_size - offset));
}

// Despite the name, no bytes are copied and no reference is taken; PrepareModification does both.
MemoryBlockBase* MemoryBlockBase::Clone() const {
    MemoryBlockBase* clone = DiagnosticKit::Instance().Memory().Allocate(m_size);
    clone->m_size = m_size;
    return clone;
}

MemoryBlockBase* MemoryBlockBase::NewHeapBlock() {
    auto* block = new MemoryBlockBase();
    block->m_onHeap = true;
    block->AssignMemory(new char[kBlockSize](), kBlockSize);
    return block;
}

FixBlockSizeMemoryManager::FixBlockSizeMemoryManager() = default;

// Searches round the ring from the block after the current one and tests the current one last:
// with four blocks and m_current at 2, the order is 3, 0, 1, 2. On failure m_current is back where
// it began.
bool FixBlockSizeMemoryManager::AdvanceToFreeBlock() {
    const std::uint32_t start = m_current;
    do {
        m_current = (m_current + 1) % kBlockCount;
        if (m_descriptors[m_current].IsFree()) {
            return true;
        }
    } while (m_current != start);
    return false;
}

// The requested size is ignored, as blocks have one size. No reference is added here, so the
// caller has to add its own.
MemoryBlockBase* FixBlockSizeMemoryManager::Allocate(std::uint32_t) {
    if (!m_descriptors[m_current].IsFree() && !AdvanceToFreeBlock()) {
        // Every block is in use: a block of its own from the heap, freed with its last
        // reference, rather than one that another text still holds.
        return MemoryBlockBase::NewHeapBlock();
    }
    MemoryBlockBase& descriptor = m_descriptors[m_current];
    if (!descriptor.IsUsed()) {
        descriptor.AssignMemory(m_pool[m_current].data(), MemoryBlockBase::kBlockSize);
    }
    return &descriptor;
}

// ---- texts -----------------------------------------------------------------------------------

String::String(const char* text) {
    SetText(text);
}

String::String(std::uint32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(number));
    SetText(digits);
}

String::String(const String& other) : m_block(other.m_block), m_length(other.m_length) {
    if (m_block != nullptr) {
        m_block->AddReference();
    }
}

String& String::operator=(const String& other) {
    // Without this test, Clear would empty the string before its own members were read back.
    if (this != &other) {
        if (other.m_block != nullptr) {
            // Taken before the old reference is dropped, so a block both strings share goes from 2
            // to 3 and back to 2.
            other.m_block->AddReference();
        }
        Clear();
        m_block = other.m_block;
        m_length = other.m_length;
    }
    return *this;
}

String::~String() {
    Clear();
}

void String::Clear() {
    if (m_block != nullptr) {
        m_block->RemoveReference();
    }
    m_block = nullptr;
    m_length = 0;
}

void String::SetText(const char* text) {
    Clear();
    // Null and empty texts take no block at all; GetText then answers "".
    if (text == nullptr || *text == '\0') {
        return;
    }
    m_block = DiagnosticKit::Instance().Memory().Allocate(MemoryBlockBase::kBlockSize);
    const std::size_t length = std::strlen(text);
    // The extra 1 is the terminator. The length is narrowed to 32 bits only after it is known to
    // fit.
    if (length + 1 <= m_block->Size()) {
        m_block->CopyBlock(text, static_cast<std::uint32_t>(length + 1));
        m_length = static_cast<std::uint32_t>(length);
    } else {
        m_block->CopyBlock(text, kMaxLength);
        m_block->GetBlock()[kMaxLength] = '\0';
        m_length = kMaxLength;
    }
    m_block->AddReference();
}

// Copy on write: a block with a single holder is changed in place. `m_length + 1` carries the
// terminator over, and the old reference is dropped only after its bytes are copied.
void String::PrepareModification() {
    if (m_block != nullptr && m_block->GetReferenceCount() >= 2) {
        MemoryBlockBase* clone = m_block->Clone();
        clone->AddReference();
        clone->CopyBlock(m_block->GetBlock(), m_length + 1);
        m_block->RemoveReference();
        m_block = clone;
    }
}

void String::AddText(const char* text, std::uint32_t count) {
    if (text == nullptr || count == 0) {
        return;
    }
    if (m_block == nullptr) {
        // An empty text of its own, so that only `count` characters are taken below.
        m_block = DiagnosticKit::Instance().Memory().Allocate(MemoryBlockBase::kBlockSize);
        m_block->AddReference();
        m_length = 0;
    }
    // Must come before the block pointer is fetched, since it may replace m_block.
    PrepareModification();
    char* block = m_block->GetBlock();
    // Compared with the room left, so that no count wraps the sum round.
    if (count < m_block->Size() - m_length) {
        // The strict comparison above leaves a byte for the terminator: with room for 10, at most
        // nine characters are added here.
        std::memcpy(block + m_length, text, count);
        m_length += count;
    } else if (m_length < kMaxLength) {
        std::memcpy(block + m_length, text, kMaxLength - m_length);
        m_length = kMaxLength;
    }
    block[m_length] = '\0';
}

String& String::operator+=(const String& other) {
    if (other.m_length != 0) {
        // A copy first: appending a string to itself reads the old text.
        const String source(other);
        // `source` holds a further reference, so on self-append AddText clones the block and the
        // bytes being read stay unchanged.
        AddText(source.GetText(), source.m_length);
    }
    return *this;
}

String& String::operator+=(const char* text) {
    if (text != nullptr && *text != '\0') {
        AddText(text, static_cast<std::uint32_t>(std::strlen(text)));
    }
    return *this;
}

const char* String::GetText() const {
    // Never null. The pointer is good only until the string is changed or destroyed.
    return m_block != nullptr ? m_block->GetBlock() : "";
}

String operator+(const char* text, const String& string) {
    String result(text);
    result += string;
    return result;
}

} // namespace Diagnostics
