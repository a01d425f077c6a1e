// A monochrome-photo job and its authored resources, made with the resource writer: the
// LUT-ID text, LUT, IC text, dot-size resources, dither matrix, dot-size id configuration and
// ink-ID resources, and drivers that run the two resource chains.
#pragma once

#include "common/MemoryManager.h"
#include "engine-b/omvo/OmvoEngine.h"
#include "reswriter/DotSizeWriter.h"
#include "reswriter/HalftoneWriter.h"
#include "reswriter/OmvoWriter.h"

#include <map>
#include <string>
#include <vector>

namespace hl::genB::omvotest {

using res::Bytes;

// Resource numbers of the authored set.
inline constexpr int32_t kLutRes = 20;
inline constexpr int32_t kSmbRes = 30;
inline constexpr int32_t kDitherRes = 40;
inline constexpr int32_t kInkIdRes = 60;
inline constexpr int32_t kWidth = 64;

inline Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The job: HT1, PHOTO (media 1), MONO (colour mode 7), 720 x 720, two bits per dot.
struct OmvoJob {
    CMM_INFO cmm{};
    HT_INFO ht{};
    OmvoToneParams tone = kOmvoDefaultTone;
    std::vector<CMM_OPTION_ENTRY> entries;
    CMM_OPTION_LIST list{};
    int32_t duty = 1024;
    Bytes cw;
    Bytes smbidx;

