// Footer transition of the microweave engine: where the footer starts when the main microweave
// ends, how many passes it has, and where the second microweave and the extended microweave begin.
#include "microweave/MwInternal.h"

#include <algorithm>
#include <initializer_list>

namespace hl::mw::detail {

namespace {

bool is(int32_t v, std::initializer_list<int32_t> l) {
    return std::find(l.begin(), l.end(), v) != l.end();
}

// Gives a remainder in 0 .. n - 1 for a negative `a` too: mod(-1, 5) is 4, where `%` alone gives
// -1. A modulus of 0 or less answers 0 instead of dividing, so an empty pattern's count may be
// passed straight in.
int32_t mod(int32_t a, int32_t n) {
    return n <= 0 ? 0 : ((a % n) + n) % n;
}

// Value i takes the old value (i + k) modulo count.
void rotate(MWTPATTERN_REC& p, int32_t k) {
    if (p.count <= 0) {
        return;
    }
    // {5, 7, 9} turned by 1 becomes {7, 9, 5}. The whole of `values` turns while `k` is reduced by
    // `count`, so the two lengths have to agree. The plan is changed in place: a second call turns
    // it further.
    std::rotate(p.values.begin(), p.values.begin() + mod(k, p.count), p.values.end());
}

// Lowest footer start from the current one up to h + f + pitch * skip whose passes, with the
// microweave's, cover the rasters the microweave leaves.
pd::PdCode positionSearch(UNI_MW_GLOBAL& g, int32_t h, int32_t f, int32_t p, int32_t& result) {
    // The period is pitch times overlap passes. The bound check comes before the vectors are
    // sized, because a negative period would turn into a huge size_t.
    INIT_REC& ini = g.init;
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    const int32_t pitch = ini.nozzle_pitch;
    const int32_t n = pitch * g.data[kStatusMicroweave].overlap;
    if (n > kMaxCoverage || n <= 0) {
        return pd::kPdFailure;
    }
    // The skip is that of the current status; singleFooter has already switched it to the footer,
    // so the footer's skip counts here.
    const int32_t B = h + f + pitch * g.data[size_t(g.status.cur_status)].nzl_skip;
    std::vector<int32_t> targets(static_cast<size_t>(n)), offsets(targets), cand(targets);
    // `t` runs through the positions the microweave would take from B on, `o` through the footer's
    // feeds relative to its own start. Pass 0 adds no feed to either, so the footer's feed 0 is
    // not part of the offsets.
    int64_t t = B;
    int64_t o = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t fd = 0;
        if (i > 0) {
            if (const pd::PdCode code = Feed(g, kStatusMicroweave, p + i, fd); code != pd::kPdOk) {
                return code;
            }
            t += fd;
            if (const pd::PdCode code = Feed(g, kStatusFooter, i, fd); code != pd::kPdOk) {
                return code;
            }
            o += fd;
        }
        int64_t ti = t;
        // Folds a position beyond the page back by whole pitches, which keeps its phase: with 1000
        // rasters and pitch 4, 1002 becomes 998.
        while (ti >= ini.raster_count) {
            ti -= pitch;
        }
        targets[size_t(i)] = int32_t(ti);
        offsets[size_t(i)] = int32_t(o);
    }
    const int32_t old = p3.start_pos;
    // A planned start already beyond the search range is answered unchanged, and the plan is not
    // touched.
    if (old > B) {
        result = old;
        return pd::kPdOk;
    }
    // Ascending order makes the first hit the lowest start. Starts before the planned one are not
    // tried.
    for (int32_t k = old; k <= B; ++k) {
        for (size_t i = 0; i < cand.size(); ++i) {
            cand[i] = k + offsets[i];
        }
        if (CoverageHolds(g, targets, cand)) {
            // A partial page keeps its planned start; only the raster limit moves by the distance
            // found.
            if (!g.settings.partial_page) {
                p3.start_pos += k - old;
            }
            p3.raster_limit += k - old;
            result = k;
            return pd::kPdOk;
        }
    }
    // Nothing fitted: B + 1 lies outside the searched range, and the plan has not been shifted.
    result = B + 1;
    return pd::kPdOk;
}

// Guards the rules that divide by the footer feed: a zero feed would divide by zero and a negative
// one would run backwards.
pd::PdCode footerPassCountPositive(int32_t d) {
    return d > 0 ? pd::kPdOk : pd::kPdMwFeed;
}

// Footer feed and pass count of the single-footer rule below 100, by the footer's mode index.
pd::PdCode modeRule(UNI_MW_GLOBAL& g, int32_t s0, int32_t d, int32_t f, int32_t& feed) {
    INIT_REC& ini = g.init;
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    const int32_t mi = g.data[kStatusFooter].mode_index;
    // A reference into the engine state, so the rules that shorten it also change what
    // ExtendedFirstPass reads later.
    int32_t& rest = ini.rest_rasters;
    int32_t f2 = 0;
    // Only these modes start with a microweave feed, so only they can fail on fetching it.
    // Branches that do not set `pass_count` keep the planned one.
    if (is(mi, {3, 74, 27, 58, 59, 63, 68, 86})) {
        if (const pd::PdCode code = Feed(g, kStatusMicroweave, s0, f2); code != pd::kPdOk) {
            return code;
        }
    }
    if (is(mi, {3, 74})) {
        feed = f2 - 6;
    } else if (is(mi, {4, 28, 72, 75})) {
        feed = d;
        // The first 7 remaining rasters need no extra pass, each further one adds a pass: 20 left
        // gives 13 and so 44 passes, 7 or fewer gives 31.
        rest = std::max(rest - 7, 0);
        p3.pass_count = rest + 31;
    } else if (is(mi, {8, 76})) {
        feed = 11;
        p3.pass_count = 16;
    } else if (mi == 10) {
        if (const pd::PdCode code = footerPassCountPositive(d); code != pd::kPdOk) {
            return code;
        }
        feed = d;
        // Beyond the first raster, every full feed adds one pass to the base of 16: with 20 left
        // and a feed of 5, 19 / 5 = 3 makes 19 passes. With nothing left or a negative rest the
        // count stays 16.
        p3.pass_count = (std::max(rest, 1) - 1) / d + 16;
    } else if (is(mi, {27, 58, 59, 63, 68, 86})) {
        feed = f2;
    } else if (is(mi, {29, 52, 53, 70})) {
        if (const pd::PdCode code = footerPassCountPositive(d); code != pd::kPdOk) {
            return code;
        }
        feed = d;
        p3.pass_count = (std::max(rest, 1) - 1) / d + 11;
    } else if (mi == 30) {
        feed = d;
        // Same scheme as for mode 4 with other constants: 20 left becomes 15 and gives 38 passes.
        rest = std::max(rest - 5, 0);
        p3.pass_count = rest + 23;
    } else if (mi == 47) {
        feed = 13;
        p3.pass_count = 16;
    } else if (is(mi, {55, 56})) {
        if (const pd::PdCode code = footerPassCountPositive(d); code != pd::kPdOk) {
            return code;
        }
        feed = d;
        // A rest below 6 counts as 6, so with a feed of 5 the count is at least 5 / 5 + 5 = 6.
        p3.pass_count = (std::max(rest, 6) - 1) / d + 5;
    } else if (is(mi, {62, 69})) {
        feed = 45;
    } else if (is(mi, {81, 83})) {
        feed = f - ini.nozzle_pitch;
    } else {
        return pd::kPdMwFeed;
    }
    return pd::kPdOk;
}

// Footer feed and pass count of the end rules 101 to 115.
pd::PdCode endRule(UNI_MW_GLOBAL& g, int32_t rule, int32_t h, int32_t f, int32_t p, int32_t d,
                   int32_t& feed) {
    INIT_REC& ini = g.init;
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    const int32_t pitch = ini.nozzle_pitch;
    // `R` keeps the rest as FooterTransition set it, for rules 108 to 113; the stored value is
    // reduced by pitch - 1, not below 0, and rules 101 and 102 divide that one. With pitch 4, a
    // rest of 20 is stored as 17.
    const int32_t R = ini.rest_rasters;
    ini.rest_rasters = R < pitch ? 0 : R - pitch + 1;
    const int32_t P = pitch * g.data[kStatusFooter].overlap;
    const int32_t rest = ini.rest_rasters;
    int32_t q = 0;
    switch (rule) {
    case 101:
    case 102:
        if (d <= 0) {
            return pd::kPdMwFeed;
        }
        feed = d;
        // One full mask period plus a pass for each full feed in the rest: P = 8, rest 17 and feed
        // 5 give 11 passes for rule 102 and 10 for rule 101.
        p3.pass_count = P + rest / d - (rule == 101 ? 1 : 0);
        return pd::kPdOk;
    case 103:
        if (P <= 0) {
            return pd::kPdMwFeed;
        }
        p3.pass_count = P;
        // The feed is picked by the pass number of the whole page, not by the pass within the
        // microweave.
        return Feed(g, kStatusFooter, mod(g.status.pass_no, P), feed);
    case 104:
    case 114:
    case 115:
        return Feed(g, kStatusFooter, 0, feed);
    case 105:
        feed = f - pitch;
        return pd::kPdOk;
    case 106:
        if (const pd::PdCode code = Feed(g, kStatusFooter, 0, feed); code != pd::kPdOk) {
            return code;
        }
        ++feed;
        return pd::kPdOk;
    case 107: {
        int32_t sum = 0;
        // The first feed is solved backwards from the page end: h + feed + sum comes to
        // raster_count + pitch - appended_b - 1. The planned pass count has to be valid here, and
        // a result of 0 or less means the footer does not fit.
        if (const pd::PdCode code = FeedSum(g, kStatusFooter, 0, p3.pass_count - 1, sum);
            code != pd::kPdOk) {
            return code;
        }
        feed = ini.raster_count + pitch - ini.appended_b - sum - h - 1;
        return feed > 0 ? pd::kPdOk : pd::kPdMwFeed;
    }
    case 108:
        if (const pd::PdCode code = Feed(g, kStatusMicroweave, p - 1, q); code != pd::kPdOk) {
            return code;
        }
        // Picks a feed whose parity is opposite to that of the preceding microweave feed, near the
        // rest. After 13, rests of 20 and 21 both give 20; after 12 they give 19 and 21. When the
        // rest is too small, the feed is 1 whatever the parity.
        if (q % 2 != 0) {
            feed = R <= 1 ? 1 : (R % 2 != 0 ? R - 1 : R);
        } else {
            feed = R % 2 == 0 ? (R <= 0 ? 1 : R - 1) : R;
        }
        p3.pass_count = P;
        return pd::kPdOk;
    case 109:
        feed = std::max(R - 1, 1);
        p3.pass_count = P;
        return pd::kPdOk;
    case 110:
        // 82 and 83 are exceptions to R - 2 and have to be tested before it: they give 79 and 82,
        // while 84 gives 82 by the general form.
        feed = R < 3 ? 1 : R == 82 ? 79 : R == 83 ? 82 : R - 2;
        p3.pass_count = P;
        return pd::kPdOk;
    case 111:
        feed = R;
        return pd::kPdOk;
    case 112:
        feed = R <= 3 ? 3 : R - 1;
        return pd::kPdOk;
    case 113:
        // Differs from rule 112 only at a rest of 3, which gives 2 here and 3 there.
        feed = R <= 2 ? 3 : R - 1;
        return pd::kPdOk;
    default:
        return pd::kPdMwFeed;
    }
}

// Ends the footer at its start plus the feeds of its passes. Start and pass count have to be final
// before the call; neither is followed if it changes later.
pd::PdCode footerLimit(UNI_MW_GLOBAL& g) {
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    int32_t sum = 0;
    if (const pd::PdCode code = FeedSum(g, kStatusFooter, 0, p3.pass_count, sum);
        code != pd::kPdOk) {
        return code;
    }
    p3.pos_limit = p3.start_pos + sum;
    return pd::kPdOk;
}

// Plans a footer with no second microweave behind it. `h` is the current head position and h + f
// the next one the microweave would take. The end rule chooses between the search, the mode table
// and rules 101 to 115; the followers are then placed and simulated. A failure can leave the plan
// partly changed.
pd::PdCode singleFooter(UNI_MW_GLOBAL& g, int32_t h, int32_t f, int32_t p, int32_t& position) {
    INIT_REC& ini = g.init;
    STATUS_REC& st = g.status;
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    // The status changes before the rules run because positionSearch reads it; the search branch
    // may set it back to the microweave.
    st.cur_status = kStatusFooter;
    st.pass_in_status = 0;
    int32_t s0 =
        g.proc[kStatusHeader].feed_kind == kFeedPattern ? g.proc[kStatusHeader].pass_count - 1 : 0;
    // Continues the footer's feed index from the passes already planned by pattern: 8 header
    // passes and p = 5 give 7 + 5 = 12. A phase without a feed pattern contributes 0.
    s0 += g.proc[kStatusMicroweave].feed_kind == kFeedPattern ? p : 0;
    int32_t d = 0;
    if (const pd::PdCode code = Feed(g, kStatusFooter, s0, d); code != pd::kPdOk) {
        return code;
    }
    const int32_t rule = p3.end_rule;
    bool search = false;
    if (rule == kEndRuleSearch) {
        if (ini.bottom_trim == 1) {
            int32_t d0 = 0;
            if (const pd::PdCode code = Feed(g, kStatusFooter, 0, d0); code != pd::kPdOk) {
                return code;
            }
            // The larger of the footer's first feed and rest - 1: a first feed of 10 with 30
            // rasters left gives 29, with 11 left it stays 10.
            int32_t feed = d0 + 1 < ini.rest_rasters ? ini.rest_rasters - 1 : d0;
            p3.pass_count = ini.nozzle_pitch * g.data[kStatusFooter].overlap;
            position = h + feed;
            p3.start_pos = position;
            if (const pd::PdCode code = footerLimit(g); code != pd::kPdOk) {
                return code;
            }
        } else if (ini.bottom_trim == 0) {
            search = true;
            int32_t k = 0;
            if (const pd::PdCode code = positionSearch(g, h, f, p, k); code != pd::kPdOk) {
                return code;
            }
            // The footer cannot start at the next position yet, so the microweave makes one more
            // pass there and the start is put 2 rasters beyond it.
            if (h + f < k) {
                st.cur_status = kStatusMicroweave;
                st.pass_in_status = p;
                // Has to be computed before `start_pos` is overwritten. With h + f = 1013 and a
                // start moved by the search from 1005 to 1020, `l` is -5; the raster limit,
                // already raised by 15, ends up 10 higher, just as the start goes from 1005 to
                // 1015.
                int32_t l = h + f - p3.start_pos + 2;
                p3.raster_limit += l;
                p3.pos_limit += l;
                if (!g.settings.partial_page) {
                    p3.start_pos = h + f + 2;
                }
                position = h + f;
            } else {
                position = k;
            }
        } else {
            return pd::kPdMwFeed;
        }
    } else if (rule < kEndRuleSearch) {
        int32_t feed = 0;
        if (const pd::PdCode code = modeRule(g, s0, d, f, feed); code != pd::kPdOk) {
            return code;
        }
        position = h + feed;
        p3.start_pos = position;
        if (const pd::PdCode code = footerLimit(g); code != pd::kPdOk) {
            return code;
        }
    } else if (rule <= 115) {
        int32_t feed = 0;
        if (const pd::PdCode code = endRule(g, rule, h, f, p, d, feed); code != pd::kPdOk) {
            return code;
        }
        position = h + feed;
        p3.start_pos = position;
        // A footer that runs to the page end has no real pass count to sum feeds over, so its
        // planned limit stays.
        if (p3.pass_count != kPassesToPageEnd) {
            if (const pd::PdCode code = footerLimit(g); code != pd::kPdOk) {
                return code;
            }
        }
    } else {
        return pd::kPdMwFeed;
    }
    int32_t S = 0;
    // Without a countable footer, or after a search, S stays 0 and the second microweave's start
    // is set equal to the footer's.
    if (!search && p3.pass_count != kPassesToPageEnd) {
        if (const pd::PdCode code = FeedSum(g, kStatusFooter, 0, p3.pass_count, S);
            code != pd::kPdOk) {
            return code;
        }
    }
    g.proc[kStatusSecondMicroweave].start_pos = p3.start_pos + S;
    return FirstFailure(
        [&] { return Simulate(g, kStatusFooter, 1); },
        [&] { return Simulate(g, kStatusSecondMicroweave, st.pass_no + p3.pass_count + 1); },
        [&] { return RemapMaskPattern(g, kStatusMicroweave, kStatusFooter, p); },
        [&] {
            return g.proc[kStatusSecondMicroweave].pass_count > 0
                       ? RemapMaskPattern(g, kStatusFooter, kStatusSecondMicroweave, p3.pass_count)
                       : pd::kPdOk;
        });
}

// Plans a footer followed by a second microweave. The footer's end rule first fits its feeds,
// masks and pass count to the microweave pass `p` it leaves from; then the second microweave's end
// rule places its start. The patterns are turned in place, so this must run once per plan;
// MwStartPage restores the saved one.
pd::PdCode twoFooter(UNI_MW_GLOBAL& g, int32_t h, int32_t f, int32_t p, int32_t& position) {
    INIT_REC& ini = g.init;
    STATUS_REC& st = g.status;
    MWTPROC_REC& p2 = g.proc[kStatusMicroweave];
    MWTPROC_REC& p3 = g.proc[kStatusFooter];
    MWTPROC_REC& p5 = g.proc[kStatusSecondMicroweave];
    st.cur_status = kStatusFooter;
    st.pass_in_status = 0;
    int32_t s0 =
        g.proc[kStatusHeader].feed_kind == kFeedPattern ? g.proc[kStatusHeader].pass_count - 1 : 0;
    s0 += p2.feed_kind == kFeedPattern ? p : 0;
    // Index from which the footer simulation continues. Modes that turn the pattern to the right
    // place themselves reset it to 0.
    int32_t r0 = s0;
    const int32_t mi = g.data[kStatusFooter].mode_index;
    const int32_t rule = p3.end_rule;
    // Modes and rules that set no feed of their own keep the microweave's next feed.
    int32_t feed = f;
    auto footerFeed = [&](int32_t a) { return Feed(g, kStatusFooter, a, feed); };
    auto rotateBoth = [&](int32_t k) {
        rotate(p3.feed_pattern, k);
        rotate(p5.feed_pattern, k);
    };
    pd::PdCode code = pd::kPdOk;
    if (rule == -500) {
        if (mi == 203) {
            code = Feed(g, kStatusMicroweave, p, feed);
            // The pass left from decides the length and the turns: p = 5 gives 31 passes, feeds
            // turned by 1 and masks by 5. An even `p` keeps the planned count.
            if (p % 4 == 1) {
                p3.pass_count = 31;
            } else if (p % 4 == 3) {
                p3.pass_count = 29;
            }
            rotate(p3.feed_pattern, p % 4);
            rotate(p3.mask_pattern, p % 8);
            rotate(p5.mask_pattern, p % 8);
            r0 = 0;
        } else if (mi == 204) {
            code = Feed(g, kStatusMicroweave, p, feed);
            // The microweave feed itself tells where in its pattern the footer starts, so the
            // parity and the values 9 and 15 choose what is turned.
            if (code == pd::kPdOk && feed % 2 == 0) {
                rotate(p3.feed_pattern, 1);
            } else if (code == pd::kPdOk && feed == 9) {
                rotate(p5.feed_pattern, 1);
            } else if (code == pd::kPdOk && feed == 15) {
                rotate(p5.feed_pattern, 1);
                p3.pass_count = 63;
            }
            r0 = 0;
        } else if (mi == 205) {
            if (p % 2 != 0) {
                --p3.pass_count;
                // Turned before the feed is fetched, so that a patterned feed 0 is read from the
                // turned pattern.
                rotateBoth(1);
            }
            code = footerFeed(0);
        } else if (is(mi, {208, 210, 211, 246, 253, 255, 256, 258, 262, 267, 270})) {
            if (p % 2 != 0) {
                rotateBoth(1);
            }
            code = footerFeed(0);
        } else if (mi == 209) {
            if (p % 2 != 0) {
                p3.pass_count = 31;
            }
            rotate(p3.feed_pattern, p % 4);
            r0 = 0;
            code = footerFeed(0);
        } else if (mi == 212) {
            code = Feed(g, kStatusMicroweave, p, feed);
            const int32_t c2 = p2.feed_pattern.count;
            if (c2 > 0 && (p % c2 == 4 || p % c2 == 5)) {
                ++p3.pass_count;
            }
            rotate(p3.feed_pattern, mod(p, p3.feed_pattern.count));
            rotate(p5.feed_pattern, mod(p + c2, p3.feed_pattern.count));
        } else if (mi == 215) {
            if (mod(p, p3.feed_pattern.count) == 1) {
                rotateBoth(1);
            }
        } else if (mi == 216) {
            if (p % 3 == 2) {
                rotateBoth(2);
                ++p3.pass_count;
            }
        } else if (is(mi, {218, 227, 254})) {
            if (p % 3 != 0) {
                rotateBoth(1);
                ++p3.pass_count;
            }
            code = footerFeed(0);
        } else if (is(mi, {223, 271})) {
            // Here an even `p` turns the pattern, and only the footer's; the modes above turn on
            // an odd one.
            if (p % 2 == 0) {
                rotate(p3.feed_pattern, 1);
            }
            code = footerFeed(0);
        } else if (mi == 240) {
            if (p % 3 == 2) {
                rotate(p5.feed_pattern, 1);
            } else if (p % 3 == 0) {
                rotate(p5.feed_pattern, 2);
            }
            code = footerFeed(0);
        } else if (mi == 259) {
            if (p % 2 != 0) {
                rotateBoth(1);
                feed = 7;
            } else {
                feed = 8;
            }
        }
    } else if (rule == -200) {
        feed = f;
    } else if (rule == -400) {
        // Leads exactly to the planned footer start, since the position below is h + feed.
        feed = p3.start_pos - h;
    } else if (rule == -304) {
        // The turn brings value r0 to the front, so feed 0 is fetched; rule -303 leaves the
        // pattern alone and fetches feed r0 instead. With p = 10 and 8 passes r0 is 2.
        r0 = mod(p, p3.pass_count);
        rotate(p3.feed_pattern, r0);
        code = footerFeed(0);
    } else if (rule == -303) {
        r0 = mod(p, p3.pass_count);
        code = footerFeed(r0);
    } else if (rule == -302) {
        code = footerFeed(0);
        r0 = 0;
    } else if (rule == -301) {
        r0 = mod(st.pass_no, p3.pass_count);
        code = footerFeed(r0);
    } else if (rule == -300) {
        feed = f - ini.nozzle_pitch;
    } else {
        // A positive end rule is the feed itself: 12 moves 12 rasters. Other values fall back to
        // the microweave's feed.
        feed = rule >= 1 ? rule : f;
    }
    if (code != pd::kPdOk) {
        return code;
    }
    position = h + feed;
    p3.start_pos = position;
    // Period by which the mask remap and the second microweave's first index are reduced; 0 or
    // less is refused because no phase could be formed from it.
    const int32_t K3 = g.data[kStatusFooter].nzl_interval * g.data[kStatusFooter].overlap;
    if (K3 <= 0) {
        return pd::kPdMwFeed;
    }
    int32_t S = 0;
    if (code = FirstFailure(
            [&] { return Simulate(g, kStatusFooter, r0 + 1); },
            [&] { return RemapMaskPattern(g, kStatusMicroweave, kStatusFooter, mod(p, K3)); },
            [&] { return FeedSum(g, kStatusFooter, 0, p3.pass_count, S); });
        code != pd::kPdOk) {
        return code;
    }
    p3.pos_limit = p3.start_pos + S;
    // Phase within the period at which the footer stops: 31 passes with a period of 8 give 7. The
    // second microweave continues from there in feeds and masks.
    const int32_t v = mod(p3.pass_count, K3);
    int32_t r5 = v;
    const int32_t rule5 = p5.end_rule;
    if (rule5 == -500) {
        if (mi == 203 || mi == 209 || mi == 204) {
            // The pass count is used as an index one past the last footer pass, so the simulated
            // positions have to hold at least one more entry than the footer has passes.
            if (p3.pass_count < 0 || p3.pass_count >= p3.position_count) {
                return pd::kPdFailure;
            }
            p3.pos_limit = p5.start_pos = p3.positions[size_t(p3.pass_count)];
            // Mode 204 had its second pattern turned above already. For mode 203 the mask turn
            // here comes on top of the one by p % 8.
            if (mi != 204) {
                rotate(p5.feed_pattern, mod(p, p5.feed_pattern.count));
                rotate(p5.mask_pattern, mod(p3.pass_count, p5.mask_pattern.count));
            }
        } else if (is(mi, {205, 210, 211, 212, 215, 216, 218, 227, 254, 255, 256, 258})) {
            int32_t s1 = 0;
            // The summed range is shifted by one feed, from 1 to pass_count + 1 instead of 0 to
            // pass_count. The footer's limit is replaced along with the start so that both stay
            // equal.
            if (const pd::PdCode code = FeedSum(g, kStatusFooter, 1, p3.pass_count + 1, s1);
                code != pd::kPdOk) {
                return code;
            }
            p3.pos_limit = p5.start_pos = p3.start_pos + s1;
        } else {
            p5.start_pos = p3.start_pos + S;
        }
    } else if (rule5 == -400) {
        p5.start_pos = p3.start_pos + S;
    } else if (rule5 == -304) {
        r5 = mod(p, p3.pass_count);
        rotate(p3.feed_pattern, r5);
    } else if (rule5 == -301) {
        int32_t f5 = 0;
        if (const pd::PdCode code = Feed(g, kStatusSecondMicroweave, 0, f5); code != pd::kPdOk) {
            return code;
        }
        p5.start_pos = p3.start_pos + f5;
    }
    return FirstFailure(
        [&] { return Simulate(g, kStatusSecondMicroweave, r5 + 1); },
        [&] { return RemapMaskPattern(g, kStatusFooter, kStatusSecondMicroweave, v); });
}

} // namespace

