// Pass planning of the microweave engine: feed rules, pass records, the microweave start, head
// simulation and the head driver.
#include "microweave/MwInternal.h"
#include "microweave/MwLayout.h"

#include <algorithm>
#include <limits>

namespace hl::mw::detail {

namespace L = hl::mw::layout;

// Plans the passes of the print head down a page: where each pass stands in rasters, which status
// it belongs to and when no pass is left. SetUpPassRecords fills the records in g.proc, and
// SetUpLimits then derives limits and simulated positions from them. After that nextHead moves
// g.head and the counters in g.status by one pass, with Advance changing status when one is used
// up, and PlaceHead settles the position and assigns nozzles. Feed and FeedSum supply the head
// movement for both setup and stepping.
int32_t HeadSpan(const MW_DATA_REC& d) {
    return d.nzl_main + d.nzl_pol + d.nzl_skip + d.nzl_pol2;
}
int32_t NozzleTotal(const MW_DATA_REC& d) {
    return HeadSpan(d) + d.nzl_spare;
}
// Reads just the first entry of color_order, so the answer is the largest offset only while that
// order puts the colour with the greatest offset first.
int32_t LargestOffset(const INIT_REC& ini) {
    return ini.color_offset[size_t(ini.color_order[0])];
}

namespace {

// The C++ remainder takes the sign of a, which would give a negative index into a pattern. With n
// = 4, a = -1 gives 3 here.
int32_t positiveMod(int32_t a, int32_t n) {
    int32_t r = a % n;
    return r < 0 ? r + n : r;
}

// Feed rules call each other (-4, -7, -11); a loop between statuses is refused.
pd::PdCode feedAt(UNI_MW_GLOBAL& g, int32_t s, int32_t a, int32_t& feed, int depth) {
    // The depth bound ends a loop between statuses, such as an earlier-rule and a later-rule that
    // point at each other. `feed` is written only on success, so a failure leaves the caller's
    // value alone.
    if (s < 0 || s >= kStatusCount || depth > kStatusCount) {
        return pd::kPdMwFeed;
    }
    const MWTPROC_REC& p = g.proc[size_t(s)];
    const MW_DATA_REC& d = g.data[size_t(s)];
    int32_t f = 0;
    switch (p.feed_kind) {
    case kFeedOne:
        f = 1;
        break;
    case kFeedThree:
        f = 3;
        break;
    case kFeedFive:
        f = 5;
        break;
    case kFeedMicroweave:
        // Header and footer borrow the feed of the microweave status for the same pass number.
        // That status may follow another rule, a pattern for instance, which is why the call goes
        // through feedAt again.
        if (s == kStatusHeader || s == kStatusFooter) {
            return feedAt(g, kStatusMicroweave, a, feed, depth + 1);
        }
        if (s != kStatusMicroweave && s != kStatusExtended) {
            return pd::kPdMwFeed;
        }
        f = d.nzl_main;
        break;
    case kFeedPattern:
        if (p.feed_pattern.count <= 0) {
            return pd::kPdMwFeed;
        }
        // The pattern repeats without end: with three values, pass 4 takes index 1 and pass -1
        // takes index 2.
        f = p.feed_pattern.values[size_t(positiveMod(a, p.feed_pattern.count))];
        break;
    case kFeedOverlapStep:
        if (d.overlap <= 0) {
            return pd::kPdMwFeed;
        }
        // One raster every `overlap` passes, otherwise no movement. With an overlap of 4 the feed
        // is 1 at passes 0, 4, 8; in the header status it comes one pass sooner, at 3, 7, 11.
        f = (a + (s == kStatusHeader ? 1 : 0)) % d.overlap == 0 ? 1 : 0;
        break;
    case kFeedEarlier:
        // The nearest status below that has passes supplies the feed, asked with the same pass
        // number.
        for (int32_t t = s - 1; t >= 0; --t) {
            if (g.proc[size_t(t)].pass_count > 0) {
                return feedAt(g, t, a, feed, depth + 1);
            }
        }
        return pd::kPdMwFeed;
    case kFeedNozzleMain:
        f = d.nzl_main;
        break;
    case kFeedNone:
    case kFeedNoneAlt:
        f = 0;
        break;
    case kFeedLater:
        // Status 0 is refused here rather than allowed to look ahead.
        if (s >= 1) {
            for (int32_t t = s + 1; t < kStatusCount; ++t) {
                if (g.proc[size_t(t)].pass_count > 0) {
                    return feedAt(g, t, a, feed, depth + 1);
                }
            }
        }
        return pd::kPdMwFeed;
    default:
        return pd::kPdMwFeed;
    }
    if (f < 0) {
        return pd::kPdMwFeed;
    }
    feed = f;
    return pd::kPdOk;
}

// Only the upper bound needs a test, since feedAt refuses negative feeds and the sums therefore
// never fall below zero.
pd::PdCode storeSum(int64_t sum, int32_t& out) {
    if (sum > std::numeric_limits<int32_t>::max()) {
        return pd::kPdMwFeed;
    }
    out = int32_t(sum);
    return pd::kPdOk;
}

// Feeds summed pass by pass are bounded; a longer run would only come from a plan to the page
// end, whose sum no rule asks for.
constexpr int32_t kMaxSummedPasses = 1 << 20;

} // namespace

pd::PdCode Feed(UNI_MW_GLOBAL& g, int32_t status, int32_t pass, int32_t& feed) {
    return feedAt(g, status, pass, feed, 0);
}

// Adds the feeds of passes `first` to `end` - 1. Rules with a constant feed are multiplied out, so
// even a count that stands for the page end costs no loop: a feed of 3 over passes 2 to 7 with
// `end` 7 is 5 * 3 = 15. Other rules are added pass by pass. An empty or reversed range is a
// success with a sum of 0, so callers may pass a pass count less one even when the count is 0.
pd::PdCode FeedSum(UNI_MW_GLOBAL& g, int32_t s, int32_t first, int32_t end, int32_t& sum) {
    if (s < 0 || s >= kStatusCount) {
        return pd::kPdMwFeed;
    }
    sum = 0;
    if (end <= first) {
        return pd::kPdOk;
    }
    const int32_t kind = g.proc[size_t(s)].feed_kind;
    const int64_t n = int64_t(end) - first;
    int32_t f = 0;
    switch (kind) {
    case kFeedNone:
    case kFeedNoneAlt:
        return pd::kPdOk;
    case kFeedOne:
    case kFeedThree:
    case kFeedFive:
    case kFeedNozzleMain:
        if (const pd::PdCode code = Feed(g, s, first, f); code != pd::kPdOk) {
            return code;
        }
        return storeSum(n * f, sum);
    case kFeedMicroweave:
        if (s == kStatusHeader || s == kStatusFooter) {
            // The whole range is handed on, so the rule of the microweave status decides whether
            // it is multiplied or added up.
            return FeedSum(g, kStatusMicroweave, first, end, sum);
        }
        if (s != kStatusMicroweave && s != kStatusExtended) {
            return pd::kPdMwFeed;
        }
        if (const pd::PdCode code = Feed(g, s, first, f); code != pd::kPdOk) {
            return code;
        }
        return storeSum(n * f, sum);
    default:
        break;
    }
    if (n > kMaxSummedPasses) {
        return pd::kPdMwFeed;
    }
    int64_t total = 0;
    for (int32_t a = first; a < end; ++a) {
        if (const pd::PdCode code = Feed(g, s, a, f); code != pd::kPdOk) {
            return code;
        }
        total += f;
    }
    return storeSum(total, sum);
}

// Fills `positions` with the head positions of 2 * overlap * pitch passes, for example 16 for an
// overlap of 2 and a pitch of 4. They begin at the start of the feed source and use its feeds, not
// those of status s, so the source's start position must be final by now. Step i uses the feed of
// pass first_pass + i - 1.
pd::PdCode Simulate(UNI_MW_GLOBAL& g, int32_t s, int32_t first_pass) {
    MWTPROC_REC& rec = g.proc[size_t(s)];
    int32_t src = rec.feed_source;
    if (src < 0 || src >= kStatusCount) {
        return pd::kPdFailure;
    }
    const MWTPROC_REC& source = g.proc[size_t(src)];
    int64_t n = 2 * int64_t(g.data[size_t(s)].overlap) * g.init.nozzle_pitch;
    if (n < 0 || n > kMaxPositions) {
        return pd::kPdFailure;
    }
    rec.position_count = int32_t(n);
    int64_t pos = source.start_pos;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            int32_t f = 0;
            if (const pd::PdCode code = Feed(g, src, first_pass + i - 1, f); code != pd::kPdOk) {
                return code;
            }
            pos += f;
        }
        if (pos > std::numeric_limits<int32_t>::max()) {
            return pd::kPdFailure;
        }
        rec.positions[size_t(i)] = int32_t(pos);
    }
    return pd::kPdOk;
}