    OmvoJob() {
        cmm.word[kCmmColourMode] = 7;
        cmm.word[kCmmMediaType] = 1;
        cmm.word[kCmmSubType] = 0;
        ht.word[kHtMethod] = 1;
        ht.word[kHtInputType] = 9;
        ht.word[kHtOutputType] = 9;
        ht.word[kHtHRes] = 720;
        ht.word[kHtVRes] = 720;
        ht.word[kHtBitsPerDot] = 2;
        ht.word[kHtMaxWidth] = kWidth;
    }
    void addOption(int32_t tag, void* data) { entries.push_back({tag, data}); }
    // Points the CMM_INFO at the tone parameters and the options added so far.
    CMM_INFO* info() {
        list = {static_cast<int32_t>(entries.size()), entries.data()};
        cmm.options = &list;
        cmm.tone_params = &tone;
        return &cmm;
    }
};

inline res::OmvoLutIdText lutIdText() {
    res::OmvoLutIdText t;
    t.rows = {{std::to_string(kLutRes), std::to_string(kInkIdRes), std::to_string(kSmbRes),
               std::to_string(kDitherRes), "HT1", "PHOTO", "720", "720", "MONO", "0", "2", "PK",
               "M1"}};
    return t;
}

// A LUT whose eight inks rise linearly with the level.
inline res::OmvoLut lut() {
    res::OmvoLut l;
    l.rows = res::OmvoRampRows({40, 30, 20, 10, 8, 6, 4, 2});
    for (auto& p : l.positions) {
        p = {-40, -20, 20, 40};
    }
    return l;
}

inline res::OmvoIcText icText() {
    res::OmvoIcText t;
    t.std_ids = {{50, 50, 50, 50, 50, 50, 50, 50}};
    t.id_step = 1;
    t.nc_range = 1;
    t.rank_upper = 3;
    return t;
}

// A 512-level dot-size table: small, medium and big shares rising with the level.
inline res::DotRateTable smbTable(std::array<uint16_t, 3> step = {3, 2, 1},
                                  std::array<uint16_t, 3> weights = {10, 20, 40}) {
    res::DotRateTable t;
    t.rows.resize(512);
    for (size_t r = 0; r < 512; ++r) {
        for (size_t k = 0; k < 3; ++k) {
            t.rows[r][k] = static_cast<uint16_t>(r * step[k] / 4);
        }
    }
    for (size_t k = 0; k < 3; ++k) {
        t.dot_size[k] = weights[k];
    }
    return t;
}

inline Bytes smbV3(const res::DotRateTable& t = smbTable(), int32_t bits = 16, int32_t vb = 4,
                   int32_t scale = 0) {
    return res::WriteSmbV3(t, bits, vb, scale);
}

// Version 4 for output type 9: one block per ink code of `codes`, all planes present.
inline Bytes smbV4(const std::vector<uint8_t>& codes = {0, 1, 4, 2, 5, 3, 7, 11},
                   bool black_small = true, int32_t vb = 4, int32_t scale = 0) {
    res::SmbV4 v;
    v.rows = 512;
    v.shift = vb;
    v.form = scale;
    res::DotRateTable t = smbTable({3, 2, 1}, {100, 200, 400});
    t.present = {1, 1, 1};
    res::DotRateTable black = t;
    if (!black_small) {
        black.present = {0, 1, 1};
    }
    v.tables = {t, black};
    for (uint8_t c : codes) {
        v.colours.push_back({c, c == 0 ? 1 : 0});
    }
    return res::WriteSmbV4(v);
}

// A paired-row matrix (version 2) of w x h values 0, 1, 2, ... and eight plane shifts.
inline res::DitherMaskRes ditherRes(int32_t w = 16, int32_t h = 16) {
    res::DitherMaskRes m;
    m.version = 2;
    m.width = w;
    m.height = h;
    for (int32_t i = 0; i < w * h; ++i) {
        m.rows.push_back(static_cast<int16_t>(i));
    }
    for (int16_t p = 0; p < 8; ++p) {
        m.starts8.push_back({p, static_cast<int16_t>(2 * p)});
    }
    return m;
}

inline Bytes curve() {
    return res::WriteOmvoInkIdCurve({0, 65535}, {{0, 65535}, {0, 32768}, {0, 16384}, {0, 8192}});
}

// The dot-size id configuration: 4 ids in one table (dims 4 x 1 x 1... spread by `axis`).
inline Bytes dsdidConfig(std::vector<res::ConfigRecord> extra = {}) {
    std::vector<res::ConfigRecord> r = {res::ConfigSizes(2, 1, 3), {1, {2, 0, 1}},
                                        {2, {0, 1, 2}}};
    r.insert(r.end(), extra.begin(), extra.end());
    r.push_back(res::ConfigInks(9, "", 1, {{1, 0}, {4, 1}}));
    r.push_back(res::ConfigModes({{"M0", 1}, {"M1", 0}}));
    r.push_back(res::ConfigEnd());
    return res::WriteConfigV1(r);
}

// New ink-ID resource of tables: coefficient 128 + `delta` for every measured value.
inline Bytes newInkId(std::vector<uint16_t> codes = {1, 4}, int32_t delta = 0) {
    std::vector<res::RateEntry> e;
    for (uint16_t c : codes) {
        res::RateEntry en{c, {}, {}};
        std::array<uint16_t, 256> t{};
        t.fill(static_cast<uint16_t>(128 + delta));
        en.tables = {t, t, t};
        e.push_back(en);
    }
    return res::WriteOmvoNewInkId(0, e);
}

// Every resource of the set, by number.
inline std::map<int32_t, Bytes> resources() {
    return {{0, textBytes(res::WriteOmvoLutIdText(lutIdText()))},
            {kLutRes, res::WriteOmvoLut(lut())},
            {OMVO_LUT_ID, textBytes(res::WriteOmvoIcText(icText()))},
            {kSmbRes, smbV3()},
            {kDitherRes, res::WriteDitherMask(ditherRes())},
            {OMVO_DSDID_CONFIG_RCNUM, dsdidConfig()},
            {kInkIdRes, curve()}};
}

// One chain run: the resource numbers asked for, in order, and the result of the last call.
struct ChainRun {
    std::vector<int32_t> asked;
    std::vector<int32_t> steps; // rc_step after each call
    int32_t rc = kStatusOk;
};

// Feeds a record (CM or halftone) until it names -1 or fails; `res` by number.
template <typename Record, typename SetResource>
ChainRun runChain(Record* rec, int32_t first, const std::map<int32_t, Bytes>& res,
                  SetResource set) {
    ChainRun run;
    int32_t next = first;
    while (next != -1 && run.asked.size() < 10) {
        run.asked.push_back(next);
        const auto it = res.find(next);
        if (it == res.end()) {
            run.rc = -1;
            return run;
        }
        run.rc = set(rec, it->second.data(), it->second.size(), &next);
        run.steps.push_back(static_cast<int32_t>(rec->rc_step));
        if (run.rc != kStatusOk) {
            return run;
        }
    }
    run.asked.push_back(next);
    return run;
}

inline ChainRun runCm(OMVO_CMM_STRUCT_tag* cm, int32_t first, const std::map<int32_t, Bytes>& res) {
    return runChain(cm, first, res, OmvoCmSetResource);
}

inline ChainRun runHt(OMVO_HT_STRUCT_tag* ht, int32_t first, const std::map<int32_t, Bytes>& res) {
    return runChain(ht, first, res, OmvoHalftoneSetResource);
}

// A CM record of a job, before its first resource.
struct CmRecord {
    Ht2MemchkCL reset;
    OmvoJob job;
    OMVO_CMM_STRUCT_tag* cm = nullptr;
    explicit CmRecord(OmvoJob j = {}) : job(std::move(j)) {
        int32_t next = 0;
        OmvoCmNew(job.info(), &job.ht, nullptr, &next, &cm);
    }
    ~CmRecord() { OmvoCmDelete(cm); }
    CmRecord(const CmRecord&) = delete;
    CmRecord& operator=(const CmRecord&) = delete;
    int32_t lutId(const res::OmvoLutIdText& t) {
        const std::string s = res::WriteOmvoLutIdText(t);
        return omvo_cm_get_lut_id(reinterpret_cast<const uint8_t*>(s.data()), s.size(), cm);
    }
    int32_t icNew(int32_t* next) {
        int32_t duty = 0;
        return omvo_ic_new(&cm->lut.smb_id_info, cm, &cm->id_data, &duty, next);
    }
    int32_t icText(const res::OmvoIcText& t) {
        const std::string s = res::WriteOmvoIcText(t);
        return omvo_read_ic_std_id_rc(reinterpret_cast<const uint8_t*>(s.data()), s.size(), cm);
    }
};

// A CM record through its whole chain and a halftone record made from it. It resets the memory
// manager: one set-up at a time.
struct OmvoSetUp {
    Ht2MemchkCL reset;
    OMVO_CMM_STRUCT_tag* cm = nullptr;
    OMVO_HT_STRUCT_tag* ht = nullptr;
    ChainRun cm_run;
    ChainRun ht_run;
    int32_t cm_rc = -1;
    int32_t ht_rc = -1;

    OmvoSetUp(OmvoJob& job, const std::map<int32_t, Bytes>& res) {
        int32_t next = -2;
        cm_rc = OmvoCmNew(job.info(), &job.ht, nullptr, &next, &cm);
        if (cm_rc != kStatusOk) {
            return;
        }
        cm_run = runCm(cm, next, res);
        if (cm_run.rc != kStatusOk) {
            return;
        }
        void* luts[2] = {OmvoCmGetLut(cm), nullptr};
        ht_rc = OmvoHalftoneNew(&job.ht, luts, nullptr, &next, &ht);
        if (ht_rc == kStatusOk) {
            ht_run = runHt(ht, next, res);
        }
    }
    ~OmvoSetUp() {
        if (ht != nullptr) {
            OmvoHalftoneDelete(ht);
        }
        if (cm != nullptr) {
            OmvoCmDelete(cm);
        }
    }
    OmvoSetUp(const OmvoSetUp&) = delete;
    OmvoSetUp& operator=(const OmvoSetUp&) = delete;
};

} // namespace hl::genB::omvotest
