// A stand-in for the chart reader: one scripted device model (`ICColorDevice`) that answers
// command lines as the device does, served on a pseudo-terminal (`ICColorPty`) and through the
// fake USB layer of the USB transport. Tests and the demonstration set-up use it.
//
// What the device defines and this model chooses (GaugeLib sends and skips these as given):
// - Replies to the wake-up line ";": ":00". Status ";07": ":120000" idle, ":120001" while a
//   chart is measured, ":120109" once the measurement ended. ";D890": ":D99101" ready,
//   ":D99100" present but not ready. ";2B": 121 characters with "07" at positions 67 and 68.
// - Refusals: ":D91084" the file or channel is already stored (a repeated download of the same
//   chart description); ":D91085" no such channel; ":D91086" a chart is in the device;
//   ":D91083" a block's checksum, offset, length or digits are wrong; ":D90080" the device's
//   memory for chart descriptions is full (scripted only).
// - Chart description blocks are checked: offset = bytes received so far, exactly 1024 hex
//   digits, only "0" digits after the chunk's own, checksum = the sum of the chunk's bytes as
//   signed 8-bit numbers (low 16 bits, 0 sent as 1) as 16-bit hex least significant byte first.
// - Result blocks (";D808" + offset): ":D908", the data (S / 2 bytes of the result file: raw
//   bytes in raw mode, else hex digits; the last block padded with zero bytes), 4 hex digits of
//   the number of file bytes in the block, then 4 hex digits "0100" on the last block and
//   "0000" before it (16-bit, least significant byte first), CR LF. A test may make the result
//   go on without end (`setEndlessBlocks`).
// - Feature reply ";D860": ":D6" + one hex byte (bit 0 single measurement, bit 1 colorimetric).
// - Fixed channel digits "01004142434445464748": taken as given.
//
// Thread-safe: the pseudo-terminal's thread and the test share the model under its mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hl::iccolorsim {

// The checksum of a chart description block (the device's and GaugeLib's rule).
std::uint16_t BlockChecksum(const std::string& chunk);

// A binary result as the device keeps it: a text header, "BEGIN_BIN_DATA", float values
// (4 bytes, least significant first) of `patches` patches of the L*, a*, b* fields in `rows` rows.
std::string BinaryResult(int patches, int rows, const std::string& headerLineEnd = "\n");
// The same result as IT8 text (tab-separated rows).
std::string TextResult(int patches, int rows);

class ICColorDevice {
public:
    // The reply to one command line (without its CR LF): the reply with its CR LF, or empty
    // (silence).
    std::string Answer(const std::string& line);

    // Device state, as a test sets it.
    void setPresent(bool present);
    void setReady(bool ready);
    void insertChart(bool inserted);
    // Status polls after arming with a chart in before the measurement ends (0: at once).
    void setMeasurePolls(int polls);
    void setResult(const std::string& resultFile);
    void setRawMode(bool raw);
    void setLargeBlocks(bool large);
    void setMeasureModeEnabled(bool enabled);
    void setFeatures(std::uint8_t flags);
    void setSerialNumberBytes(const std::string& eightHexDigits);
    // Answers only while the line runs at this rate (0: any); only a pseudo-terminal knows it.
    void setAnsweringBaud(unsigned baud);
    void setLineBaud(unsigned baud);
    // The next command starting with `prefix` answers `reply` (CR LF added; empty: silence).
    void scriptReply(const std::string& prefix, const std::string& reply);
    // Result blocks answered one character short and without their line end, starting with the
    // next one.
    void setShortBlocks(int count);
    // The next `count` result blocks never say "last": past the result's end they hold zero
    // bytes, counted as file bytes. The blocks after them answer as the result gives.
    void setEndlessBlocks(int count);

    std::vector<std::string> commands() const;
    void clearCommands();
    std::map<std::string, std::string> files() const;
    std::set<std::string> channels() const;
    std::string selectedChannel() const;
    bool armed() const;

private:
    std::string answerLocked(const std::string& line);
    std::string resultBlock(std::uint32_t offset);

    mutable std::mutex m_mutex;
    bool m_present = true;
    bool m_ready = true;
    bool m_chart = false;
    bool m_armed = false;
    bool m_done = false;
    int m_measurePolls = 1;
    int m_pollsLeft = 0;
    bool m_raw = false;
    bool m_large = false;
    bool m_measureMode = true;
    std::uint8_t m_features = 3;
    std::string m_serialHex = "01020000";
    unsigned m_answeringBaud = 0;
    unsigned m_lineBaud = 0;
    int m_shortBlocks = 0;
    int m_endlessBlocks = 0;
    bool m_cutShort = false;
    std::string m_result;
    std::deque<std::pair<std::string, std::string>> m_scripted;
    std::vector<std::string> m_commands;
    // The download in progress.
    std::string m_downloadName;
    std::string m_download;
    bool m_downloadRefused = false;
    std::map<std::string, std::string> m_files;
    std::set<std::string> m_channels;
    std::string m_selected;
};

// The device on a pseudo-terminal: `slavePath()` is the port the transports open.
class ICColorPty {
public:
    explicit ICColorPty(ICColorDevice& device);
    ~ICColorPty();
    ICColorPty(const ICColorPty&) = delete;
    ICColorPty& operator=(const ICColorPty&) = delete;

    const std::string& slavePath() const { return m_slavePath; }

private:
    void serve();

    ICColorDevice& m_device;
    int m_master = -1;
    int m_stop[2] = {-1, -1};
    std::string m_slavePath;
    std::thread m_thread;
};

} // namespace hl::iccolorsim
