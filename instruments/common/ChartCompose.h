#pragma once

// Chart composition: turns the drawing objects of TiffSettings.ini, the ink values of Grad.txt
// and TiffGrad.txt and the target description into the block of drawing records (rectangle
// grids, texts, colour replacement tables, images) that the application's chart composer draws
// onto the base picture (record layouts in interfaces/ChartRecords.h).
//
// Records follow each other in object order; each record's next field holds the offset of the
// record after it (0 in the last). The members of a colour replacement group (objects sharing a
// QHID of 10 or above, consecutive in TiffSettings.ini) share one table at the first member.
// A block that would reach 64 KiB is refused; every index the composition follows (patch
// colours, replacement members) is checked.
//
// Results: kInstrOk, kInstrParameter (missing or inconsistent input, a path that does not fit its
// field), kInstrNoMemory (no memory; too many colour values; a block of 64 KiB or more),
// kInstrInternal (any other failure).

#include "foundation/Value.h"
#include "instruments/common/InstrumentError.h"
#include "interfaces/ChartRecords.h"

#include <cstdint>
#include <map>

namespace hl::instr {

// The largest block the composition makes.
inline constexpr uint32_t kMaxChartBlockSize = 0xFFFF;

// What the builders share while one chart is composed.
struct CompositionState {
    int32_t objects = 0;                  // number of drawing objects
    uint32_t runningSize = 0;             // bytes of the pieces built so far
    int32_t inks = 0;                     // ink count of every record
    std::map<int32_t, int32_t> repTables; // replacement QHID -> object number of its table
};

// Composes the chart described by `input` ("TiffInFilePath", "TargetDic", "GradDic",
// "TiffGradDic", "TiffSettingDic") into the header: base picture path, enlargement 1 x 1, extend
// 0, data size and block (malloc'd; the caller frees it). 0 objects give data size 0 and no
// block. On failure the header's path, factors and extend flag are left unchanged.
InstrumentCode MakeTiffParameter(SDataHeader* header, const Value* input);

// The record builders: each fills entry n - 1 of the table (n is the object number from 1) with
// its head and data pieces and adds their lengths to the running size. colorSource is the
// gradation description for a QHID 0 grid and the object's colour block otherwise.
InstrumentCode MakeRectInfo(CompositionState& state, int32_t n, const Value* object,
                            const Value* colorSource, const Value* target, SObjectAddr* table);
InstrumentCode MakeTextInfo(CompositionState& state, int32_t n, const Value* object,
                            const Value* colorBlock, SObjectAddr* table);
InstrumentCode MakeReplaceInfo(CompositionState& state, int32_t n, const Value* object,
                               const Value* colorBlock, const Value* repCount, SObjectAddr* table);
InstrumentCode MakeImageInfo(CompositionState& state, int32_t n, const Value* object,
                             SObjectAddr* table);

} // namespace hl::instr
