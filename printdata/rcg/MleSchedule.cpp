// The pass schedule: its building from a scheduling table and the lookup of one pass.
#include "rcg/Mle.h"

#include <algorithm>
#include <climits>

namespace hl::rcg {

namespace {

int16_t kindOf(const RSC_MLE_LAYER& l) { return l.kind; }
bool is(const RSC_MLE_LAYER& l, LayerKind k) { return l.kind == static_cast<int16_t>(k); }

// A cyclic index: the tables are expected to keep their phases non-negative; a negative sum is
// folded into the table instead of indexing before it.
int32_t cyc(int32_t a, int32_t n) {
    const int32_t r = a % n;
    return r < 0 ? r + n : r;
}

// The passes of one layer from a base position: pass k stands at
// base + (k div n) x feed_sum + the first (k mod n) feeds taken cyclically from feed_phase.
class LayerWalk {
public:
    LayerWalk(const RSC_MLE_LAYER& l, int32_t base)
        : m_l(l), m_n(l.feed_count), m_pos(base), m_phase(cyc(l.feed_phase, l.feed_count)) {}

    int32_t k() const { return m_k; }
    int32_t pos() const { return m_pos; }
    int32_t phase() const { return m_phase; }
    int16_t first() const { return m_l.nozzle_ranges[2 * m_phase]; }
    int16_t end() const { return m_l.nozzle_ranges[2 * m_phase + 1]; }
    int16_t feed() const { return m_l.feeds[m_phase]; }
    int16_t value() const { return m_l.values != nullptr ? m_l.values[m_phase] : int16_t{-1}; }
    int16_t mask() const { return m_l.mask_numbers[cyc(m_l.mask_phase + m_k, m_l.mask_count)]; }
    int16_t overlap() const {
        return m_l.overlap_numbers[cyc(m_l.overlap_phase + m_k, m_l.overlap_count)];
    }
    void next() {
        m_pos += m_l.feeds[m_phase];
        m_phase = m_phase + 1 == m_n ? 0 : m_phase + 1;
        ++m_k;
    }
    // Skips whole feed cycles (the phase is unchanged).
    void skipCycles(int32_t cycles) {
        if (cycles > 0) {
            m_k += cycles * m_n;
            m_pos += cycles * m_l.feed_sum;
        }
    }
    // Moves to pass k from pass 0.
    void seek(int32_t k) {
        skipCycles(k / m_n);
        while (m_k < k) {
            next();
        }
    }

private:
    const RSC_MLE_LAYER& m_l;
    int32_t m_n;
    int32_t m_k = 0;
    int32_t m_pos;
    int32_t m_phase;
};

// The pass being built: its position (before the row offset), numbers and nozzle arrays.
struct Build {
    MleScheduleInfo& p;
    int32_t pitch;
    int32_t nozzleMax;
    int32_t span() const { return pitch * (nozzleMax - 1); }
    bool linedUp(int32_t pos) const { return (pos - p.head_position) % pitch == 0; }
    // The nozzles of p that an X pass at pos with range [first, end) covers, and its k0.
    template <class F>
    void covered(int32_t pos, int32_t first, int32_t end, F f) const {
        const int32_t k0 = (pos + first * pitch - p.head_position) / pitch;
        const int32_t hi = std::min(k0 + end - first, nozzleMax);
        for (int32_t i = std::max(0, k0); i < hi; ++i) {
            f(i, k0);
        }
    }
};

// X's passes within reach of p: after p.position - span (X's first pass also when it lies
// exactly there) up to min(X.end, p.position + span), whole cycles skipped by one division.
template <class F>
void withinReach(const RSC_MLE_LAYER& x, const Build& b, F f) {
    const int32_t p0 = b.p.head_position;
    const int32_t span = b.span();
    if (x.start > p0 + span || p0 > x.end + span) {
        return;
    }
    LayerWalk w(x, x.start);
    const int32_t low = p0 - span;
    if (low > x.start) {
        w.skipCycles((low - x.start) / x.feed_sum);
    }
    const int32_t limit = std::min(x.end, p0 + span);
    for (; w.pos() <= limit; w.next()) {
        if (w.pos() > low || (w.k() == 0 && w.pos() == low)) {
            f(w);
        }
    }
}

void append(const RSC_MLE_LAYER& x, Build& b, int32_t n, uint8_t v) {
    LayerWalk w(x, x.start);
    w.seek(n);
    if (v == kNozzleNormal) {
        b.p.head_position = w.pos();
        b.p.mask_number = w.mask();
        b.p.overlap_number = w.overlap();
    }
    for (int32_t i = w.first(); i < w.end() && i < b.nozzleMax; ++i) {
        if (i >= 0) {
            b.p.nozzle_state[i] = v;
            b.p.nozzle_index[i] = i - w.first();
            b.p.nozzle_value[i] = w.value();
        }
    }
}

// Update (pol false) and POL (pol true): X's passes from its start up to
// min(X.end, p.position + span) with p's mask number, lined up.
void update(const RSC_MLE_LAYER& x, Build& b, uint8_t v, bool pol) {
    const int32_t limit = std::min(x.end, b.p.head_position + b.span());
    const bool afterOnly = !pol || v == kNozzlePolSecond;
    int32_t lastChanged = -1;
    LayerWalk w(x, x.start);
    // Passes before p (or, for POL of the first kind, a head span before it) change nothing:
    // whole cycles of them are skipped by one division.
    const int32_t low = afterOnly ? b.p.head_position : b.p.head_position - b.span();
    if (low > x.start) {
        w.skipCycles((low - x.start) / x.feed_sum);
    }
    for (; w.pos() <= limit; w.next()) {
        if ((afterOnly && w.pos() <= b.p.head_position) || w.mask() != b.p.mask_number ||
            !b.linedUp(w.pos())) {
            continue;
        }
        b.covered(w.pos(), w.first(), w.end(), [&](int32_t i, int32_t k0) {
            if (b.p.nozzle_state[i] == kNozzleNormal) {
                b.p.nozzle_state[i] = v;
                if (pol) {
                    b.p.nozzle_index[i] = i - k0;
                    b.p.nozzle_value[i] = w.value();
                    lastChanged = w.k();
                }
            }
        });
    }
    if (pol && lastChanged >= 0) {
        (v == kNozzlePolFirst ? b.p.pol_pass_first : b.p.pol_pass_second) = lastChanged;
    }
}

void normalUpdate(const RSC_MLE_LAYER& x, Build& b, const MleSchedule& s, uint8_t v) {
    if (s.mwsw_count <= 0) {
        return;
    }
    withinReach(x, b, [&](const LayerWalk& w) {
        if (w.pos() == b.p.head_position || w.mask() != b.p.mask_number || !b.linedUp(w.pos())) {
            return;
        }
        const uint8_t to = w.overlap() == b.p.overlap_number ? uint8_t{kNozzleIdle} : v;
        b.covered(w.pos(), w.first(), w.end(), [&](int32_t i, int32_t) {
            const uint8_t st = b.p.nozzle_state[i];
            if (st >= kNozzleNormal && st <= kNozzlePolSecond) {
                b.p.nozzle_state[i] = to;
            }
        });
    });
}

// MWSWUpdate (pol false) and MWSWPOL (pol true).
void mwswUpdate(const RSC_MLE_LAYER& x, Build& b, const MleSchedule& s, int32_t r, uint8_t v,
                bool pol) {
    if (s.mwsw_count <= 0) {
        return;
    }
    withinReach(x, b, [&](const LayerWalk& w) {
        if (w.k() >= s.mwsw_count || w.pos() > x.end - r || w.mask() != b.p.mask_number ||
            w.overlap() == b.p.overlap_number || !b.linedUp(w.pos()) ||
            w.pos() == b.p.head_position) {
            return;
        }
        b.covered(w.pos(), w.first(), w.end(), [&](int32_t i, int32_t k0) {
            const uint8_t st = b.p.nozzle_state[i];
            if (pol ? st != kNozzleIdle : (st >= kNozzleNormal && st <= kNozzlePolSecond)) {
                b.p.nozzle_state[i] = v;
                if (pol) {
                    b.p.nozzle_index[i] = i - k0;
                    b.p.nozzle_value[i] = w.value();
                }
            }
        });
    });
}

void footerUpdate(const RSC_MLE_LAYER& x, Build& b, const MleSchedule& s, uint8_t v) {
    if (s.mwsw_count <= 0 || s.footer_table == nullptr) {
        return;
    }
    withinReach(x, b, [&](const LayerWalk& w) {
        if (w.k() >= s.footer_allocated) {
            return;
        }
        const MleFooterEntry& e = s.footer_table[w.k()];
        if (e.mask_number != b.p.mask_number || e.overlap_number == b.p.overlap_number ||
            !b.linedUp(w.pos()) || w.pos() == b.p.head_position) {
            return;
        }
        b.covered(w.pos(), e.first_nozzle, e.end_nozzle, [&](int32_t i, int32_t) {
            const uint8_t st = b.p.nozzle_state[i];
            if (st >= kNozzleNormal && st <= kNozzlePolSecond) {
                b.p.nozzle_state[i] = v;
            }
        });
    });
}

void mwswPolUpdate(const RSC_MLE_LAYER& x, Build& b, int32_t n, uint8_t v) {
    LayerWalk w(x, x.start);
    w.seek(n);
    for (int32_t i = std::max<int32_t>(0, w.first()); i < w.end() && i < b.nozzleMax; ++i) {
        if (b.p.nozzle_state[i] == kNozzleOverlap) {
            b.p.nozzle_state[i] = v;
            b.p.nozzle_index[i] = i - w.first();
            b.p.nozzle_value[i] = w.value();
        }
    }
}

void pageRangeMask(const MleSchedule& s, Build& b, int32_t r) {
    MleScheduleInfo& p = b.p;
    p.head_position += r;
    const int32_t below = std::min((s.print_from - p.head_position + b.pitch - 1) / b.pitch,
                                   b.nozzleMax);
    for (int32_t i = 0; i < below; ++i) {
        p.nozzle_state[i] = kNozzleIdle;
    }
    const int32_t from = std::max(0, (s.print_to - p.head_position + b.pitch - 1) / b.pitch);
    for (int32_t i = from; i < b.nozzleMax; ++i) {
        p.nozzle_state[i] = kNozzleIdle;
    }
}

int16_t parityOf(int32_t n, int32_t P) { return static_cast<int16_t>(((n % P) + ((n / P) % 2)) % 2); }

template <class F>
void eachLayer(const MleSchedule& s, F f) {
    for (int32_t i = 0; i < s.table.layer_count; ++i) {
        f(s.table.layers[i]);
    }
}

// The pass record before a pass is laid out: no parity, no POL passes, every nozzle idle.
void clearPass(MleScheduleInfo& info, int32_t nozzleMax) {
    info.parity = -1;
    info.pol_pass_first = info.pol_pass_second = -1;
    info.head_position = 0;
    info.mask_number = info.overlap_number = 0;
    for (int32_t i = 0; i < nozzleMax; ++i) {
        info.nozzle_state[i] = kNozzleIdle;
        info.nozzle_index[i] = 0;
        info.nozzle_value[i] = -1;
    }
}

// Pass np of the upper region: the upper layer's pass, the normal and upper layers' later
// passes of its mask idle on its nozzles, the upper POL layer's its second POL nozzles; its
// parity the other of the last second POL pass's.
void upperPass(const MleSchedule& s, Build& b, int32_t np, int32_t P) {
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        if (is(x, LayerKind::Normal)) {
            update(x, b, kNozzleIdle, false);
        } else if (is(x, LayerKind::UpperPol)) {
            update(x, b, kNozzlePolSecond, true);
        } else if (is(x, LayerKind::Upper)) {
            append(x, b, np, kNozzleNormal);
            update(x, b, kNozzleIdle, false);
        }
    });
    if (b.p.pol_pass_second >= 0) {
        b.p.parity = static_cast<int16_t>(1 - parityOf(b.p.pol_pass_second, P));
    }
}

