#pragma once

// The instrument plug-in protocol and the instrument record.
//
// Every measuring-instrument plug-in's principal class conforms to MRDEntryProtocol. The
// application owns one mrdplg_info record and passes it to every operation; each operation
// answers a signed 32-bit code of MRDResults.h (kMRDOk on success). Nothing is thrown across the
// boundary.
//
// The record is passed in memory: field order, names and fixed array sizes are the contract.
// Pointer fields are native pointers, so the offsets after the first pointer (m_hWindow) differ
// from the 660-byte 32-bit layout; the offsets before it are asserted below.

#include "interfaces/ChartRecords.h"
#include "interfaces/MRDResults.h"

#include <cstddef>
#include <cstdint>

class QWidget;

namespace hl {

inline constexpr uint16_t kMRDVersion = 560;

// The number of inks of an ink type (m_lInkType): the host sizes m_pnGrad as this many values per
// patch, so a plug-in may hand over no more.
constexpr int32_t MRDInkCount(int32_t inkType) {
    switch (inkType) {
    case 0:
        return 3;
    case 1:
        return 4;
    case 2:
        return 6;
    case 3:
        return 7;
    case 5:
        return 10;
    default:
        return 8;
    }
}

// The ink type of an ink count, the inverse of MRDInkCount: a count no other type has (8 among
// them) is type 4.
constexpr int32_t MRDInkTypeOf(int32_t inks) {
    switch (inks) {
    case 3:
        return 0;
    case 4:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    case 10:
        return 5;
    default:
        return 4;
    }
}

// The four bytes a plug-in writes into m_lPlugID.
inline constexpr char kMRDPlugMagic[4] = {'k', 'V', 'q', 'R'};

// Logo position on the chart, millimetres.
struct MRDPosition {
    double left;
    double top;
};

// Comment text rectangle on the chart, millimetres.
struct MRDRect {
    double left;
    double top;
    double right;
    double bottom;
};

// The application's measurement arrays, allocated by the host before DoGetData.
struct MRDMeasTable {
    int32_t* m_pnGrad;     // patches x inks grade values
    double* m_pdTargetLab; // 3 per patch: L*, a*, b*
    double* m_pdSampleLab; // 3 per patch
};

// One entry of the supported-calibration-index table.
struct SUPPORT_CALIB_ENTRY {
    char m_szCalibIndex[8]; // "%06d"
    uint16_t m_usFlag;      // host writes 0, the plug-in 1 for each index it supports
};
static_assert(sizeof(SUPPORT_CALIB_ENTRY) == 10);
static_assert(offsetof(SUPPORT_CALIB_ENTRY, m_usFlag) == 8);

#pragma pack(push, 1)
// Built by the host for the supported-index question only.
struct SUPPORT_CALIB_TABLE {
    uint16_t m_usCount;
    SUPPORT_CALIB_ENTRY* m_pEntries; // m_usCount entries
};
#pragma pack(pop)
static_assert(offsetof(SUPPORT_CALIB_TABLE, m_pEntries) == 2);

struct mrdplg_info {
    int32_t m_lPlugID;                         // magic "kVqR", written by the plug-in
    uint16_t m_usVersion;                      // 560, written by the host
    char m_szMenuItem[64];                     // device name, written by the plug-in
    char m_szChart[256];                       // chart image path (DoPrepare)
    uint16_t m_bControl;                       // 1: the plug-in drives an instrument
    MRDPosition m_stLogoPosition;              // millimetres (DoPrepare)
    MRDRect m_stTextRect;                      // millimetres (DoPrepare)
    void* m_hWindow;                           // unused, zero
    void* m_pCallBack;                         // unused, zero
    char m_szModelName[64];                    // printer model, written by the host
    char m_szCalibIndex[7];                    // base calibration index "%06d"
    int32_t m_lInkType;                        // (DoPrepare)
    int32_t m_lNumOfSets;                      // patch count (DoPrepare)
    MRDMeasTable m_stMeasTable;                // host's arrays for DoGetData
    int32_t m_lErrDetail;                      // detail bits with kMRDChartFault, kMRDMeasureFault
    int32_t m_lPrintSize;                      // 0 A4, 1 Letter, 2 A3, 3 A3 plus
    SDataHeader* m_pTiffDataHeader;            // set while a chart is composed, else null
    int32_t m_lInkSet;                         // -1 when the host gave none
    char m_szSelCalibIndex[8];                 // chosen calibration index "%06d"
    char m_szSerialNo[12];                     // printer serial number
    int32_t m_lChartUseType;                   // 0 calibration chart, else confirmation chart
    uint16_t m_usMeasFilter;                   // 1 no filter, 2 UV-cut filter (DoGetData)
    uint16_t m_usBackColor;                    // backing flag (DoPrepare)
    SUPPORT_CALIB_TABLE* m_pSupportCalibTable; // during the support query only
    uint32_t m_ulTopMargin;                    // (DoPrepare)
    uint32_t m_ulLeftMargin;                   // (DoPrepare)
    uint32_t m_ulDeviceGeneration;             // 2: second-generation instrument
    uint8_t m_szReserved[124];                 // zero
};

static_assert(offsetof(mrdplg_info, m_lPlugID) == 0);
static_assert(offsetof(mrdplg_info, m_usVersion) == 4);
static_assert(offsetof(mrdplg_info, m_szMenuItem) == 6);
static_assert(offsetof(mrdplg_info, m_szChart) == 70);
static_assert(offsetof(mrdplg_info, m_bControl) == 326);
static_assert(offsetof(mrdplg_info, m_stLogoPosition) == 328);
static_assert(offsetof(mrdplg_info, m_stTextRect) == 344);
static_assert(offsetof(mrdplg_info, m_hWindow) == 376);

// What the host answers to a plug-in.
class MRDHost {
public:
    // The window that sheets and alerts attach to.
    virtual QWidget* toolWindow() = 0;
    // End of a measurement, called on the main thread.
    virtual void calibComplete(int32_t result) = 0;
    // End of a measurement, from any thread; delivered on the main thread.
    virtual void calibCompleteNoWaitUntilDone(int32_t result) = 0;
    // One line of what a refused file lacks, for the operator, sent during DoGetData before it
    // answers kMRDChartFault: the key of the host's text and the values of its "%1" and "%2"
    // (either may be empty). The host shows the lines with the detail lines of m_lErrDetail.
    virtual void faultLine(const char* key, const char* first, const char* second) {
        (void)key;
        (void)first;
        (void)second;
    }

protected:
    ~MRDHost() = default;
};

class MRDEntryProtocol {
public:
    static constexpr const char* kProtocolName = "MRDEntryProtocol";
    static constexpr uint32_t kProtocolVersion = kMRDVersion;

    virtual ~MRDEntryProtocol() = default;

    // Sent once after the instance is made: the host object and the plug-in's bundle folder.
    virtual int32_t InitMRDEntry(MRDHost* host, const char* bundlePath) = 0;
    // Names the plug-in, sets its flags; with a model name, checks the model (and fills an
    // attached support table).
    virtual int32_t DoParameter(mrdplg_info* info) = 0;
    // Reads the chart settings, fills the chart fields and, with a drawing header attached,
    // composes the chart description into it.
    virtual int32_t DoPrepare(mrdplg_info* info) = 0;
    // Starts the measurement and returns at once; 100 asks to be sent again.
    virtual int32_t DoStart(mrdplg_info* info) = 0;
    // Copies the measured values into the host's arrays and sets m_usMeasFilter.
    virtual int32_t DoGetData(mrdplg_info* info) = 0;
    // Releases what DoPrepare allocated (the chart description block).
    virtual int32_t DoFinish(mrdplg_info* info) = 0;
};

} // namespace hl
