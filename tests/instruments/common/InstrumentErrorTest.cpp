#include "instruments/common/InstrumentError.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace hl::instr {
namespace {

// Every code with the integer the host receives for it (the protocol's numbers, written out so
// that a changed constant shows here).
struct Mapping {
    InstrumentCode code;
    int32_t result;
};
constexpr Mapping kMappings[] = {
    {kInstrOk, 0},
    {kInstrCancelled, -1},
    {kInstrChartImage, -2},
    {kInstrFileRead, -5},
    {kInstrRecordWrite, -6},
    {kInstrRecordDelete, -8},
    {kInstrNoMemory, -9},
    {kInstrInternal, -10},
    {kInstrParameter, -11},
    {kInstrNoInstrument, -12},
    {kInstrSetupFailed, -13},
    {kInstrDeviceFailed, -14},
    {kInstrChartFault, -15},
    {kInstrMeasureFault, -17},
    {kInstrChartIdMismatch, -18},
    {kInstrRepeat, 100},
};

TEST(InstrumentError, OneTableTurnsEveryCodeIntoTheProtocolsIntegerAndBack) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.result);
        EXPECT_EQ(ToMRDResult(m.code), m.result);
        EXPECT_EQ(InstrumentCodeOf(m.result), m.code);
        // A code written into a description's "ERR" keeps the number it always had.
        EXPECT_EQ(static_cast<int32_t>(m.code), m.result);
    }
}

TEST(InstrumentError, IntegersOutsideTheProtocolAreInternalFailures) {
    for (const int32_t value : {-3, -4, -7, -16, -19, 1, 99, 101, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(ToMRDResult(static_cast<InstrumentCode>(value)), kMRDInternal);
        EXPECT_EQ(InstrumentCodeOf(value), kInstrInternal);
    }
}

TEST(InstrumentError, CodesBecomeErrorCodesOfTheInstrumentCategory) {
    const std::error_code ec = kInstrParameter;
    EXPECT_EQ(ec.value(), -11);
    EXPECT_EQ(&ec.category(), &InstrumentCategory());
    EXPECT_STREQ(ec.category().name(), "instrument");
    EXPECT_FALSE(std::error_code(kInstrOk)) << "success is no error";
    // Each code has a message of its own; a value outside the enumeration has one too.
    std::set<std::string> messages;
    for (const Mapping& m : kMappings) {
        messages.insert(make_error_code(m.code).message());
    }
    EXPECT_EQ(messages.size(), std::size(kMappings));
    EXPECT_EQ(messages.count(InstrumentCategory().message(-3)), 0u);
}

} // namespace
} // namespace hl::instr