// Pass np of the normal region (pass n of the page): each layer kind adds its nozzles or marks
// the overlap it shares; its parity and POL passes follow from np.
void normalPass(const MleSchedule& s, Build& b, int32_t r, int32_t n, int32_t np, int32_t P) {
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        switch (static_cast<LayerKind>(kindOf(x))) {
        case LayerKind::Normal: append(x, b, np, kNozzleNormal); break;
        case LayerKind::Footer: footerUpdate(x, b, s, kNozzleOverlap); break;
        case LayerKind::UpperPol:
            if ((s.option_bits & kOptionUpperPolOff) != 0) {
                update(x, b, kNozzleIdle, true);
            } else {
                append(x, b, np,
                       s.pol_from_group && n + s.upper_count < P ? kNozzleNormal : kNozzlePolFirst);
            }
            break;
        case LayerKind::LowerPol:
            append(x, b, np,
                   (s.option_bits & kOptionLowerPolNormal) != 0 ? kNozzleNormal : kNozzlePolSecond);
            break;
        case LayerKind::Mwsw: mwswUpdate(x, b, s, r, kNozzleOverlap, false); break;
        case LayerKind::MwswPol7: mwswUpdate(x, b, s, r, kNozzleMwswPol7, true); break;
        case LayerKind::MwswPol8: mwswUpdate(x, b, s, r, kNozzleMwswPol8, true); break;
        default: break;
        }
    });
    b.p.parity = parityOf(np, P);
    b.p.pol_pass_first = np;
    b.p.pol_pass_second = np + P;
}