// Tells whether the candidate head positions bring enough nozzles over each target raster. The
// last `pitch` targets need the full overlap, and each group of `pitch` before them needs one hit
// less. With 8 targets, a pitch of 4 and an overlap of 2, targets 0 to 3 need one hit and 4 to 7
// need two.
bool CoverageHolds(const UNI_MW_GLOBAL& g, std::span<const int32_t> targets,
                   std::span<const int32_t> candidates) {
    const MW_DATA_REC& d = g.data[kStatusMicroweave];
    const int32_t pitch = g.init.nozzle_pitch;
    const int32_t k = int32_t(targets.size());
    // A longer list is answered as covered without being looked at; microweaveStart refuses such
    // sizes before it asks.
    if (k > kMaxCoverage) {
        return true;
    }
    const int32_t lo = d.nzl_skip;
    const int32_t hi = NozzleTotal(d) - 1;
    for (int32_t l = 0; l < k; ++l) {
        int32_t need = d.overlap - (k - 1 - l) / pitch;
        int32_t hits = 0;
        for (int32_t c : candidates) {
            int64_t diff = int64_t(targets[size_t(l)]) - c;
            // A candidate reaches a target only when their distance is a whole number of pitches,
            // and the quotient is then the nozzle index. Target 21 with a head at 5 and a pitch of
            // 4 is nozzle 4, which counts if it lies from nzl_skip to the last nozzle.
            if (diff % pitch == 0) {
                int64_t j = diff / pitch;
                hits += (j >= lo && j <= hi) ? 1 : 0;
            }
        }
        if (hits < need) {
            return false;
        }
    }
    return true;
}

