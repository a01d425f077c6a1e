// The band microweave generator: a raster writer that spreads the halftoned lines of a page
// over printer passes from fixed pass tables (BwTables.h). It takes the lines one by one, keeps
// them in band buffers, and whenever the lines of a pass are complete it writes the pass (raster
// header and nozzle rows, masked where neighbouring passes overlap or reduced to one column
// group, optionally run-length coded) with the dot-size, feed and position commands, through an
// output function the caller supplies.
//
// One BandWeaver is one page writer; the tables it reads are its own copy, so a weave type that
// brings its own table (SelectMw) or an override file changes no other writer. Generations that
// share this generator differ only in the tables and selection lists they hand it.
//
// Nothing here ends the process or throws: every refusal is a PdCode (common/PdError.h), the
// band generator's own refusals its kPdBw codes.
#pragma once

#include "bandweave/BwTables.h"
#include "common/PdError.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hl::bw {

// The output function: bytes and their count; false when they could not be written.
using BwOutput = std::function<bool(const uint8_t* bytes, size_t count)>;

// The model forms of the generator: what the start of a page sends and how the head goes back
// after a plane of a directly sent line (weave type 0 with a dot mode other than 0).
//  - Tool: the halftone tool's form (dot size, unit, interlace, left margin and raster
//    resolution at the start, the optional feed, page format and direction after them); the
//    head moves back over the raster's width.
//  - Wumk (QM09): graphics mode, unit, direction, colour mode, interlace, dot size, page length,
//    page format (top -7, bottom length + 7), paper size (paperWidth, length), raster
//    resolution, the feed when not 0, the left-margin position; after a plane a carriage return
//    and the left-margin position, which is left out when it is 0 or below (also after each
//    line and at the start).
//  - VUD (QM10 to QM12): as Wumk up to the dot size, then page length, page format (0, length),
//    paper size (0, length), raster resolution and the left-margin position, no feed; the head
//    moves back as in Tool.
//  - Qy (QM13/QM14): as VUD, with colour mode 00 00 where VUD sends 00 02 and the interlace
//    command carrying the row's interlace mode (`interlace`).
//  - Reef (QM01 to QM03, ten planes): as Qy up to the page format (0, length), then paper size
//    (paperWidth, length), raster resolution, the feed when not 0 and the left-margin position
//    when above 0; after a plane of a directly sent line (dot mode 3 excepted) a carriage return
//    and the left-margin position when above 0, as Wumk. The page end of a directly sent page
//    writes nothing.
// Wumk, VUD, Qy and Reef read pageLength (0 when none), bidirectional (0 when none) and topfeed
// (Wumk, Reef).
enum class BwForm { Tool, Wumk, VUD, Qy, Reef };

// Arguments of the initialisation. The optional parts are the steps the longer initialisers add:
// a first feed, a page length, a print direction with a line group.
//
// What the Reef form reads, in the order of its model's set-up: width, hres, vres, planes (1 to
// 10; the model's writer gives 10), shiftOdd (micro shift), refuse (must be 0), dotMode (213: one
// bit a dot, 233: two bits, both run-length coded and sent line by line with the printer's own
// interleave), out, dotSize (the print mode's value; 100 and above sends the value - 100),
// leftDots (left margin in dots of hres; a position command only when above 0), paperWidth and
// pageLength (paper size and page length in 1/360 inch), weaveType (0 on the model's road),
// topfeed (the top margin in rasters; no command when 0 or none), bidirectional (0 or none: one
// direction), bufsets (the buffer-set size, 0 or below taken as 1) and interlace (the
// parameter of the printer-weave command).
struct BwInit {
    int32_t width = 0;           // dots of one line
    int32_t hres = 0;            // dpi
    int32_t vres = 0;            // dpi
    int32_t planes = 0;          // 1 to 8 (Reef: 1 to 10)
    int32_t shiftOdd = 0;        // odd passes one unit to the right
    int32_t refuse = 0;          // non-zero: refuse after the resolution checks
    int32_t dotMode = 0;         // the table of modes (bits, compression, doubling, output mode)
    BwOutput out;                // receives every command and row
    int32_t dotSize = 0;         // the caller's dot-size setting
    int32_t leftDots = 0;        // left margin in dots at hres
    int32_t weaveType = 0;       // pass writer and table
    std::optional<int32_t> topfeed; // a first feed (sent when not 0)
    std::optional<int32_t> pageLength; // page length in 1/360 inch
    std::optional<int32_t> bidirectional;
    int32_t bufsets = 1; // lines handed over at once through GetBuffers / Outs
    BwForm form = BwForm::Tool;
    int32_t paperWidth = 0; // Wumk, Reef: the paper size's width in 1/360 inch
    uint8_t interlace = 0;  // Qy, Reef: the interlace mode its interlace command sends
    // Plane 3 of the raster headers names matte black (colour code 40) instead of photo black
    // (00); the printers that carry both blacks on one head tell them apart by it.
    bool matteBlack = false;
    // The override file of the pass table of weave types 1 and 16 to 31; read only when a
    // path is given here (never from the working folder).
    std::filesystem::path overridePath;
};