// Pass np of the MWSW region: the MWSW layer's pass, the overlaps the other layers share with
// it, then its two MWSW POL kinds swapped where they overlap.
void mwswPass(const MleSchedule& s, Build& b, int32_t r, int32_t np) {
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        if (is(x, LayerKind::Mwsw)) {
            append(x, b, np, kNozzleNormal);
        }
    });
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        switch (static_cast<LayerKind>(kindOf(x))) {
        case LayerKind::Normal:
        case LayerKind::LowerPol: normalUpdate(x, b, s, kNozzleOverlap); break;
        case LayerKind::Footer: footerUpdate(x, b, s, kNozzleOverlap); break;
        case LayerKind::Mwsw: mwswUpdate(x, b, s, r, kNozzleOverlap, false); break;
        case LayerKind::MwswPol7: mwswUpdate(x, b, s, r, kNozzleMwswPol7, true); break;
        case LayerKind::MwswPol8: mwswUpdate(x, b, s, r, kNozzleMwswPol8, true); break;
        default: break;
        }
    });
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        if (is(x, LayerKind::MwswPol7)) {
            mwswPolUpdate(x, b, np, kNozzleMwswPol8);
        } else if (is(x, LayerKind::MwswPol8)) {
            mwswPolUpdate(x, b, np, kNozzleMwswPol7);
        }
    });
}

// Pass np of the footer region: its footer-table entry's place, mask and nozzles, the lower POL
// layer's first POL nozzles, the overlaps the other layers share with it; its parity the other
// of its first POL pass's, which moves a cycle on.
void footerPass(const MleSchedule& s, Build& b, int32_t r, int32_t np, int32_t P) {
    MleScheduleInfo& info = b.p;
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        if (is(x, LayerKind::Footer)) {
            LayerWalk w(x, x.start);
            w.seek(np);
            const MleFooterEntry& e = s.footer_table[np];
            info.head_position = w.pos();
            info.mask_number = e.mask_number;
            info.overlap_number = e.overlap_number;
            for (int32_t i = std::max<int32_t>(0, e.first_nozzle);
                 i < e.end_nozzle && i < s.nozzle_max; ++i) {
                info.nozzle_state[i] = kNozzleNormal;
            }
        } else if (is(x, LayerKind::LowerPol)) {
            const bool normal = (s.option_bits & kOptionLowerPolNormal) != 0;
            update(x, b, normal ? kNozzleIdle : kNozzlePolFirst, true);
        }
    });
    eachLayer(s, [&](const RSC_MLE_LAYER& x) {
        switch (static_cast<LayerKind>(kindOf(x))) {
        case LayerKind::Normal: normalUpdate(x, b, s, kNozzleOverlap); break;
        case LayerKind::Mwsw: mwswUpdate(x, b, s, r, kNozzleOverlap, false); break;
        case LayerKind::MwswPol7: mwswUpdate(x, b, s, r, kNozzleMwswPol7, true); break;
        case LayerKind::MwswPol8: mwswUpdate(x, b, s, r, kNozzleMwswPol8, true); break;
        default: break;
        }
    });
    if (info.pol_pass_first >= 0) {
        info.parity = static_cast<int16_t>(1 - parityOf(info.pol_pass_first, P));
        info.pol_pass_first += P;
    }
}

} // namespace