namespace {

// An id of -1 means that there is no pattern to load. The two flags let a caller load the feed
// pattern first, since start positions depend on it, and the mask later, once its id is settled.
pd::PdCode loadPatterns(UNI_MW_GLOBAL& g, const DRVDEP* ctx, int32_t s, bool feed, bool mask) {
    MWTPROC_REC& p = g.proc[size_t(s)];
    if (feed && p.feed_pattern.id != -1) {
        auto r = LoadResource(ctx, L::kFeedPatterns);
        if (!r) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code = LoadPattern(r->values(), p.feed_pattern.id, p.feed_pattern);
            code != pd::kPdOk) {
            return code;
        }
    }
    if (mask && p.mask_pattern.id != -1) {
        auto r = LoadResource(ctx, L::kMaskPatterns);
        if (!r) {
            return pd::kPdMissingResource;
        }
        if (const pd::PdCode code = LoadPattern(r->values(), p.mask_pattern.id, p.mask_pattern);
            code != pd::kPdOk) {
            return code;
        }
    }
    return pd::kPdOk;
}

// Works out the pass count and start of a header status. The start is computed from the feeds,
// then replaced in turn by the previous status's end, the roll paper bits and six_phase_b, so the
// last case that applies wins.
pd::PdCode headerRecord(UNI_MW_GLOBAL& g, const DRVDEP* ctx, int32_t s, int32_t feed_source,
                        bool after_previous) {
    INIT_REC& ini = g.init;
    MWTPROC_REC& p = g.proc[size_t(s)];
    const MW_DATA_REC& d = g.data[size_t(s)];
    const int32_t largest = LargestOffset(ini);
    if (const pd::PdCode code = loadPatterns(g, ctx, s, true, false); code != pd::kPdOk) {
        return code;
    }
    // The rule of kStatusHeader decides for the first header as well, whatever rule that record
    // carries itself.
    const int32_t kind1 = g.proc[kStatusHeader].feed_kind;
    if (kind1 == kFeedNone || kind1 == kFeedNoneAlt) {
        p.pass_count = 0;
        p.start_pos = ini.range_c != kNoRangeStart ? ini.range_c : 0;
    } else {
        if (p.pass_count == kPassCountToDerive) {
            p.pass_count = d.overlap * d.nzl_interval;
        }
        // The first header always sums over overlap * nzl_interval - 1 feeds, even when its pass
        // count was given and differs.
        int32_t n = s == kStatusFirstHeader ? d.overlap * d.nzl_interval - 1 : p.pass_count - 1;
        if (n > kMaxSummedPasses) {
            return pd::kPdFailure;
        }
        int64_t F = 0;
        for (int32_t l = 0; l < n; ++l) {
            int32_t f = 0;
            if (p.feed_pattern.count > 0) {
                f = p.feed_pattern.values[size_t(l % p.feed_pattern.count)];
            } else if (const pd::PdCode code = Feed(g, s, l, f); code != pd::kPdOk) {
                return code;
            }
            F += f;
        }
        // Picks the start so that after n feeds the nozzle at nzl_skip stands at raster
        // nzl_interval - 1, before offset and shift. With an interval of 4, nzl_skip 0 and seven
        // feeds of 1, F is 7 - 4 + 1 = 4; a start of -4 has then moved to 3.
        F += int64_t(d.nzl_interval) * (d.nzl_skip - 1) + 1;
        p.start_pos = ini.range_c != kNoRangeStart ? ini.range_c : int32_t(-F);
    }
    p.start_pos -= largest;
    p.start_pos += ini.header_shift;
    if (after_previous && s > 0) {
        const MWTPROC_REC& prev = g.proc[size_t(s - 1)];
        int32_t sum = 0;
        if (const pd::PdCode code = FeedSum(g, s - 1, 0, prev.pass_count, sum); code != pd::kPdOk) {
            return code;
        }
        // The header begins where the feeds of the previous status end, so that record has to be
        // finished before this one. The start worked out above, with its offset and shift, is
        // dropped.
        p.start_pos = prev.start_pos + sum;
    }
    const int32_t roll = g.settings.roll_paper;
    if (roll & 0x1) {
        p.start_pos = -largest;
        ini.top_offset = int16_t(largest);
        // The feed rule changes after the start has been set, so FeedSum and Feed use the new rule
        // from here on: one raster a pass, or one every `overlap` passes.
        p.feed_kind = d.overlap < 2 ? kFeedOne : kFeedOverlapStep;
    }
    if (roll & 0x8) {
        p.start_pos = -largest;
        ini.top_offset = int16_t(largest);
    }
    if (roll & 0x10) {
        p.start_pos = -ini.appended_b - largest;
        ini.top_offset = 0;
        ini.appended_a += largest;
    }
    if (ini.six_phase_b) {
        p.start_pos = -ini.appended_b - largest;
    }
    if (const pd::PdCode code = loadPatterns(g, ctx, s, false, true); code != pd::kPdOk) {
        return code;
    }
    // Has to follow the mask load, because it widens the loaded mask values in place.
    FinishPassRecord(&g, s, feed_source);
    return pd::kPdOk;
}