// Number of band buffers.
inline constexpr int32_t kBandBuffers = 500;
// Most rows in one band.
inline constexpr int32_t kMaxBandRows = 96;

class BandWeaver {
public:
    BandWeaver();
    BandWeaver(const BandWeaver&) = delete;
    BandWeaver& operator=(const BandWeaver&) = delete;
    ~BandWeaver();

    // The entry of `list` named `name`, or null (Error() kPdOk) when none is. An entry with its
    // own pass table copies it over this writer's table of its type; an entry of a type that
    // has no table is refused (null, Error() kPdBwTableType) and nothing is copied.
    const MwSelect* SelectMw(std::span<const MwSelect> list, std::string_view name);

    // Starts a page: kPdOk, or the refusal (also in Error()): a kPdBw code, kPdNoMemory, or
    // kPdWriteFailed when the output failed. Nothing is written before the checks but, in the
    // inter-file output mode, the inter-file header. A refused start holds no buffers.
    pd::PdCode Init(const BwInit& args);
    // A free band buffer for the next line, or null (kPdBwNoBuffer) when all are handed out.
    uint8_t* GetBuffer();
    // One free buffer per line of the line group; null when one is missing.
    uint8_t** GetBuffers();
    // Hands over the filled buffer of a line of `width` dots: the buffer for the next line, or
    // null (Error() says why) when none is free, the output failed or no page was started.
    uint8_t* Out(uint8_t* buffer, int32_t width);
    // Out for each of the `count` buffers of `list`, each replaced by the result; null when
    // one of them fails.
    uint8_t** Outs(uint8_t** list, int32_t width, int32_t count);
    // Ends the page: writes the remaining passes and frees the buffers. kPdOk; kPdWriteFailed
    // when the output failed on the way, kPdBwTable when the pass table leaves a held line
    // unprinted, kPdBwNotStarted when no page was started.
    pd::PdCode Flush();

    // Why the last initialisation, selection or line failed (kPdOk: it did not).
    pd::PdCode Error() const { return m_error; }
    // The tables this writer reads (compiled contents until SelectMw or an override changes
    // them).
    BwTables& Tables() { return m_tables; }
    const BwTables& Tables() const { return m_tables; }

    // State that tests and the inter-file reader look at.
    int32_t LineSize() const { return m_lineSize; }
    int32_t PassCount() const { return m_bandCount - 1; }
    int32_t LinesReceived() const { return m_lineNo; }
    bool Started() const { return m_started; }
    // Whether the page's work buffers are held (from a successful start to the page end).
    bool HoldsBuffers() const { return !m_blank.empty(); }

private:
    struct Row;
    struct DBuf {
        int32_t line = 0; // 0 free, -1 handed out, else the line's number (from 1)
        int32_t uses = 0;
        std::vector<uint8_t> bytes;
    };
    enum class Writer { Type0, Cycle, Divide2, Divide4, Divide8, None };

    // Keeps `error` as the writer's Error() and answers it.
    pd::PdCode fail(pd::PdCode error);
    // The writers answer whether their bytes went out; a failed output is kept as
    // kPdWriteFailed.
    bool emit(const uint8_t* bytes, size_t count);
    bool emit(std::initializer_list<uint8_t> bytes);
    bool emitLE32(std::initializer_list<uint8_t> head, int32_t value);
    pd::PdCode validateTable();
    std::span<int32_t> table();
    int32_t T(int32_t k) const;

