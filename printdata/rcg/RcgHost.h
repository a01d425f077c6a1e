// The host callback table of the raster command generator and the typed helpers its modules
// allocate, copy and fill through. The generator calls no memory, copy or file function of its
// own: every byte of memory comes from the table's malloc and goes back through its free, so a
// host can count, limit or fail each allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hl::rcg {

// The fourteen words of the host callback table, in this order. realloc and memmove must be
// present and are never called; DebugLog may be absent and is never called.
struct IRACS_CALLBACK {
    void* (*malloc)(size_t size);
    void* (*realloc)(void* ptr, size_t size);
    void (*free)(void* ptr);
    void* (*memcpy)(void* dst, const void* src, size_t len);
    void* (*memmove)(void* dst, const void* src, size_t len);
    void* (*memset)(void* ptr, int value, size_t len);
    // Leading (memsearch) or trailing (memrsearch) zero bytes; len when all are zero.
    int32_t (*memsearch)(const void* ptr, int32_t len);
    int32_t (*memrsearch)(const void* ptr, int32_t len);
    // Appends the bytes to the command stream: 1 sent, 0 failed. end_flag is 1 after the
    // raster-start command and after each carriage return.
    int32_t (*SendData)(void* context, const uint8_t* data, int32_t len, int32_t end_flag);
    void* send_context;
    // The whole resource with that number and its length in bytes, or null. The length lets the
    // parser bound every count and offset by the resource it was given.
    const uint8_t* (*GetResource)(void* context, uint32_t number, size_t* length);
    void* resource_context;
    void (*FreeResource)(void* context, const uint8_t* resource);
    void (*DebugLog)(const char* format, ...);
};

// Typed allocation through the table. Alloc returns zero-filled memory or null; Release
// accepts null.
class Host {
public:
    explicit Host(const IRACS_CALLBACK* cb) : m_cb(cb) {}

    template <class T>
    T* alloc(size_t count = 1) const {
        if (count == 0 || count > SIZE_MAX / sizeof(T)) {
            return nullptr;
        }
        void* p = m_cb->malloc(count * sizeof(T));
        if (p != nullptr) {
            m_cb->memset(p, 0, count * sizeof(T));
        }
        return static_cast<T*>(p);
    }
    template <class T>
    void release(T*& p) const {
        if (p != nullptr) {
            m_cb->free(const_cast<void*>(static_cast<const void*>(p)));
            p = nullptr;
        }
    }
    void copy(void* dst, const void* src, size_t len) const {
        if (len > 0) {
            m_cb->memcpy(dst, src, len);
        }
    }
    void fill(void* dst, int value, size_t len) const {
        if (len > 0) {
            m_cb->memset(dst, value, len);
        }
    }
    const IRACS_CALLBACK& callbacks() const { return *m_cb; }

private:
    const IRACS_CALLBACK* m_cb;
};

} // namespace hl::rcg