// Leaves start_pos alone; for kStatusMicroweave it is set by microweaveStart, which needs the
// header's record.
pd::PdCode microweaveRecord(UNI_MW_GLOBAL& g, const DRVDEP* ctx, int32_t s) {
    MWTPROC_REC& p = g.proc[size_t(s)];
    if (p.pass_count == kPassCountToDerive) {
        p.pass_count = kPassesToPageEnd;
    }
    if (const pd::PdCode code = loadPatterns(g, ctx, s, true, true); code != pd::kPdOk) {
        return code;
    }
    FinishPassRecord(&g, s, s);
    return pd::kPdOk;
}

pd::PdCode footerRecord(UNI_MW_GLOBAL& g, const DRVDEP* ctx) {
    INIT_REC& ini = g.init;
    MWTPROC_REC& p = g.proc[kStatusFooter];
    const MW_DATA_REC& d = g.data[kStatusFooter];
    if (g.proc[kStatusHeader].feed_kind == kFeedNone) {
        p.pass_count = 0;
        p.start_pos = 0;
        return pd::kPdOk;
    }
    if (p.pass_count == kPassCountToDerive) {
        p.pass_count = d.overlap * d.nzl_interval;
    }
    if (const pd::PdCode code = loadPatterns(g, ctx, kStatusFooter, true, false);
        code != pd::kPdOk) {
        return code;
    }
    if (ini.extra_top != 0) {
        int32_t sum = 0;
        // With passes up to the page end there is no last pass to count back from, so the sum
        // stays 0.
        if (p.pass_count != kPassesToPageEnd) {
            if (const pd::PdCode code = FeedSum(g, kStatusFooter, 0, p.pass_count - 1, sum);
                code != pd::kPdOk) {
                return code;
            }
        }
        // Places the last footer pass so that its nozzles end extra_top rasters before the end.
        // With 1000 rasters, 10 nozzles at a pitch of 4, extra_top 20 and feeds of 15 in all, the
        // start is 925 and the last pass stands at 940, reaching to 980.
        p.start_pos =
            ini.raster_count - g.head->nozzle_count * ini.nozzle_pitch - ini.extra_top - sum;
    } else {
        // SetUpLimits replaces this start unless the end rule is kEndRuleSearch.
        p.start_pos = ini.raster_count - d.nzl_interval * HeadSpan(g.data[kStatusMicroweave]);
    }
    if (g.settings.roll_paper & 0x2) {
        ini.extra_offset = 0;
        p.end_rule = kEndRuleSearch;
        p.feed_kind = d.overlap < 2 ? kFeedOne : kFeedOverlapStep;
    }
    // The footer prints with the mask of the microweave status. The id must be copied before the
    // mask is loaded, hence the two separate loads.
    p.mask_pattern.id = g.proc[kStatusMicroweave].mask_pattern.id;
    if (const pd::PdCode code = loadPatterns(g, ctx, kStatusFooter, false, true);
        code != pd::kPdOk) {
        return code;
    }
    FinishPassRecord(&g, kStatusFooter, kStatusFooter);
    return pd::kPdOk;
}

pd::PdCode extendedRecord(UNI_MW_GLOBAL& g, const DRVDEP* ctx) {
    MWTPROC_REC& p = g.proc[kStatusExtended];
    const MW_DATA_REC& d = g.data[kStatusExtended];
    if (g.settings.partial_page && p.feed_pattern.id != -1) {
        return pd::kPdFailure;
    }
    // Whatever rule and feed pattern the record came with are replaced: each extended pass moves
    // by the record's own nzl_main.
    p.feed_kind = kFeedMicroweave;
    p.feed_pattern = MWTPATTERN_REC{};
    p.start_pos = g.init.raster_count - d.nzl_interval * HeadSpan(d);
    if (p.pass_count == kPassCountToDerive) {
        p.pass_count = kPassesToPageEnd;
    }
    if (const pd::PdCode code = loadPatterns(g, ctx, kStatusExtended, false, true);
        code != pd::kPdOk) {
        return code;
    }
    FinishPassRecord(&g, kStatusExtended, kStatusExtended);
    return pd::kPdOk;
}

pd::PdCode singlePassRecord(UNI_MW_GLOBAL& g, const DRVDEP* ctx) {
    MWTPROC_REC& p = g.proc[kStatusMicroweave];
    p.start_pos = 0;
    p.pass_count = kPassesToPageEnd;
    if (const pd::PdCode code = loadPatterns(g, ctx, kStatusMicroweave, true, true);
        code != pd::kPdOk) {
        return code;
    }
    FinishPassRecord(&g, kStatusMicroweave, kStatusMicroweave);
    return pd::kPdOk;
}

