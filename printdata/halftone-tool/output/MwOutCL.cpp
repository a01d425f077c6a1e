/*
 * Feeds halftoned lines to a band weaver and appends the commands it generates to the job file.
 * InitMwOut picks the weave set and type and returns the output only if its constructor reports a
 * started weaver. Lines then go through GetBuffer and Out, while the weaver calls back into
 * JobAppender::Write; a failure is remembered there and Out turns it into an exception. Flush ends
 * the page and closes the job.
 */
#include "halftone-tool/output/MwOutCL.h"

#include "common/JobStream.h"
#include "common/PdError.h"
#include "microweave/OutputType.h"

#include <string>

namespace hl::genB {

bool JobAppender::Open(int jobFile, const std::string& path) {
    m_file = pd::OpenJobStream(jobFile, path);
    if (m_file == nullptr) {
        std::fputs("Spool file open error !", stdout);
        return false;
    }
    pd::BufferJobStream(m_file, m_buffer);
    return true;
}

bool JobAppender::Write(const uint8_t* bytes, size_t count) {
    // After a failed write nothing more is appended, since part of the bytes may already be in the
    // job.
    if (m_file == nullptr || m_failed) {
        return false;
    }
    if (std::fwrite(bytes, 1, count, m_file) != count) {
        std::fputs("Spool File write error in pouts() !", stdout);
        m_failed = true;
        return false;
    }
    return true;
}

bool JobAppender::Close() {
    if (m_file == nullptr) {
        return !m_failed;
    }
    if (std::fclose(m_file) != 0) {
        m_failed = true;
    }
    m_file = nullptr;
    // Freed only after fclose, which still writes out what the buffer holds.
    m_buffer.reset();
    return !m_failed;
}

MwOutCL::MwOutCL(std::unique_ptr<hl::bw::BandWeaver> weaver, int32_t entryMode,
                 const HtInternalParamST& ip, const HtHtInfo& ht,
                 const std::filesystem::path& overridePath, int32_t& result)
    : m_weaver(std::move(weaver)), m_lineLength(ip.line_width) {
    result = 0;
    if (!m_weaver || !m_job.Open(ip.out_file, ip.out)) {
        return;
    }
    hl::bw::BwInit a;
    a.width = ip.line_width;
    a.hres = ht.h_res;
    a.vres = ht.v_res;
    a.planes = hl::mw::HtOutputType::PlanesOf(ip.output);
    a.shiftOdd = ht.fast720;
    a.refuse = 0;
    a.dotSize = ip.micro_dot;
    // Dividing by 25.4 turns millimetres into inches: 3 mm at 360 dots per inch is 42.5, cut to
    // 42.
    a.leftDots = int32_t(ht.h_res * ip.left_margin / 25.4);
    int32_t mode = ip.mw_mode;
    if (ht.output_bits == 2) {
        if (mode == 2 || mode == 12) {
            return; // these weave modes have no 2-bit form
        }
        // Modes 0 and 10 have the 2-bit forms 5 and 15, so mode 10 becomes 15 here; the other
        // branch maps them back.
        mode = mode == 0 ? 5 : mode == 10 ? 15 : mode;
    } else {
        mode = mode == 5 ? 0 : mode == 15 ? 10 : mode;
    }
    a.dotMode = mode;
    a.weaveType = (ip.mw_mode == 2 || ip.mw_mode == 12) ? 0 : entryMode;
    // The callback holds `this`, so the object must stay in place while the weaver can write.
    a.out = [this](const uint8_t* bytes, size_t count) { return m_job.Write(bytes, count); };
    a.overridePath = overridePath;
    if (ip.bi_d == 1 || ip.top_pair == 1 || ht.v_conversion > 0) {
        a.topfeed = int32_t(ht.v_res * ip.top_margin / 25.4);
        a.pageLength = ip.top_pair ? int32_t(uint32_t(ip.top_second * 360 / 25.4)) : 7560;
        a.bidirectional = ip.bi_d;
        a.bufsets = ht.v_conversion + 1;
    } else if (ip.top_margin != 0) {
        a.topfeed = int32_t(ht.v_res * ip.top_margin / 25.4);
    }
    m_lineGroup = a.bufsets;
    if (m_weaver->Init(a) == pd::kPdOk) {
        m_started = true;
        result = 1;
    }
}

MwOutCL::~MwOutCL() {
    if (m_started) {
        // Reached only when Flush was not called, and before Close because the weaver's last
        // commands still go through m_job.
        m_weaver->Flush();
    }
    m_job.Close();
}

void MwOutCL::throwOnWriteFailure() {
    if (m_job.Failed()) {
        throw pd::PdError(pd::kPdFlushFailed);
    }
}

uint8_t** MwOutCL::GetBuffer() {
    m_slot[0] = m_weaver->GetBuffer();
    return m_slot[0] != nullptr ? m_slot.data() : nullptr;
}

uint8_t** MwOutCL::Out(uint8_t** slot) {
    if (slot == nullptr || slot[0] == nullptr) {
        return nullptr;
    }
    // The next buffer replaces the old one in the caller's slot. The write check comes before the
    // null answer, so a failed write throws instead of looking like a lack of buffers.
    slot[0] = m_weaver->Out(slot[0], m_lineLength);
    throwOnWriteFailure();
    return slot[0] != nullptr ? slot : nullptr;
}

int32_t MwOutCL::Flush() {
    if (m_flushed < 0) {
        const bool ended = m_started && m_weaver->Flush() == pd::kPdOk;
        m_started = false;
        // A statement of its own, so the job is closed even when the page end failed.
        const bool closed = m_job.Close();
        m_flushed = ended && closed ? 1 : 0;
    }
    return m_flushed;
}

uint8_t** MwOutV2CL::GetBuffer() {
    return m_weaver->GetBuffers();
}

uint8_t** MwOutV2CL::Out(uint8_t** slot) {
    if (slot == nullptr) {
        return nullptr;
    }
    // With v_conversion 1 the group is 2, so each call hands over two lines.
    uint8_t** next = m_weaver->Outs(slot, m_lineLength, m_lineGroup);
    throwOnWriteFailure();
    return next;
}

std::unique_ptr<MwOutCL> InitMwOut(HtInternalParamST& ip, const HtHtInfo& ht,
                                   const std::filesystem::path& overridePath, bool lineGroup) {
    // Modes 2 and 12 run with weave type 0, so the chosen type's resolution limit is not applied
    // to them, though its name must still be known.
    const bool noWeave = ip.mw_mode == 2 || ip.mw_mode == 12;
    if (noWeave) {
        ip.mw_opt = 0;
    }
    const hl::bw::MwSet* set = hl::bw::SelectMwSet(ip.mw_prt);
    if (set == nullptr) {
        std::fprintf(stderr, "Unkown mw_prt '%s'\n", ip.mw_prt.c_str());
        return nullptr;
    }
    auto weaver = std::make_unique<hl::bw::BandWeaver>();
    const hl::bw::MwSelect* entry = weaver->SelectMw(set->list, ip.mw_type);
    bool refused = false;
    if (entry == nullptr) {
        std::fprintf(stderr, "Unkown mw_type '%s'\n", ip.mw_type.c_str());
        refused = true;
    } else if (!noWeave && hl::bw::CheckMwVres(*entry, ht.v_res) == 0) {
        const std::string name(entry->name);
        std::fprintf(stderr, "Error: mw_type '%s' not support V resolution %d\n", name.c_str(),
                     ht.v_res);
        refused = true;
    }
    if (refused) {
        std::fputs("mw_type:\n", stderr);
        hl::bw::ListMwType(stderr, "\t  %6s : %s\n", set->list);
        return nullptr;
    }
    int32_t result = 0;
    std::unique_ptr<MwOutCL> out;
    if (lineGroup) {
        out = std::make_unique<MwOutV2CL>(std::move(weaver), entry->type, ip, ht, overridePath,
                                          result);
    } else {
        out =
            std::make_unique<MwOutCL>(std::move(weaver), entry->type, ip, ht, overridePath, result);
    }
    // The constructor reports through `result`; dropping `out` here closes the job without ending
    // a page that never began.
    if (result <= 0) {
        std::fputs("Error in mw_init()\n", stderr);
        return nullptr;
    }
    return out;
}

} // namespace hl::genB
