// Writers of the dot-size, dot-size calibration and ink-ID resources of the generation-B colour
// engine, and of an in-memory calibration record (tests and sample-data generators).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hl::res {

// One dot-rate table: the stored rows (256, or 512 when every second row is skipped) of up to
// eight rates, and the dot size of each size.
struct DotRateTable {
    int32_t size_num = 3;
    std::vector<std::array<uint16_t, 8>> rows;
    std::array<uint16_t, 8> dot_size{};
    // Version 4: the plane-present bytes of the table block (small, medium, big).
    std::array<uint8_t, 3> present{};
};

// A table of `rows` rows whose rates at every row are `rates`.
DotRateTable FlatTable(std::vector<uint16_t> rates, std::vector<uint16_t> sizes,
                       int32_t rows = 256);
// Rates rising linearly with the row: size k at row r is r * step[k].
DotRateTable RampTable(std::vector<uint16_t> step, std::vector<uint16_t> sizes, int32_t rows = 256);

// Untagged form: 256 rows of three one-byte rates.
std::vector<uint8_t> WriteSmbUntagged(const DotRateTable& t);
// Version 0 (one byte per rate) and version 3 (`bits` 8 or 16, shift, full-scale form).
std::vector<uint8_t> WriteSmbV0(const DotRateTable& t);
std::vector<uint8_t> WriteSmbV3(const DotRateTable& t, int32_t bits, int32_t shift, int32_t form);
// Version 2: the table of the other colours and black's table, with their bytes per rate.
std::vector<uint8_t> WriteSmbV2(const DotRateTable& other, const DotRateTable& black,
                                int32_t other_bytes, int32_t black_bytes);

// Version 4: one colour record per ink code naming its table (tables sharing a block share the
// index); 16-bit rates.
struct SmbV4 {
    int32_t shift = 0;
    int32_t form = 0;
    int32_t bits = 16;
    int32_t rows = 256;
    std::vector<std::pair<uint8_t, int32_t>> colours; // ink code, table index
    std::vector<DotRateTable> tables;
    int32_t table_num = -1; // header value; -1 writes the number of tables
};
std::vector<uint8_t> WriteSmbV4(const SmbV4& v);

// Version 5 (chunked).
struct SmbV5 {
    int32_t rc_type = 1;
    struct Colour {
        uint8_t ink;
        uint8_t table;
        uint8_t code_table = 255;
    };
    struct ValueFormat {
        uint16_t max_value = 4080;
        std::vector<uint16_t> sizes; // dot size of each size entry
    };
    struct Table {
        uint8_t format = 0;
        std::vector<std::array<uint16_t, 256>> planes; // one per dot size
        std::vector<uint8_t> size_index;
    };
    struct CodeTable {
        uint8_t format = 0;
        uint8_t table = 0;
        std::array<uint16_t, 256> codes{};
    };
    std::vector<Colour> colours;
    std::vector<ValueFormat> formats;
    std::vector<Table> tables;
    std::vector<CodeTable> code_tables;
    uint8_t target = 1;      // the chunk-2 target byte
    uint8_t code_stride = 2; // code format
    uint8_t code_bits = 8;
};
std::vector<uint8_t> WriteSmbV5(const SmbV5& v);
// A small version-5 resource: one table of two dot sizes (rates r and 1000 + r, size indexes
// 2 and 0 of a three-entry value format on 4080), colour 1 with a level map of L x 128 and
// colour 0 without one; `rc_type` is its index mode.
SmbV5 SampleSmbV5(int32_t rc_type);

// Configuration resource 991, version 1: a list of records.
struct ConfigRecord {
    uint8_t type;
    std::vector<uint8_t> data;
};
ConfigRecord ConfigSizes(uint8_t a, uint8_t b, uint8_t c);
ConfigRecord ConfigFixed();             // type 1
ConfigRecord ConfigSizeList(uint8_t c); // type 2
// Type 3: ink rows of one output type; each ink is its code and K column indices.
ConfigRecord ConfigInks(uint8_t out_type, const std::string& name, uint8_t k,
                        const std::vector<std::vector<uint8_t>>& inks);
// Type 4: (micro-weave name, variant byte) entries.
ConfigRecord ConfigModes(const std::vector<std::pair<std::string, uint8_t>>& entries);
ConfigRecord ConfigEnd();
std::vector<uint8_t> WriteConfigV1(const std::vector<ConfigRecord>& records);

// Version 2: two name lists, a mode table and the index blocks of its entries.
struct ConfigV2Mode {
    uint8_t out_type, out_bits, no1 = 255, no2 = 255;
    uint8_t level_sum;
    uint8_t k;
    std::vector<uint8_t> indices; // level_sum * k bytes
};
std::vector<uint8_t> WriteConfigV2(const std::vector<std::pair<std::string, uint8_t>>& list1,
                                   const std::vector<std::pair<std::string, uint8_t>>& list2,
                                   const std::vector<ConfigV2Mode>& modes);

// Rate resource: per entry an ink code and per dot size either 256 values (form 0) or a line
// x0, y0, x1, y1 (form 1). A stored value v means the weight v / 256 + 0.5.
struct RateEntry {
    uint16_t code;
    std::vector<std::array<uint16_t, 256>> tables;
    std::vector<std::array<uint16_t, 4>> lines;
};
std::vector<uint8_t> WriteRateResource(int32_t form, int32_t size_num,
                                       const std::vector<RateEntry>& entries);

// Ink order (980): entries of an ink-set byte and the output position of each ink.
std::vector<uint8_t> WriteInkOrder(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& e);
// Ink-ID data (990), byte form: with `kind` below 10 the kind byte precedes the IDs; with
// kind -1 the IDs stand alone (the first ID then lies in 30..70).
std::vector<uint8_t> WriteInkIdBytes(int32_t kind, const std::vector<uint8_t>& ids);

// Ink-ID data (990), text form.
struct InkIdText {
    bool version = true;
    int32_t ink_num = -1;
    int32_t id_row = -1;
    std::vector<std::vector<uint8_t>> ids; // id rows 0..3
    std::vector<uint8_t> fids;
    int32_t fid_row = -1;
    std::vector<std::string> color_cnv; // full values, e.g. "1::0:1,2:3"
    int32_t id_step = -1, lowest = -1, lower = -1, upper = -1, nc_range = -1;
    std::string mode;  // content of the mode element, e.g. "h_res mode & 720 single n1"
    std::string extra; // written verbatim before the closing element
};
std::vector<uint8_t> WriteInkIdText(const InkIdText& t);

// Option data of the mounted ink IDs (tag kTagInkIds): one "CW:" group per row.
std::vector<uint8_t> MountedIds(uint8_t ink_set, const std::vector<std::vector<uint8_t>>& rows);

// A calibration record (160-byte header, then one 256-entry table per ink).
struct CalibInk {
    uint32_t code;
    std::array<uint16_t, 256> values;
};
std::vector<uint8_t> WriteCalibRecord(const std::vector<CalibInk>& inks, uint32_t version = 400);
// The identity table of a calibration record (level << 4).
std::array<uint16_t, 256> IdentityCalibTable();

} // namespace hl::res