// Chooses where the first microweave pass stands. It needs the header's start and pass count, and
// both feed rules, to be set already. If the header has passes, the start follows the last of
// them, by a given distance or by a search for one that leaves no raster short of passes.
pd::PdCode microweaveStart(UNI_MW_GLOBAL& g) {
    INIT_REC& ini = g.init;
    MWTPROC_REC& p1 = g.proc[kStatusHeader];
    MWTPROC_REC& p2 = g.proc[kStatusMicroweave];
    const int32_t pitch = ini.nozzle_pitch;
    if (ini.mw_select != 1) {
        p2.start_pos = 0;
        return pd::kPdOk;
    }
    if (p1.pass_count <= 0) {
        p2.start_pos = ini.range_a != 0 ? ini.range_a - LargestOffset(ini) : p1.start_pos;
        return pd::kPdOk;
    }
    int32_t sum = 0;
    if (const pd::PdCode code = FeedSum(g, kStatusHeader, 0, p1.pass_count - 1, sum);
        code != pd::kPdOk) {
        return code;
    }
    const int32_t last = p1.start_pos + sum;
    // Any other value is the distance from the last header pass: with that pass at 20 and an
    // end_rule of 7, microweave starts at 27.
    if (p2.end_rule != -1 && p2.end_rule != -400) {
        p2.start_pos = last + p2.end_rule;
        return pd::kPdOk;
    }
    int32_t f0 = 0;
    if (const pd::PdCode code = Feed(g, kStatusMicroweave, 0, f0); code != pd::kPdOk) {
        return code;
    }
    const int32_t s0 = last + f0;
    const int64_t n = int64_t(pitch) * g.data[kStatusMicroweave].overlap;
    if (n > kMaxCoverage || n < 0) {
        return pd::kPdFailure;
    }
    p2.start_pos = s0;
    // With more header passes than pitch * overlap, one plain microweave feed after the header is
    // taken without a search.
    if (n < p1.pass_count) {
        return pd::kPdOk;
    }
    std::vector<int32_t> targets(static_cast<size_t>(n)), offsets(targets), cand(targets);
    // Targets are the rasters one pitch past the last nozzle of header pass i, the first ones on
    // its grid that it does not reach. Offsets are the microweave passes relative to their first.
    int64_t t = int64_t(p1.start_pos) + int64_t(g.head->nozzle_count) * pitch;
    int64_t o = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t f = 0;
        if (i > 0) {
            if (const pd::PdCode code = Feed(g, kStatusHeader, i - 1, f); code != pd::kPdOk) {
                return code;
            }
            t += f;
            // The two rules count differently: header feed i - 1 leads out of pass i - 1, while
            // microweave feed i leads into pass i. Microweave feed 0, the move out of the header,
            // is already part of s0.
            if (const pd::PdCode code = Feed(g, kStatusMicroweave, i, f); code != pd::kPdOk) {
                return code;
            }
            o += f;
        }
        targets[size_t(i)] = int32_t(t);
        offsets[size_t(i)] = int32_t(o);
    }
    // Tries starts from s0 downwards, so the largest one that covers the targets wins. With the
    // last header pass at 20 and s0 at 25 it tries 25 to 21 and then fails. s0 itself is tried
    // even when it is not above the last header pass.
    for (int32_t s = s0;; --s) {
        if (s != s0 && s <= last + 1) {
            return pd::kPdMwHead;
        }
        for (size_t i = 0; i < cand.size(); ++i) {
            cand[i] = s + offsets[i];
        }
        if (CoverageHolds(g, targets, cand)) {
            p2.start_pos = s;
            return pd::kPdOk;
        }
        if (s <= last + 1) {
            return pd::kPdMwHead;
        }
    }
}

// Describes the band by the first status that prints. Its start position must be final, so this
// runs after microweaveStart.
void bandRange(UNI_MW_GLOBAL& g, int32_t not_printed) {
    const int32_t kind1 = g.proc[kStatusHeader].feed_kind;
    int32_t first = (kind1 == kFeedNone || kind1 == kFeedNoneAlt) ? kStatusMicroweave
                    : g.proc[kStatusFirstHeader].pass_count <= 0  ? kStatusHeader
                                                                  : kStatusFirstHeader;
    const MWTPROC_REC& p = g.proc[size_t(first)];
    const MW_DATA_REC& d = g.data[size_t(first)];
    const int32_t pitch = g.init.nozzle_pitch;
    g.band.first_pos = p.start_pos;
    g.band.length = pitch * NozzleTotal(d);
    g.band.active = 0;
    g.band.not_printed = 0;
    if (not_printed != kBandComputeNotPrinted) {
        return;
    }
    const int32_t n = g.data[kStatusMicroweave].overlap * pitch;
    int64_t rasters = 0;
    if (p.feed_pattern.count == 0) {
        int32_t f = 0;
        if (Feed(g, first, 0, f) == pd::kPdOk) {
            rasters = int64_t(f) * (n - 1);
        }
    } else {
        // Microweave feed 0 leads into its first pass and is no movement between passes, so its
        // pattern is read from index 1.
        const int32_t base = first == kStatusMicroweave ? 1 : 0;
        for (int32_t i = 0; i <= n - 2; ++i) {
            rasters += p.feed_pattern.values[size_t((i + base) % p.feed_pattern.count)];
        }
    }
    g.band.active = 1;
    // The same sum as in headerRecord, with the pitch in place of the interval: feeds of 7, a
    // pitch of 4 and nzl_skip 0 give 7 - 4 + 1 = 4.
    g.band.not_printed = int32_t(rasters + int64_t(pitch) * d.nzl_skip - pitch + 1);
}

} // namespace