    // Commands.
    bool setDotsize(int32_t n);
    bool setUnit(int32_t unitRes);
    bool setInterlaceMode(uint8_t mode = 0);
    bool moveToLeftMargin();
    bool moveBack(int32_t rowBytes);
    bool modelPreamble(const BwInit& a);
    void releaseBuffers();
    bool sendRasterHeader(int32_t h, int32_t v);
    bool moveDown(int32_t n);
    bool setPageFormat(int32_t top, int32_t length);
    bool moveLeft(int32_t n);
    bool shiftR(int32_t pass);
    bool microShift(int32_t s);
    bool setDirection(int32_t d);
    bool dotsizeControl(int32_t v, int32_t line);
    void dataHead2(int32_t plane, int32_t bytes, int32_t rows, uint8_t* out) const;

    // Band buffers.
    uint8_t* allocDbuf();
    DBuf* findLine(int32_t line);
    const uint8_t* getDbuf(int32_t plane, int32_t line);
    void freeDbuf(int32_t line, int32_t uses);
    bool anyNumbered() const;

    // Passes.
    uint8_t* dispatch(uint8_t* buffer, int32_t width);
    // The pass writers by weave type: mw_out1 type 0 (direct lines and weave mode); the
    // writers of a repeating cycle of feeds, one implementation (outCycle) by their tables:
    // mw_out2 types 1 and 16 to 31 (masked passes), mw_out3 types 2 and 32 to 47 (every second
    // dot), mw_out4 types 3, 5, 48 to 63 and 80 to 95 (every fourth), mw_out6 types 6 and 96 to
    // 111 (every eighth). Each answers the buffer for the next line, or null.
    uint8_t* mw_out1(uint8_t* buffer, int32_t width);
    uint8_t* mw_out2(uint8_t* buffer, int32_t width) { return outCycle(buffer, width); }
    uint8_t* mw_out3(uint8_t* buffer, int32_t width) { return outCycle(buffer, width); }
    uint8_t* mw_out4(uint8_t* buffer, int32_t width) { return outCycle(buffer, width); }
    uint8_t* mw_out6(uint8_t* buffer, int32_t width) { return outCycle(buffer, width); }
    uint8_t* outCycle(uint8_t* buffer, int32_t width);
    uint8_t* takeLine(uint8_t* buffer, int32_t width);
    bool writeType0Pass(int32_t pass);
    bool writeCyclePass(int32_t lineForDotSize);
    bool writePass(const std::vector<Row>& rows, int32_t divide, int32_t phase);
    bool writeBand(int32_t plane, const std::vector<Row>& rows, int32_t rowBytes, int32_t divide,
                   int32_t phase);
    bool flushType0();
    bool flushCycle();
    void rowOf(const Row& row, int32_t plane, int32_t divide, int32_t phase, uint8_t* out,
               int32_t rowBytes);
    int32_t rowBytesFor(int32_t divide) const;
    bool interFileHeader();

    BwTables m_tables;
    BwOutput m_out;
    pd::PdCode m_error = pd::kPdOk;
    bool m_started = false;
    bool m_outFailed = false;

    int32_t m_imSt = 0;
    int32_t m_lineSize = 0;
    int32_t m_bytes2 = 0; // every second dot
    int32_t m_bytes4 = 0; // every fourth dot
    int32_t m_hres = 0;
    int32_t m_vres = 0;
    int32_t m_unitRes = 0;
    int32_t m_passHres = 0;
    int32_t m_passVres = 0;
    int32_t m_planes = 0;
    int32_t m_dotCode = 0;
    bool m_twoBit = false;
    bool m_compress = false;
    bool m_hdouble = false;
    bool m_vdouble = false;
    int32_t m_outMode = 0;
    int32_t m_weaveType = 0;
    Writer m_writer = Writer::None;
    BwForm m_form = BwForm::Tool;
    int32_t m_dotSize = 0;
    int32_t m_leftDots = 0;
    int32_t m_shiftOdd = 0;
    int32_t m_lineNo = 0;
    int32_t m_bandCount = 1;
    int32_t m_topRaster = 0;
    int32_t m_bottomRaster = 0;
    int32_t m_f = 1; // line step between the rows of a band
    int32_t m_r = 0; // resolution class
    int32_t m_bufsets = 1;
    bool m_matteBlack = false;