// The page's passes run through four regions in order (upper, normal, MWSW, footer); pass n is
// laid out by the steps of its region, then masked to the page's range.
bool GetSchedule(MleSchedule& s, MleScheduleInfo& info, int32_t r, int32_t n, int32_t P) {
    Build b{info, s.table.nozzle_pitch, s.nozzle_max};
    clearPass(info, s.nozzle_max);
    int32_t np = n;
    if (np < s.upper_count) {
        upperPass(s, b, np, P);
    } else if ((np -= s.upper_count) < s.normal_count) {
        normalPass(s, b, r, n, np, P);
    } else if ((np -= s.normal_count) < s.mwsw_count) {
        mwswPass(s, b, r, np);
    } else if ((np -= s.mwsw_count) < s.footer_count && np < s.footer_allocated) {
        footerPass(s, b, r, np, P);
    } else {
        return false;
    }
    pageRangeMask(s, b, r);
    return true;
}

void FreeSchedule(MleSchedule& s, MleScheduleInfo& info, const Host& host) {
    host.release(s.footer_table);
    host.release(s.tail_table);
    host.release(s.table.layers);
    host.release(info.nozzle_index);
    host.release(info.nozzle_state);
    host.release(info.nozzle_value);
    s.footer_allocated = 0;
}

RcgCode GetResouceData(MleSchedule& s, const RSC_MLE_DATA& rsc, const Host& host, int32_t logic) {
    const int16_t sel = rsc.table_select[logic];
    if (sel < 0 || sel >= rsc.table_count) {
        return RcgCode::LogicWithoutTable;
    }
    const RSC_MLE_TABLE& t = rsc.tables[sel];
    s.table = t;
    s.pol_from_group = rsc.pol_from_group != 0;
    s.table.layers = nullptr;
    if (t.layer_count > 0) {
        s.table.layers = host.alloc<RSC_MLE_LAYER>(static_cast<size_t>(t.layer_count));
        if (s.table.layers == nullptr) {
            s.table.layer_count = 0;
            return RcgCode::NoMemoryLayerCopy;
        }
        host.copy(s.table.layers, t.layers, sizeof(RSC_MLE_LAYER) * static_cast<size_t>(t.layer_count));
    }
    return RcgCode::Ok;
}