pd::PdCode SetUpPassRecords(UNI_MW_GLOBAL& g, const DRVDEP* ctx, const ModeChoice& choice) {
    for (int32_t s = 0; s < kStatusCount; ++s) {
        g.proc[size_t(s)].status = s;
        // A record feeds itself by default; FinishPassRecord may name another source, as it does
        // for the header.
        g.proc[size_t(s)].feed_source = s;
    }
    if (g.init.mw_select != 1) {
        return singlePassRecord(g, ctx);
    }
    // The records in the order each needs the ones before it.
    const pd::PdCode code =
        g.init.six_phase || g.init.six_phase_b
            ? FirstFailure(
                  [&] {
                      // In this order the first header is complete before the header, which starts
                      // where it ends.
                      return headerRecord(g, ctx, kStatusFirstHeader, kStatusFirstHeader, false);
                  },
                  [&] { return headerRecord(g, ctx, kStatusHeader, kStatusMicroweave, true); },
                  [&] { return microweaveRecord(g, ctx, kStatusMicroweave); },
                  [&] { return footerRecord(g, ctx); }, [&] { return extendedRecord(g, ctx); },
                  [&] { return microweaveRecord(g, ctx, kStatusSecondMicroweave); },
                  [&] { return microweaveStart(g); })
            : FirstFailure(
                  [&] { return microweaveRecord(g, ctx, kStatusMicroweave); },
                  [&] { return headerRecord(g, ctx, kStatusHeader, kStatusMicroweave, false); },
                  [&] { return footerRecord(g, ctx); }, [&] { return microweaveStart(g); },
                  [&] { return extendedRecord(g, ctx); });
    if (code != pd::kPdOk) {
        return code;
    }
    bandRange(g, choice.band_not_printed);
    return pd::kPdOk;
}

// Sets for each status the head position at which it is left and the raster limit. Start positions
// must be set, and the footer's may still change here, which is why the simulation comes last.
pd::PdCode SetUpLimits(UNI_MW_GLOBAL& g) {
    INIT_REC& ini = g.init;
    auto& P = g.proc;
    const int32_t pitch = ini.nozzle_pitch;
    MWTPROC_REC& p3 = P[kStatusFooter];
    if (ini.mw_select != 1) {
        P[kStatusMicroweave].pos_limit = ini.page_rasters;
        P[kStatusMicroweave].raster_limit = ini.page_rasters;
        p3.start_pos = ini.page_rasters;
        return pd::kPdOk;
    }
    if (p3.end_rule != kEndRuleSearch && ini.extra_top == 0) {
        // One nozzle less than in footerRecord: with 1000 rasters, a pitch of 4 and a span of 10
        // the footer starts at 964, where the last nozzle of the span stands at raster 1000.
        p3.start_pos = ini.raster_count - pitch * (HeadSpan(g.data[kStatusMicroweave]) - 1);
    }
    int32_t E = 0;
    const int32_t k3 = p3.feed_kind;
    if (k3 == kFeedMicroweave || k3 == kFeedNone || k3 == kFeedEarlier) {
        E = ini.page_rasters;
        // Start and limit of the footer are now equal, so Advance passes over it and the
        // microweave passes run on to the page end.
        p3.start_pos = ini.page_rasters;
    } else if (p3.pass_count == kPassesToPageEnd) {
        E = ini.page_rasters;
        // Clearing extra_top also keeps nextHead from asking pageEndSkipsFooter.
        ini.extra_top = 0;
    } else {
        int32_t sum = 0;
        if (const pd::PdCode code = FeedSum(g, kStatusFooter, 0, p3.pass_count, sum);
            code != pd::kPdOk) {
            return code;
        }
        E = p3.start_pos + sum;
    }
    for (int32_t s = 0; s <= kStatusFooter; ++s) {
        P[size_t(s)].pos_limit = E;
        bool whole = s == kStatusFooter &&
                     (ini.six_phase || ini.six_phase_b || p3.pass_count == kPassesToPageEnd);
        P[size_t(s)].raster_limit = whole ? ini.page_rasters : ini.raster_count;
    }
    for (int32_t s = kStatusExtended; s < kStatusCount; ++s) {
        P[size_t(s)].raster_limit = ini.page_rasters;
        // Ends the extended status once the nozzle at index nzl_skip has reached the end, rather
        // than nozzle 0.
        P[size_t(s)].pos_limit = std::max(E, ini.page_rasters) - pitch * g.data[size_t(s)].nzl_skip;
    }
    // The first header's feeds lead out of a pass, so its simulation starts with feed 0; the other
    // two start with feed 1, the feed that leads into the second microweave pass.
    return FirstFailure([&] { return Simulate(g, kStatusFirstHeader, 0); },
                        [&] { return Simulate(g, kStatusHeader, 1); },
                        [&] { return Simulate(g, kStatusMicroweave, 1); });
}

// Moves the head to `position`, or on through the statuses until one has passes left and room
// below its limit. Each change starts at pass 0 and at that status's own start, dropping the
// position asked for. On failure cur_status and the head position stay as they were, but
// pass_in_status may already be 0.
pd::PdCode Advance(UNI_MW_GLOBAL& g, int32_t position) {
    STATUS_REC& st = g.status;
    int32_t s = st.cur_status;
    const int32_t before = g.head->position;
    while (st.pass_in_status >= g.proc[size_t(s)].pass_count ||
           position >= g.proc[size_t(s)].pos_limit) {
        ++s;
        if (s >= kStatusCount) {
            return pd::kPdMwNoPass;
        }
        st.pass_in_status = 0;
        position = g.proc[size_t(s)].start_pos;
        // Runs before the loop tests the new position, and is given the position the head had
        // before this step.
        if (s == kStatusExtended && g.proc[size_t(s)].pass_count > 0) {
            if (const pd::PdCode code = ExtendedFirstPass(g, before, position); code != pd::kPdOk) {
                return code;
            }
        }
    }
    st.cur_status = s;
    g.head->position = position;
    return pd::kPdOk;
}

