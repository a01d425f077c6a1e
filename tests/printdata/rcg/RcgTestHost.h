// A host callback table for the raster command generator's tests: resources by number from
// memory, a command stream collected in memory, and a malloc that counts, tracks what is still
// held and can be told to fail at its n-th call.
#pragma once

#include "rcg/RcgHost.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace hl::rcg::test {

class TestHost {
public:
    // One host at a time per thread: its malloc and free reach the host made last.
    TestHost() {
        m_previous = current();
        current() = this;
        m_cb.malloc = [](size_t n) -> void* { return current()->allocate(n); };
        m_cb.realloc = [](void*, size_t) -> void* { return nullptr; };
        m_cb.free = [](void* p) { current()->release(p); };
        m_cb.memcpy = [](void* d, const void* s, size_t n) { return std::memcpy(d, s, n); };
        m_cb.memmove = [](void* d, const void* s, size_t n) { return std::memmove(d, s, n); };
        m_cb.memset = [](void* p, int v, size_t n) { return std::memset(p, v & 0xFF, n); };
        m_cb.memsearch = [](const void* p, int32_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            int32_t i = 0;
            while (i < n && b[i] == 0) {
                ++i;
            }
            return i;
        };
        m_cb.memrsearch = [](const void* p, int32_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            int32_t i = 0;
            while (i < n && b[n - 1 - i] == 0) {
                ++i;
            }
            return i;
        };
        m_cb.SendData = [](void* ctx, const uint8_t* d, int32_t n, int32_t end) -> int32_t {
            auto* self = static_cast<TestHost*>(ctx);
            const int32_t index = self->sends++;
            if (self->failSendAt >= 0 && index == self->failSendAt) {
                return 0;
            }
            self->stream.insert(self->stream.end(), d, d + n);
            self->sendLengths.push_back(n);
            self->endFlags.push_back(end);
            return 1;
        };
        m_cb.send_context = this;
        m_cb.GetResource = [](void* ctx, uint32_t number, size_t* len) -> const uint8_t* {
            auto* self = static_cast<TestHost*>(ctx);
            auto it = self->resources.find(number);
            if (it == self->resources.end()) {
                return nullptr;
            }
            // Exactly the resource's bytes, so a read past its end is caught by the sanitizers.
            auto* copy = static_cast<uint8_t*>(std::malloc(it->second.empty() ? 1 : it->second.size()));
            if (!it->second.empty()) {
                std::memcpy(copy, it->second.data(), it->second.size());
            }
            *len = it->second.size();
            self->heldResources.insert(copy);
            return copy;
        };
        m_cb.resource_context = this;
        m_cb.FreeResource = [](void* ctx, const uint8_t* p) {
            auto* self = static_cast<TestHost*>(ctx);
            self->heldResources.erase(p);
            std::free(const_cast<uint8_t*>(p));
        };
        m_cb.DebugLog = nullptr;
    }
    ~TestHost() {
        for (auto [p, n] : m_held) {
            std::free(p);
        }
        for (const uint8_t* p : heldResources) {
            std::free(const_cast<uint8_t*>(p));
        }
        current() = m_previous;
    }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    const IRACS_CALLBACK* callbacks() { return &m_cb; }
    IRACS_CALLBACK& table() { return m_cb; }

    std::map<uint32_t, std::vector<uint8_t>> resources;
    std::set<const uint8_t*> heldResources;
    std::vector<uint8_t> stream;
    std::vector<int32_t> sendLengths;
    std::vector<int32_t> endFlags;
    int32_t failSendAt = -1; // the index of the SendData call that fails, -1 none
    int32_t sends = 0;
    int32_t failAllocAt = -1; // the index of the malloc call that fails, -1 none
    int32_t allocs = 0;

    size_t heldBlocks() const { return m_held.size(); }
    size_t heldBytes() const {
        size_t sum = 0;
        for (auto [p, n] : m_held) {
            sum += n;
        }
        return sum;
    }
    void clearStream() {
        stream.clear();
        sendLengths.clear();
        endFlags.clear();
    }

private:
    static TestHost*& current() {
        static thread_local TestHost* host = nullptr;
        return host;
    }
    void* allocate(size_t n) {
        const int32_t index = allocs++;
        if (failAllocAt >= 0 && index == failAllocAt) {
            return nullptr;
        }
        void* p = std::malloc(n == 0 ? 1 : n);
        m_held[p] = n;
        return p;
    }
    void release(void* p) {
        m_held.erase(p);
        std::free(p);
    }

    IRACS_CALLBACK m_cb{};
    TestHost* m_previous = nullptr;
    std::map<void*, size_t> m_held;
};

} // namespace hl::rcg::test