    std::array<DBuf, kBandBuffers> m_dbuf;
    std::vector<uint8_t*> m_dbufP;
    std::vector<uint8_t> m_blank;
    std::vector<uint8_t> m_maskbuf;
    std::vector<uint8_t> m_storebuf;
    std::vector<uint8_t> m_compbuf;
    std::vector<uint8_t> m_doublingbuf;
    std::vector<uint8_t> m_keep;
};

// Planes a line buffer may hold: the colour slots of the raster header (kSlotColour); the forms
// other than Reef drive printers of kMaxPlanesEight inks.
inline constexpr int32_t kMaxPlanes = 10;
inline constexpr int32_t kMaxPlanesEight = 8;
// The colour code that the raster header gives the ink of each slot.
inline constexpr uint8_t kSlotColour[kMaxPlanes] = {0x02, 0x01, 0x04, 0x00, 0x12,
                                                    0x11, 0x10, 0x30, 0x0A, 0x0B};
// The colour slot of plane `plane` of a line buffer of `planes` planes: planes 1 to 9 keep their
// number; plane 0 is slot 3 in a single-plane buffer (its only ink is black), else slot 0; any
// other plane is slot 0.
int32_t MwSelectColor(int32_t plane, int32_t planes);

// Selection: the set of a printer by its exact name, or null.
const MwSet* SelectMwSet(std::string_view name);
// 1 when the entry allows the vertical resolution (bit 0 below 360, 1 at 360, 2 at 720, 3 at
// 1440; no bit for any other resolution), else 0.
int32_t CheckMwVres(const MwSelect& entry, int32_t vres);
// Prints every listed entry (type not -1) with the format and (name, description).
void ListMwType(std::FILE* stream, const char* format, std::span<const MwSelect> list);

// Run-length coding of one band (the generator's own form: a literal run of L bytes as control
// L - 1 and the bytes, at most 128 a block; a repeat of c copies as control 1 - c and the byte,
// at most 129 a block, so 0x80 stands for 129 copies). Answers the coded size; `dst` needs
// 2n bytes (a one-byte literal between two repeats costs two), which it may write beyond the
// coded size.
size_t RunLengthCode(const uint8_t* src, size_t n, uint8_t* dst);
// Codes the band in `store` (a 9-byte raster header and the data) into `dst`: the header with
// its compression byte set and the coded data, or the header with compression byte 0 and the
// data as it stands when coding does not make it smaller. Answers the bytes to send (header
// included), or 0 when every data byte is zero (nothing to send).
size_t CodeBand(std::span<const uint8_t> store, std::vector<uint8_t>& dst);

// Widens a line of 1-bit dots: every dot written twice (abcdefgh gives aabbccdd eeffgghh).
void DoubleDots(const uint8_t* src, size_t bytes, uint8_t* dst);
// Packs every `step`-th dot from dot `phase` (dots of `bits` bits from the most significant
// end) of a row of `dots` dots into `dst` (`dstBytes`, zero-filled first).
void PackColumns(const uint8_t* src, int32_t dots, int32_t bits, int32_t step, int32_t phase,
                 uint8_t* dst, size_t dstBytes);

// The dot-size value of a pass of a cycle weave type (the caller's setting `dotSize`, the
// pass's value `v`, the line `line`): none for weave types that send no per-pass dot size
// (only 16 to 63 and 80 to 111 do).
std::optional<int32_t> DotSizeValue(int32_t weaveType, int32_t dotSize, int32_t v, int32_t line);

// Reads the override text of the weave types 1 and 16 to 31 into `table` (a Mwp2 table): kPdOk,
// or kPdBwOverride when a number is missing, is not a decimal integer or a count is out of
// range; the table is then unchanged.
pd::PdCode ReadOverride(std::string_view text, std::span<int32_t, kMwp2Words> table);

} // namespace hl::bw