namespace {

// Projects the microweave passes on from h + f until they reach e. With 1000 page rasters,
// extra_top 20, a pitch of 4 and 10 nozzles in all, e is 940; from 900 with feeds of 15 the
// projection ends at 945.
pd::PdCode pageEndSkipsFooter(UNI_MW_GLOBAL& g, int32_t h, int32_t f, bool& skip) {
    const INIT_REC& ini = g.init;
    const MW_DATA_REC& d = g.data[kStatusMicroweave];
    const int32_t pitch = ini.nozzle_pitch;
    const int64_t e = int64_t(ini.page_rasters) - ini.extra_top - int64_t(pitch) * HeadSpan(d) -
                      int64_t(pitch) * d.nzl_spare;
    int64_t pos = int64_t(h) + f;
    for (int32_t a = g.status.pass_in_status + 1; pos < e; ++a) {
        int32_t fa = 0;
        if (const pd::PdCode code = Feed(g, kStatusMicroweave, a, fa); code != pd::kPdOk) {
            return code;
        }
        if (fa <= 0 || a - g.status.pass_in_status > kMaxSummedPasses) {
            break; // the projection cannot reach e
        }
        pos += fa;
    }
    const int32_t last = g.status.last_raster;
    // The footer is skipped when the last raster lies at or past the end of the footer's first
    // head span, or when the projected pass already stands at or past it.
    skip = last >= int64_t(g.proc[kStatusFooter].start_pos) + int64_t(pitch) * HeadSpan(d) ||
           pos >= last;
    return pd::kPdOk;
}

// The step to the next pass; a failure that has no word of its own comes out as it is.
pd::PdCode nextHead(UNI_MW_GLOBAL& g) {
    STATUS_REC& st = g.status;
    HEAD_REC& head = *g.head;
    // Both counters move before anything can fail and are not put back. pass_no has to be -1
    // before the first call, since 0 marks the first pass below.
    ++st.pass_no;
    ++st.pass_in_status;
    const int32_t pitch = g.init.nozzle_pitch;
    pd::PdCode code = pd::kPdOk;
    if (st.pass_no == 0) {
        int32_t s = 0;
        while (s < kStatusCount && !(g.proc[size_t(s)].pass_count > 0 &&
                                     g.proc[size_t(s)].start_pos < g.proc[size_t(s)].pos_limit)) {
            ++s;
        }
        if (s >= kStatusCount) {
            return pd::kPdMwNoPass;
        }
        st.cur_status = s;
        st.pass_in_status = 0;
        head.position = g.proc[size_t(s)].start_pos;
    } else {
        const int32_t cur = st.cur_status;
        const MWTPROC_REC& p = g.proc[size_t(cur)];
        const int32_t h = head.position;
        int32_t f = 0;
        switch (cur) {
        case kStatusFirstHeader:
        case kStatusHeader: {
            // Header positions are summed afresh from the start, so a head position changed in
            // between does not carry over. Once the passes are used up, h is passed on and Advance
            // leaves the status because of the count.
            int32_t pos = h;
            if (st.pass_in_status < p.pass_count) {
                int32_t sum = 0;
                code = FeedSum(g, cur, 0, st.pass_in_status, sum);
                pos = p.start_pos + sum;
            }
            if (code == pd::kPdOk) {
                code = Advance(g, pos);
            }
            break;
        }
        case kStatusMicroweave: {
            if (code = Feed(g, kStatusMicroweave, st.pass_in_status, f); code != pd::kPdOk) {
                break;
            }
            // Without a fixed count, microweave goes on while the next pass would stand before the
            // footer's start.
            bool more = p.pass_count == kPassesToPageEnd
                            ? int64_t(h) + f < g.proc[kStatusFooter].start_pos
                            : st.pass_in_status < p.pass_count;
            if (more) {
                code = Advance(g, h + f);
                break;
            }
            bool skip = false;
            if (g.init.extra_top != 0 && g.settings.page_end) {
                code = pageEndSkipsFooter(g, h, f, skip);
            }
            if (code != pd::kPdOk) {
                break;
            }
            if (skip) {
                // Moving the footer's start to the page end makes the test above hold for later
                // passes too, and raising the limit lets Advance stay in the microweave status.
                g.proc[kStatusFooter].start_pos = g.init.page_rasters;
                g.proc[kStatusMicroweave].pos_limit = g.init.page_rasters;
                code = Advance(g, h + f);
            } else {
                int32_t position = 0;
                code = FooterTransition(g, h, f, position);
                if (code == pd::kPdOk) {
                    head.position = position;
                }
            }
            break;
        }
        case kStatusFooter:
        case kStatusSecondMicroweave: {
            // The second microweave counts its feeds on from the footer: after 8 footer passes,
            // its pass 2 uses feed 10.
            int32_t a = cur == kStatusSecondMicroweave
                            ? g.proc[kStatusFooter].pass_count + st.pass_in_status
                            : st.pass_in_status;
            code =
                FirstFailure([&] { return Feed(g, cur, a, f); }, [&] { return Advance(g, h + f); });
            break;
        }
        case kStatusExtended: {
            code = Feed(g, kStatusExtended, st.pass_in_status, f);
            // No further status is looked for from here: reaching the limit ends the plan and
            // leaves the head where it is.
            if (code == pd::kPdOk && h + f >= p.pos_limit) {
                code = pd::kPdMwNoPass;
            }
            if (code == pd::kPdOk) {
                head.position = h + f;
            }
            break;
        }
        default:
            code = pd::kPdMwNoPass;
        }
    }
    if (code != pd::kPdOk) {
        return code;
    }
    for (NOZZLE_REC& n : head.nozzles) {
        n.raster = head.position + n.index * pitch;
    }
    // The band's first position follows the head once every `pitch` passes and holds still in
    // between.
    if (g.band.active && st.pass_no % pitch == 0) {
        g.band.first_pos = head.position;
    }
    return pd::kPdOk;
}

} // namespace