namespace {

// Rasters between neighbouring nozzles, and between a head's first and last nozzle: more than
// any head has is refused.
constexpr int16_t kMaxNozzlePitch = 64;
constexpr int32_t kMaxHeadSpan = 4096;
// The footer table is built by searching the tail passes once per footer nozzle; a table whose
// footer and tail regions would take longer than this many looks is refused.
constexpr int64_t kMaxFooterSearch = 20'000'000;

// A table the builder can use: every layer with non-empty cycles whose feeds sum above 0 and
// whose nozzle ranges lie inside the head, a normal layer listed before the layers that continue
// it, a footer cycle that sums above 0, and with MWSW a switch cycle that does too.
bool usable(const RSC_MLE_TABLE& t) {
    if (t.nozzle_pitch < 1 || t.nozzle_pitch > kMaxNozzlePitch || t.layer_count < 1 ||
        t.footer_cycle_count < 1) {
        return false;
    }
    bool normal = false;
    bool mwsw = false;
    int32_t footerSum = 0;
    for (int16_t i = 0; i < t.footer_cycle_count; ++i) {
        if (t.footer_cycle[i] < 0) {
            return false;
        }
        footerSum += t.footer_cycle[i];
    }
    for (int32_t i = 0; i < t.layer_count; ++i) {
        const RSC_MLE_LAYER& l = t.layers[i];
        if (l.feed_count < 1 || l.mask_count < 1 || l.overlap_count < 1 || l.kind < 0 || l.kind > 8) {
            return false;
        }
        int32_t sum = 0;
        for (int16_t k = 0; k < l.feed_count; ++k) {
            if (l.feeds[k] < 0 || l.nozzle_ranges[2 * k] < 0 ||
                l.nozzle_ranges[2 * k] > l.nozzle_ranges[2 * k + 1]) {
                return false;
            }
            sum += l.feeds[k];
        }
        if (sum <= 0 || sum > INT16_MAX) {
            return false;
        }
        if (l.kind == static_cast<int16_t>(LayerKind::Normal)) {
            normal = true;
        } else if (l.kind >= static_cast<int16_t>(LayerKind::Tail) && !normal) {
            return false; // kinds 5 to 8 continue the normal layer before them
        }
        if (l.kind == static_cast<int16_t>(LayerKind::Mwsw)) {
            mwsw = true;
        } else if (l.kind == static_cast<int16_t>(LayerKind::Tail) && !mwsw) {
            for (int32_t k = i + 1; k < t.layer_count; ++k) {
                if (t.layers[k].kind == static_cast<int16_t>(LayerKind::Mwsw)) {
                    return false; // the tail count of an MWSW table reads the MWSW count
                }
            }
        }
    }
    if (!normal || footerSum <= 0) {
        return false;
    }
    if (mwsw) {
        int32_t switchSum = 0;
        int32_t shiftSum = 0;
        for (int16_t i = 0; i < t.switch_cycle_count; ++i) {
            if (t.switch_cycle[i] < 0 || t.switch_shift[i] < 0) {
                return false;
            }
            switchSum += t.switch_cycle[i];
            shiftSum += t.switch_shift[i];
        }
        if (switchSum <= 0 || shiftSum <= 0) {
            return false;
        }
    }
    return true;
}

RSC_MLE_LAYER* firstOf(MleSchedule& s, LayerKind k) {
    for (int32_t i = 0; i < s.table.layer_count; ++i) {
        if (is(s.table.layers[i], k)) {
            return &s.table.layers[i];
        }
    }
    return nullptr;
}

// The tail entry whose first line is `line` (and mask, when given) hands its lines up to
// `limit` to the footer pass; an entry passed whole is emptied and the search goes on from the
// line after it. Answers the tail entry or -1.
int32_t searchNozzle(MleSchedule& s, const RSC_MLE_LAYER& tail, int32_t a, int32_t line,
                     int32_t limit, int32_t mask, int32_t N, int64_t& looks) {
    const int32_t np = s.table.nozzle_pitch;
    int32_t result = -1;
    for (int32_t guard = 0; guard <= s.tail_count; ++guard) {
        LayerWalk w(tail, tail.start + N);
        w.seek(a);
        int32_t hit = -1;
        int32_t hitPos = 0;
        for (int32_t x = 0; x < s.tail_count && w.pos() <= tail.end; ++x, w.next()) {
            if (++looks > kMaxFooterSearch) {
                return -1;
            }
            const MleFooterEntry& e = s.tail_table[x];
            if (e.first_nozzle < e.end_nozzle && (mask == 0 || e.mask_number == mask) &&
                w.pos() + e.first_nozzle * np == line) {
                hit = x;
                hitPos = w.pos();
                break;
            }
        }
        if (hit < 0) {
            return result;
        }
        if (result < 0) {
            result = hit;
        }
        MleFooterEntry& e = s.tail_table[hit];
        const int32_t m = (limit - hitPos) / np;
        if (m < e.end_nozzle) {
            e.first_nozzle = static_cast<int16_t>(std::max<int32_t>(m, e.first_nozzle));
            return result;
        }
        line = hitPos + e.end_nozzle * np;
        mask = e.mask_number;
        e.first_nozzle = e.end_nozzle;
    }
    return result;
}

bool makeFooterTable(MleSchedule& s, const RSC_MLE_LAYER& footer, const RSC_MLE_LAYER& tail,
                     int32_t a, int32_t N) {
    int64_t looks = 0;
    {
        LayerWalk w(tail, tail.start);
        w.seek(a);
        for (int32_t m = 0; m < s.tail_count; ++m, w.next()) {
            s.tail_table[m] = {w.first(), w.end(), static_cast<int8_t>(w.mask()),
                               static_cast<int8_t>(w.overlap())};
        }
    }
    const int32_t np = s.table.nozzle_pitch;
    LayerWalk w(footer, footer.start + N);
    for (int32_t d = 0; d < s.footer_allocated && w.pos() <= footer.end; ++d, w.next()) {
        for (int32_t f = w.first(); f < w.end(); ++f) {
            const int32_t x =
                searchNozzle(s, tail, a, w.pos() + f * np, w.pos() + w.end() * np, 0, N, looks);
            if (x >= 0) {
                s.footer_table[d] = {static_cast<int16_t>(f), w.end(), s.tail_table[x].mask_number,
                                     s.tail_table[x].overlap_number};
                break;
            }
        }
    }
    return looks <= kMaxFooterSearch;
}

void updateNozzle(MleSchedule& s, const RSC_MLE_LAYER& footer, int32_t line, int32_t mask,
                  int32_t overlap) {
    const int32_t np = s.table.nozzle_pitch;
    LayerWalk w(footer, footer.start);
    for (int32_t d = 0; d < s.footer_allocated && w.pos() <= footer.end; ++d, w.next()) {
        MleFooterEntry& e = s.footer_table[d];
        if (e.mask_number == mask && e.overlap_number != overlap && e.first_nozzle < e.end_nozzle &&
            (line - w.pos()) % np == 0) {
            e.first_nozzle = static_cast<int16_t>(
                std::min<int32_t>(e.first_nozzle, std::max(0, (line - w.pos()) / np)));
            return;
        }
    }
}

// The repairs of a table with MWSW and footer passes: the footer takes over the lines of the
// normal passes that reach it and that no MWSW pass shares.
void repairWithMwsw(MleSchedule& s, const RSC_MLE_LAYER& footer, int32_t passCycle) {
    RSC_MLE_LAYER* g = firstOf(s, LayerKind::Normal);
    RSC_MLE_LAYER* h = firstOf(s, LayerKind::Mwsw);
    if (g == nullptr || h == nullptr) {
        return;
    }
    RSC_MLE_LAYER* p3 = firstOf(s, LayerKind::UpperPol);
    RSC_MLE_LAYER* p4 = firstOf(s, LayerKind::LowerPol);
    RSC_MLE_LAYER* p7 = firstOf(s, LayerKind::MwswPol7);
    p3 = p3 ? p3 : g;
    p4 = p4 ? p4 : g;
    p7 = p7 ? p7 : h;
    const int32_t np = s.table.nozzle_pitch;
    auto reaches = [&](int32_t m) {
        LayerWalk w(*g, g->start);
        w.seek(m);
        LayerWalk w4(*p4, p4->start);
        w4.seek(m);
        return w.pos() + (w4.end() - 1) * np >= s.footer_start;
    };
    int32_t m = s.normal_count;
    if (!reaches(m)) {
        return;
    }
    while (m > 0 && reaches(m)) {
        --m;
    }
    if (m == 0) {
        return;
    }
    LayerWalk wn(*g, g->start);
    wn.seek(m + 1);
    for (; wn.pos() <= g->end; wn.next()) {
        bool shared = false;
        for (LayerWalk wh(*h, h->start); wh.pos() <= h->end && !shared; wh.next()) {
            shared = wh.mask() == wn.mask() && wh.overlap() != wn.overlap() &&
                     (wh.pos() - wn.pos()) % np == 0;
        }
        if (!shared) {
            LayerWalk w3(*p3, p3->start);
            w3.seek(wn.k());
            updateNozzle(s, footer, wn.pos() + w3.first() * np, wn.mask(), wn.overlap());
        }
    }
    if (s.mwsw_count < passCycle) {
        for (LayerWalk wh(*h, h->start); wh.pos() <= h->end; wh.next()) {
            LayerWalk w7(*p7, p7->start);
            w7.seek(wh.k());
            int32_t line = wh.pos() + w7.first() * np;
            LayerWalk wg(*g, g->start);
            wg.seek(m + 1);
            for (; wg.pos() <= g->end; wg.next()) {
                if (wg.mask() == wh.mask() && wg.overlap() != wh.overlap() &&
                    (wg.pos() - wh.pos()) % np == 0) {
                    LayerWalk w4(*p4, p4->start);
                    w4.seek(wg.k());
                    line = std::max(line, wg.pos() + w4.end() * np);
                    break;
                }
            }
            updateNozzle(s, footer, line, wh.mask(), wh.overlap());
        }
    }
}

// Without footer passes the last region ends with its last pass whose first line lies before
// the page end.
void trimRegion(MleSchedule& s, int32_t& count, const RSC_MLE_LAYER& x, LayerKind a, LayerKind b,
                int32_t L, int32_t N) {
    const int32_t np = s.table.nozzle_pitch;
    if (N != 0) {
        int32_t n = 0;
        for (LayerWalk w(x, x.start + N); w.pos() <= x.end; w.next()) {
            ++n;
        }
        count = n;
    }
    for (int32_t f = count; f >= 0; --f) {
        LayerWalk w(x, x.start + N);
        w.seek(f);
        bool prints = false;
        eachLayer(s, [&](const RSC_MLE_LAYER& l) {
            if (is(l, a) || is(l, b)) {
                const int32_t first = l.nozzle_ranges[2 * cyc(f + l.feed_phase, l.feed_count)];
                prints = prints || w.pos() + first * np < L;
            }
        });
        if (prints) {
            count = f + 1;
            return;
        }
    }
}

// The cycle sums and the starts of the layers the page end is placed by.
struct LayerSums {
    int32_t footer_cycle = 0; // sa: the footer cycle's lines
    int32_t switch_cycle = 0; // sb: the switch cycle's lines
    int32_t normal_start = 0, normal_last_feed = 0, footer_start = 0, mwsw_start = 0;
    bool mwsw = false;
};

// Sums each layer's feeds into feed_sum and finds the widest nozzle range (s.nozzle_max).
LayerSums sumLayers(MleSchedule& s) {
    RSC_MLE_TABLE& t = s.table;
    LayerSums m;
    for (int16_t i = 0; i < t.footer_cycle_count; ++i) {
        m.footer_cycle += t.footer_cycle[i];
    }
    for (int16_t i = 0; i < t.switch_cycle_count; ++i) {
        m.switch_cycle += t.switch_cycle[i];
    }
    for (int32_t i = 0; i < t.layer_count; ++i) {
        RSC_MLE_LAYER& l = t.layers[i];
        int32_t sum = 0;
        for (int16_t k = 0; k < l.feed_count; ++k) {
            sum += l.feeds[k];
            s.nozzle_max = std::max(s.nozzle_max, l.nozzle_ranges[2 * k + 1]);
        }
        l.feed_sum = static_cast<int16_t>(sum);
        if (is(l, LayerKind::Normal)) {
            m.normal_start = l.start;
            m.normal_last_feed = l.feeds[l.feed_count - 1];
        } else if (is(l, LayerKind::Footer)) {
            m.footer_start = l.start;
        } else if (is(l, LayerKind::Mwsw)) {
            m.mwsw_start = l.start;
            m.mwsw = true;
        }
    }
    return m;
}

// Where the page end falls within the footer and switch cycles: the offsets the layers' relative
// starts and ends are placed by, and the feed phases of the footer and the MWSW layers.
struct PageEnd {
    int32_t A = 0;  // the normal layers' anchor: the page end less the footer cycle's rest
    int32_t B = 0;  // the footer's offset from A + sf
    int32_t K = 0;  // the MWSW layers' anchor
    int32_t sf = 0; // the footer cycle's entries that fit before the page end
    int32_t q = 0;  // the footer's feed phase
    int32_t w = 0;  // the MWSW layers' shift
    int32_t z = 0;  // the MWSW layers' feed phase
};

RcgCode placePageEnd(const RSC_MLE_TABLE& t, const RSC_MLE_DATA& rsc, const LayerSums& m,
                     int32_t L, PageEnd& e) {
    const int32_t base = t.position_base;
    const int32_t sa = m.footer_cycle;
    int32_t g = 0, h = 0, u = 0, v = 0, tt = 0, c = 0;
    if (!m.mwsw) {
        g = (L - m.normal_start + base + m.footer_start) % sa;
    } else {
        h = (L - m.normal_start + m.normal_last_feed + base + m.mwsw_start) % m.switch_cycle;
        int32_t i = 0;
        while (i < t.switch_cycle_count && h - u >= t.switch_cycle[i]) {
            u += t.switch_cycle[i];
            v += t.switch_shift[i];
            ++i;
        }
        if (i >= t.switch_cycle_count) {
            return RcgCode::BadScheduleTable;
        }
        e.w = t.switch_shift[i];
        e.z = t.switch_phase[i];
        g = (h - u + m.footer_start - m.mwsw_start) % sa;
        while (g - tt >= t.switch_shift[i]) {
            tt += t.switch_shift[i];
            i = i + 1 == t.switch_cycle_count ? 0 : i + 1;
        }
        c = (tt + v) % sa;
    }
    // The footer cycle from its first entry: c lines skipped, then the entries that fit into
    // the rest of g. The second format wraps at the cycle's end; both walks end, since every
    // entry is >= 0, the cycle sums above 0 and c and g - tt stay below that sum.
    const bool cyclic = rsc.cyclic_footer_walk != 0;
    auto nextEntry = [&](int32_t k) { return cyclic && k + 1 == t.footer_cycle_count ? 0 : k + 1; };
    int32_t j = 0;
    while (c > 0 && j < t.footer_cycle_count) {
        c -= t.footer_cycle[j];
        j = nextEntry(j);
    }
    int32_t sf = 0;
    while (j < t.footer_cycle_count && g - sf - tt >= t.footer_cycle[j]) {
        sf += t.footer_cycle[j];
        j = nextEntry(j);
    }
    if (j >= t.footer_cycle_count) {
        return RcgCode::BadScheduleTable;
    }
    e.B = t.footer_offset[j] + (t.footer_follow[j] != 0 ? g - sf : 0);
    e.q = t.footer_phase[j];
    e.A = L - (g - tt);
    e.K = L - h + u;
    e.sf = sf;
    return RcgCode::Ok;
}

// The passes of a layer from line b0 to its end.
int32_t countPasses(const RSC_MLE_LAYER& l, int32_t b0) {
    if (l.end < b0) {
        return 0;
    }
    const int32_t n = l.feed_count;
    int32_t count = ((l.end - b0) / l.feed_sum) * n;
    int32_t pos = b0 + l.feed_sum * (count / n);
    for (int32_t idx = l.feed_phase; pos <= l.end; idx = idx + 1 == n ? 0 : idx + 1) {
        pos += l.feeds[idx];
        ++count;
    }
    return count;
}

// Places every layer on the page (its start and end from the page end, its feed, mask and
// overlap phases) and counts the passes of each region.
RcgCode placeLayers(MleSchedule& s, const PageEnd& e, bool mwsw, int32_t L, int32_t N) {
    RSC_MLE_TABLE& t = s.table;
    const int32_t base = t.position_base;
    // No pass that stands further below the page than the head reaches prints a line of it, so
    // no layer is walked past that line.
    const int32_t lastUseful = L + (-N) + t.nozzle_pitch * s.nozzle_max;
    const RSC_MLE_LAYER* normal = nullptr;
    for (int32_t i = 0; i < t.layer_count; ++i) {
        RSC_MLE_LAYER& l = t.layers[i];
        const LayerKind kind = static_cast<LayerKind>(l.kind);
        const bool mwswKind = kind == LayerKind::Mwsw || kind == LayerKind::MwswPol7 ||
                              kind == LayerKind::MwswPol8;
        if (l.start >= 0) {
            l.start -= base;
        } else if (kind == LayerKind::Footer) {
            l.start += e.B + e.A + e.sf;
        } else if (mwswKind || (kind == LayerKind::Tail && mwsw)) {
            l.start += e.w + e.K;
        } else {
            l.start += e.A;
        }
        if (l.end == 0) {
            l.end = L - 1;
        } else if (l.end > 0) {
            l.end -= base;
        } else if (kind == LayerKind::Footer) {
            l.end += e.B + e.A + e.sf;
        } else if (mwsw && (kind == LayerKind::Normal || kind == LayerKind::UpperPol ||
                            kind == LayerKind::LowerPol)) {
            l.end += e.K;
        } else {
            l.end += e.A + e.sf;
        }
        l.end = std::min(l.end, lastUseful);
        // A layer that starts more than a page and a head above the page is not a weave.
        if (l.start < -(L + t.nozzle_pitch * s.nozzle_max) - (-N)) {
            return RcgCode::BadScheduleTable;
        }
        l.feed_phase = 0;
        l.mask_phase = 0;
        if (kind == LayerKind::Footer) {
            l.feed_phase = static_cast<int16_t>(cyc(e.q, l.feed_count));
        } else if (mwsw && l.kind >= static_cast<int16_t>(LayerKind::Tail)) {
            l.feed_phase = static_cast<int16_t>(cyc(e.z, l.feed_count));
        }
        if (kind == LayerKind::Upper || kind == LayerKind::Normal || kind == LayerKind::Footer ||
            kind == LayerKind::Tail || kind == LayerKind::Mwsw) {
            const int32_t count = countPasses(
                l, l.start + (kind == LayerKind::Footer || kind == LayerKind::Tail ? N : 0));
            switch (kind) {
            case LayerKind::Upper: s.upper_count = count; break;
            case LayerKind::Normal:
                s.normal_count = count;
                s.normal_start = l.start;
                break;
            case LayerKind::Footer:
                s.footer_count = count;
                s.footer_start = l.start;
                break;
            case LayerKind::Mwsw:
                s.mwsw_count = count;
                s.mwsw_start = l.start;
                break;
            default: s.tail_count = count - (mwsw ? s.mwsw_count : s.normal_count); break;
            }
        }
        if (normal != nullptr && (mwswKind || (kind == LayerKind::Tail && mwsw))) {
            l.mask_phase = static_cast<int16_t>(cyc(normal->mask_phase + s.normal_count, normal->mask_count));
            l.overlap_phase =
                static_cast<int16_t>(cyc(normal->overlap_phase + s.normal_count, normal->overlap_count));
        }
        if (kind == LayerKind::Normal) {
            normal = &l;
        }
    }
    return RcgCode::Ok;
}

// The footer table of a schedule with footer passes (built from the tail table, repaired
// against the MWSW passes, cut after its last entry that prints a line of the page); without
// them the last region is trimmed to the page.
RcgCode finishRegions(MleSchedule& s, const Host& host, const RSC_MLE_DATA& rsc, bool mwsw,
                      int32_t L, int32_t N) {
    RSC_MLE_LAYER* footer = firstOf(s, LayerKind::Footer);
    RSC_MLE_LAYER* tail = firstOf(s, LayerKind::Tail);
    if (s.footer_count > 0 && footer != nullptr) {
        s.footer_table = host.alloc<MleFooterEntry>(static_cast<size_t>(s.footer_count));
        if (s.footer_table == nullptr) {
            return RcgCode::NoMemorySchedule;
        }
        s.footer_allocated = s.footer_count;
        if (s.tail_count <= 0 || tail == nullptr) {
            return RcgCode::FooterWithoutTail;
        }
        s.tail_table = host.alloc<MleFooterEntry>(static_cast<size_t>(s.tail_count));
        if (s.tail_table == nullptr) {
            return RcgCode::NoMemorySchedule;
        }
        if (!makeFooterTable(s, *footer, *tail, mwsw ? s.mwsw_count : s.normal_count, N)) {
            return RcgCode::BadScheduleTable;
        }
        if (mwsw && s.mwsw_count > 0) {
            repairWithMwsw(s, *footer, rsc.pass_cycle);
        }
        host.release(s.tail_table);
        const int32_t np = s.table.nozzle_pitch;
        int32_t last = -1;
        LayerWalk fw(*footer, footer->start + N);
        for (int32_t d = 0; d < s.footer_allocated && fw.pos() <= footer->end; ++d, fw.next()) {
            const MleFooterEntry& e = s.footer_table[d];
            if (e.first_nozzle < e.end_nozzle && fw.pos() + e.first_nozzle * np < L) {
                last = d;
            }
        }
        s.footer_count = last + 1 > 0 ? last + 1 : 1;
    } else if (s.mwsw_count != 0) {
        trimRegion(s, s.mwsw_count, *firstOf(s, LayerKind::Mwsw), LayerKind::Mwsw,
                   LayerKind::MwswPol7, L, N);
    } else if (s.normal_count != 0) {
        trimRegion(s, s.normal_count, *firstOf(s, LayerKind::Normal), LayerKind::Normal,
                   LayerKind::UpperPol, L, N);
    }
    return RcgCode::Ok;
}

} // namespace

