// Test support of the microweave engine: the authored resource set held in memory, a raster
// buffer that holds a whole page, and a page simulation that records every printing nozzle.
#pragma once

#include "microweave/MwEngine.h"
#include "mwgen/MwAuthoredSet.h"

#include <map>
#include <vector>

namespace hl::mw::test {

// Resources from memory; starts as the authored set.
class MemorySet : public MwResourceSource {
public:
    MemorySet() {
        for (auto& f : hl::res::AuthoredMicroweaveSet()) {
            m_files[f.number] = f.bytes;
        }
    }
    bool get(int32_t number, std::vector<uint8_t>& out) const override {
        auto it = m_files.find(number);
        if (it == m_files.end()) {
            return false;
        }
        out = it->second;
        return true;
    }
    std::map<int32_t, std::vector<uint8_t>>& files() { return m_files; }
    DRVDEP context() const {
        DRVDEP d;
        d.source = this;
        return d;
    }

private:
    std::map<int32_t, std::vector<uint8_t>> m_files;
};

// Every raster of the page is buffered from the start; a raster whose masks complete it is
// released, as the raster buffer does.
class PageBuffer : public MwRasterIndex {
public:
    explicit PageBuffer(int32_t rasters) : m_entries(size_t(rasters)), m_free(size_t(rasters)) {
        markAllFree();
    }
    RASTERIDX_REC* find(int32_t raster) override {
        if (raster < 0 || raster >= int32_t(m_entries.size()) || m_free[size_t(raster)]) {
            return nullptr;
        }
        return &m_entries[size_t(raster)];
    }
    void markAllFree() override {
        for (size_t r = 0; r < m_entries.size(); ++r) {
            m_entries[r] = RASTERIDX_REC{};
            m_entries[r].raster = int32_t(r);
            m_free[r] = false;
        }
    }
    void release(int32_t raster) { m_free[size_t(raster)] = true; }

private:
    std::vector<RASTERIDX_REC> m_entries;
    std::vector<bool> m_free;
};

struct Print {
    int32_t raster;
    uint16_t mask;
    int32_t pass;
};
struct PassPlan {
    int32_t status;
    int32_t position;
    bool operator==(const PassPlan&) const = default;
};
struct PageRun {
    std::vector<PassPlan> passes;
    std::vector<Print> prints;
    int32_t end_error = 0;
    bool assigned = true; // every pass got its nozzles
};

// Runs the planner over the page from its first pass to the end (error 9), printing every
// nozzle that is not blank.
inline PageRun SimulatePage(UNI_MW_GLOBAL* g, PageBuffer& buffer) {
    PageRun run;
    g->status.last_raster = g->init.page_rasters - 1;
    for (int32_t guard = 0; guard < 100000; ++guard) {
        HEAD_REC* head = MWGetCurrentHead2(g, nullptr);
        if (head == nullptr) {
            run.assigned = false;
            run.end_error = g->status.error;
            return run;
        }
        run.passes.push_back({g->status.cur_status, head->position});
        for (const NOZZLE_REC& n : head->nozzles) {
            if (n.flags & kNozzleBlank) {
                continue;
            }
            RASTERIDX_REC* e = buffer.find(n.raster);
            e->mask_fill |= n.mask;
            run.prints.push_back({n.raster, n.mask, g->status.pass_no});
            if (n.flags & kNozzleComplete) {
                buffer.release(n.raster);
            }
        }
        if (MWSetNextHead2(g) == 0) {
            run.end_error = g->status.error;
            return run;
        }
    }
    return run;
}

} // namespace hl::mw::test