pd::PdCode NextPass(UNI_MW_GLOBAL& g) {
    const pd::PdCode code = nextHead(g);
    return code != pd::kPdOk && pd::ToMwStatus(code) == pd::kMwErrNone ? pd::kPdMwFeed : code;
}

pd::PdCode PlaceHead(UNI_MW_GLOBAL& g) {
    STATUS_REC& st = g.status;
    HEAD_REC& h = *g.head;
    const INIT_REC& ini = g.init;
    const int32_t cur = st.cur_status;
    // Blank rasters are jumped only at the start of a group of `pitch` passes, so the passes
    // within a group keep their spacing. Footer and second microweave passes are never moved.
    if (g.settings.skip_blank == 1 && cur != kStatusFooter && cur != kStatusSecondMicroweave &&
        st.pass_in_status % ini.nozzle_pitch == 0) {
        // The next position must lie ahead of the last one and on the page. If not, the plan is
        // over when the page end is known; otherwise the caller has to supply more data.
        if (st.head_pos >= st.next_pos || st.next_pos >= ini.page_rasters) {
            return g.settings.page_end ? pd::kPdMwNoPass : pd::kPdMwWaitData;
        }
        // A jump goes no further than the footer's start.
        h.position = std::min(st.next_pos, g.proc[kStatusFooter].start_pos);
    }
    st.head_pos = h.position;
    // Repeats the step from nextHead because the jump may have moved the head; AssignNozzles comes
    // after it.
    for (NOZZLE_REC& n : h.nozzles) {
        n.raster = h.position + n.index * ini.nozzle_pitch;
    }
    return AssignNozzles(g) == pd::kPdOk ? pd::kPdOk : pd::kPdMwHead;
}

} // namespace hl::mw::detail

namespace hl::mw {

using namespace detail;

void FinishPassRecord(UNI_MW_GLOBAL* g, int32_t status, int32_t feed_source) {
    MWTPROC_REC& p = g->proc[size_t(status)];
    if (g->data[size_t(status)].overlap <= 4) {
        for (uint16_t& v : p.mask_pattern.values) {
            // Copies the low byte into the high one, so 0x000F becomes 0x0F0F. A value already
            // doubled comes out unchanged.
            v = uint16_t(v | (v << 8));
        }
    }
    p.feed_source = feed_source;
}

int32_t MwTGet1Move(UNI_MW_GLOBAL* g, int32_t pass, int32_t status, int32_t* feed) {
    if (g == nullptr || feed == nullptr) {
        return 0;
    }
    return Answer(*g, Feed(*g, status, pass, *feed));
}

int32_t MwTGetMove(UNI_MW_GLOBAL* g, int32_t first, int32_t end, int32_t status, int32_t* sum) {
    if (g == nullptr || sum == nullptr) {
        return 0;
    }
    // Passes run up to but not including `end`. The status comes after the range here but before
    // it in FeedSum.
    return Answer(*g, FeedSum(*g, status, first, end, *sum));
}

int32_t MWSetNextHead2(UNI_MW_GLOBAL* g) {
    if (g == nullptr || !g->head) {
        return 0;
    }
    // Calls nextHead rather than NextPass, which would already have turned a code without a word
    // into a feed failure.
    const pd::PdCode code = nextHead(*g);
    const bool withoutWord = code != pd::kPdOk && pd::ToMwStatus(code) == pd::kMwErrNone;
    // A failure without a word of its own reads as a feed failure, unless the word already
    // holds a reason (which it keeps).
    if (withoutWord && g->status.error != pd::kMwErrNone) {
        return 0;
    }
    return Answer(*g, withoutWord ? pd::kPdMwFeed : code);
}

HEAD_REC* MWGetCurrentHead2(UNI_MW_GLOBAL* g, HEAD_REC* head) {
    if (g == nullptr || !g->head) {
        return nullptr;
    }
    (void)head;
    // The answer points at the engine's own head record, which g owns and the next step
    // overwrites; the `head` argument is not used.
    return Answer(*g, PlaceHead(*g)) != 0 ? g->head.get() : nullptr;
}

} // namespace hl::mw