// The schedule in its steps: the layers' sums, the head check, the nozzle arrays, the page end
// within the cycles, the layers placed on the page, then the footer table or the trimmed region.
RcgCode CreateSchedule(MleSchedule& s, const Host& host, int32_t L, int32_t N,
                       MleScheduleInfo& info, const RSC_MLE_DATA& rsc, bool allocate) {
    N = std::min(N, 0);
    RSC_MLE_TABLE& t = s.table;
    s.print_to = L;
    s.upper_count = s.normal_count = s.footer_count = s.tail_count = s.mwsw_count = 0;
    s.nozzle_max = 0;
    if (!usable(t)) {
        return RcgCode::BadScheduleTable;
    }
    const LayerSums sums = sumLayers(s);
    // A nozzle range past the head's nozzles names nozzles the head does not have; a head
    // longer than kMaxHeadSpan rasters does not exist.
    if (s.nozzle_max < 1 || s.nozzle_max > rsc.head.nozzles_per_row ||
        int32_t{t.nozzle_pitch} * (s.nozzle_max - 1) > kMaxHeadSpan) {
        return RcgCode::BadScheduleTable;
    }
    if (allocate) {
        info.nozzle_index = host.alloc<int32_t>(static_cast<size_t>(s.nozzle_max));
        info.nozzle_state = host.alloc<uint8_t>(static_cast<size_t>(s.nozzle_max));
        info.nozzle_value = host.alloc<int16_t>(static_cast<size_t>(s.nozzle_max));
        if (info.nozzle_index == nullptr || info.nozzle_state == nullptr ||
            info.nozzle_value == nullptr) {
            return RcgCode::NoMemorySchedule;
        }
    }
    PageEnd end;
    if (RcgCode code = placePageEnd(t, rsc, sums, L, end); code != RcgCode::Ok) {
        return code;
    }
    if (RcgCode code = placeLayers(s, end, sums.mwsw, L, N); code != RcgCode::Ok) {
        return code;
    }
    if (!allocate) {
        return RcgCode::Ok;
    }
    return finishRegions(s, host, rsc, sums.mwsw, L, N);
}

} // namespace hl::rcg
