// Shared set-up for the colour engine tests: job records, option lists, a scripted dot-size
// stage and a synthetic resource set built with the resource writer.
#pragma once

#include "common/MemoryManager.h"
#include "engine-b/colour/ColorConversion.h"
#include "engine-b/halftone/DotSizeCalib.h"
#include "reswriter/LutWriter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace hl::genB::test {

// Option list whose entries point into owned storage.
class Options {
public:
    template <typename T>
    void add(int32_t tag, const T& value) {
        auto bytes = std::make_unique<std::vector<uint8_t>>(sizeof(T));
        std::memcpy(bytes->data(), &value, sizeof(T));
        addBytes(tag, *bytes);
    }
    void addBytes(int32_t tag, const std::vector<uint8_t>& data) {
        m_store.push_back(std::make_unique<std::vector<uint8_t>>(data));
        m_entries.push_back({tag, m_store.back()->data()});
        m_list.count = static_cast<int32_t>(m_entries.size());
        m_list.entries = m_entries.data();
    }
    CMM_OPTION_LIST* list() { return m_entries.empty() ? nullptr : &m_list; }

private:
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_store;
    std::vector<CMM_OPTION_ENTRY> m_entries;
    CMM_OPTION_LIST m_list{};
};

// A colour job on "HT_DITHER" (method 1), media 0, 720 x 720 dpi, one bit, CMYK output.
inline HT_INFO colourJob() {
    HT_INFO ht{};
    ht.word[kHtMethod] = 1;
    ht.word[kHtInputType] = 1;
    ht.word[kHtOutputType] = 1;
    ht.word[kHtHRes] = 720;
    ht.word[kHtVRes] = 720;
    ht.word[kHtBitsPerDot] = 1;
    return ht;
}

// Dot-size and calibration stage that records its calls; the calibration pulls resource 991.
struct FakeStage {
    static inline int calib_pulls = 1;
    static inline int read_calib_answer = 0;
    static inline int calib_deleted = 0;
    static inline int dummy = 0;

    static CmDotSizeStage make() {
        CmDotSizeStage s{};
        s.get_smb_from_resource = [](void*, const uint8_t*, size_t len) {
            return len == 0 ? kStatusBadResource : 0;
        };
        s.trans_dotrate_to_output_bit_per_color = [](void*, int32_t) { return 1; };
        s.trans_other_color = [](void*, int32_t) { return 1; };
        s.read_calib_data_400 = [](void*, const void*) { return read_calib_answer; };
        s.CalibNew = [](CM_STRUCT*, const CMM_INFO*, const HT_INFO*, CALIB_STRUCT** c,
                        int32_t* next) {
            *c = reinterpret_cast<CALIB_STRUCT*>(&dummy);
            *next = calib_pulls > 0 ? 991 : -1;
            return 0;
        };
        s.CalibSetResource = [](CALIB_STRUCT*, CM_STRUCT*, const uint8_t*, size_t, int32_t* next) {
            *next = -1;
            return 0;
        };
        s.CalibDelete = [](CALIB_STRUCT*) {
            ++calib_deleted;
            return 0;
        };
        return s;
    }
};

class CmEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_cm != nullptr) { // a table-driven test starting its next case
            OrgCmDelete(m_cm);
            m_cm = nullptr;
        }
        m_mem = std::make_unique<Ht2MemchkCL>();
        FakeStage::calib_pulls = 1;
        FakeStage::read_calib_answer = 0;
        FakeStage::calib_deleted = 0;
        m_stage = FakeStage::make();
    }
    void TearDown() override {
        if (m_cm != nullptr) {
            EXPECT_EQ(OrgCmDelete(m_cm), 0);
        }
        m_cm = nullptr;
    }

    // Creates the engine; the first resource asked for is the LUT-ID text.
    void create() {
        m_cmm.options = m_options.list();
        int32_t next = -2;
        ASSERT_EQ(OrgCmNewWith(kCmRulesB, m_stage, &m_cmm, &m_ht, &next, &m_cm), 0);
        ASSERT_EQ(next, 0);
    }

    // Runs the pull loop over `res`; records the numbers asked for. Returns the first error.
    int pull(const std::map<int32_t, std::vector<uint8_t>>& res, std::vector<int32_t>* asked) {
        int32_t next = 0;
        while (next != -1) {
            if (asked) {
                asked->push_back(next);
            }
            auto it = res.find(next);
            if (it == res.end()) {
                return -999;
            }
            const int r = OrgCmSetResource(m_cm, it->second.data(), it->second.size(), &next);
            if (r != 0) {
                return r;
            }
        }
        if (asked) {
            asked->push_back(-1);
        }
        return 0;
    }

    static std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

    std::unique_ptr<Ht2MemchkCL> m_mem;
    Options m_options;
    CMM_INFO m_cmm{};
    HT_INFO m_ht = colourJob();
    CM_STRUCT* m_cm = nullptr;
    // The dot-size stage create() makes the engine with (FakeStage's unless a test sets another).
    CmDotSizeStage m_stage{};
};

// A version-520 LUT-ID text with one matching row (method 1, media 0, DOC0, 720 dpi, 1 bit).
inline res::LutIdText oneRowText(int32_t lut_id = 2001) {
    res::LutIdText t;
    t.version = 520;
    res::LutIdRow r;
    r.lut_id = lut_id;
    r.smb_a = 2500;
    r.smb_b = 2600;
    r.ht_id = 7;
    r.halftone = "HT_DITHER";
    r.media = "PLAIN";
    r.h_res = 720;
    r.v_res = 720;
    r.doc_type = "DOC0";
    r.out_bit = 1;
    t.rows.push_back(r);
    t.custom_offsets = {0, 5, 6};
    return t;
}

// A format-2 identity RGB-to-RGB main LUT (three outputs, ink codes 1, 2, 0).
inline res::Lut2 identityLut2(int32_t n = 9) {
    res::Lut2 l;
    l.grid = res::IdentityRgbGrid(n);
    l.ink_codes = {1, 2, 0};
    l.encode = 1;
    return l;
}

// A colour engine and table held outside the memory manager, for the pure conversions.
struct PlainLut {
    std::unique_ptr<CM_STRUCT> cm = std::make_unique<CM_STRUCT>();
    std::unique_ptr<LUT_STRUCT> lut = std::make_unique<LUT_STRUCT>();
    std::vector<uint8_t> data;
    PlainLut() {
        cm->lut = lut.get();
        cm->pixel_stride = 3;
        cm->r_offset = 0;
        cm->g_offset = 1;
        cm->b_offset = 2;
    }
    uint8_t node(int i, int j, int k, int o) const {
        return data[((size_t(i) * lut->grid_g + j) * lut->grid_b + k) * lut->outputs + o];
    }
};

} // namespace hl::genB::test