// Called with the head at `h` when the microweave ends; `position` receives where the next pass
// goes. A footer without passes answers kPdMwNoPass before anything is changed.
pd::PdCode FooterTransition(UNI_MW_GLOBAL& g, int32_t h, int32_t f, int32_t& position) {
    INIT_REC& ini = g.init;
    const int32_t p = g.status.pass_in_status;
    if (g.proc[kStatusFooter].pass_count == 0) {
        return pd::kPdMwNoPass;
    }
    // Rasters below the last nozzle: with 1000 rasters, h = 700, pitch 4 and 64 nozzles, that
    // nozzle is at 952 and 47 remain. It is negative once the head reaches past the page. The
    // footer rules read it, so it is set before either planner runs.
    ini.rest_rasters = ini.raster_count - h - ini.nozzle_pitch * (g.head->nozzle_count - 1) - 1;
    if (g.proc[kStatusSecondMicroweave].pass_count <= 0) {
        return singleFooter(g, h, f, p, position);
    }
    return twoFooter(g, h, f, p, position);
}

// Places the first pass of the extended microweave from the rest the footer planning left in the
// state, which some rules there have reduced.
pd::PdCode ExtendedFirstPass(UNI_MW_GLOBAL& g, int32_t h, int32_t& position) {
    const INIT_REC& ini = g.init;
    MWTPROC_REC& p4 = g.proc[kStatusExtended];
    const int32_t rule = p4.end_rule;
    const int32_t R = ini.rest_rasters;
    const int32_t mi = g.data[kStatusExtended].mode_index;
    int32_t b = 0;
    if (rule == -200) {
        if (mi == 1) {
            b = std::min(R + 1, 6);
        } else if (mi == 18) {
            b = R;
        } else if (is(mi, {24, 25, 44, 48})) {
            // Keeps the feed between 6 and 10 while preserving the rest's phase modulo 5: rests of
            // 7 and 12 both give 7. A rest of 0 gives 5.
            b = R == 0 ? 5 : mod(R - 1, 5) + 6;
        } else if (is(mi, {26, 46})) {
            b = R <= 5 ? R : mod(R - 1, 5) + 6;
        } else if (is(mi, {29, 30, 39})) {
            b = R + 2;
        } else if (mi == 41) {
            const MWTPROC_REC& p2 = g.proc[kStatusMicroweave];
            int64_t pos = p2.start_pos;
            int32_t last = 0;
            // Walks the microweave's feeds to find the last one that stays before the footer
            // start. The cap bounds the walk for a very large pass count, and a feed of 0 or less
            // ends it because the position would no longer advance.
            for (int32_t j = 1; j < p2.pass_count && j < (1 << 20); ++j) {
                int32_t fd = 0;
                if (const pd::PdCode code = Feed(g, kStatusMicroweave, j, fd); code != pd::kPdOk) {
                    return code;
                }
                if (pos + fd >= g.proc[kStatusFooter].start_pos || fd <= 0) {
                    break;
                }
                pos += fd;
                last = fd;
            }
            b = last == 13 ? R + 12 : R + 4;
        } else {
            return pd::kPdMwFeed;
        }
    } else if (rule < 0) {
        // A negative rule is an upper bound on the feed: -8 gives 8 with 20 rasters left, but 5
        // with 5 left.
        b = std::min(-rule, R);
    } else {
        b = rule;
    }
    position = h + b + g.data[kStatusExtended].nzl_main;
    p4.start_pos = position;
    return Simulate(g, kStatusExtended, 1);
}

} // namespace hl::mw::detail
