// A simulated printer that speaks the printer's side of every exchange the engines make: the
// remote-mode and extended maintenance commands on its data channel, the status text and record,
// the IEEE 1284 device ID, the "@VNX PS" settings queries, and SNMP requests for all of these.
// It accepts jobs and keeps of each its size, name and ending, and its bytes where asked (as
// files of a jobs folder written as the bytes arrive, or in memory), and it can be scripted: busy phases, printer errors, paper out, ink low, a cancel on
// the panel, a dropped connection.
//
// The simulator is thread-safe: a server thread feeds it while a test scripts and observes it.
#pragma once

#include "foundation/SafeFiles.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace hl::sim {

struct SimInk {
    uint8_t inkCode = 0;    // 1 photo black, 11 matte black, others colours
    uint8_t colourCode = 0; // the printer's colour code
    uint8_t level = 80;     // remaining, percent
};

struct SimulatorOptions {
    std::string model = "QM01";
    std::string serial = "SIM0000001";
    std::string community = "public"; // SNMP requests with another community are not answered
    bool photoBlack = true;           // the black-ink set installed
    bool d4Channel = true;            // the connection offers the IEEE 1284.4 channel commands
    uint16_t paperPath = 1;
    uint16_t paperWidth = 0x1680; // 1/360 inch
    uint8_t mediaKind = 1;
    uint8_t mediaId = 137;
    uint8_t platen = 1;       // the platen-gap setting code, 00 to 03
    uint8_t userPaper = 0x1A; // the user paper setting
    uint8_t autoCut = 1;      // the automatic-cut setting
    uint32_t busyReads = 2;   // status reads a maintenance command keeps the printer busy
    uint8_t inkLowLevel = 10; // an ink at or below this level raises its ink-low warning
    uint8_t nozzleResult = 5; // the check result after a pattern is read (5 all fire, 6 missing)
    std::vector<SimInk> inks = {{1, 0, 80}, {11, 1, 80}, {2, 2, 80}, {3, 3, 80}, {4, 4, 80},
                                {5, 5, 80}, {6, 6, 80},  {7, 7, 80}, {8, 8, 80}};
    // The room left in the maintenance tank, percent: a new tank, above every level at which the
    // engines refuse a maintenance run (they refuse at or below the definition's level).
    std::vector<uint8_t> maintenanceTank = {100};
    std::vector<uint8_t> colorId = {0x43, 0x49, 0x44, 0x30, 0x30, 0x30, 0x31, 0x00};
    std::vector<uint8_t> bodyInformation = {0x08, 0x00, 0x00, 0x00};
    // A folder: each job is written there as it arrives, under a hidden temporary name (made
    // with mode 0600), and renamed once it ended to job-NNNN.prn (the sender ended it) or
    // job-NNNN-dropped.prn (the connection dropped: the part received, which is what the printer
    // printed); NNNN counts the jobs from 0001. Whatever the job, only the bytes of the command
    // being parsed are held in memory.
    std::filesystem::path jobsFolder{};
    // Without a jobs folder: true keeps every job's bytes in memory (SimJob::bytes), for tests of
    // small jobs; by default only each job's size, name and ending are kept, so that a printer
    // fed jobs for as long as it runs holds no more memory for a large job than for a small one.
    bool keepJobBytes = false;
};

// One scripted status read (taken before the simulator's own state).
struct StatusStep {
    StatusStep() = default;
    StatusStep(uint8_t s, std::optional<uint8_t> e = {}, std::optional<uint8_t> c = {})
        : status(s), error(e), cancelCode(c) {}
    uint8_t status = 4;
    std::optional<uint8_t> error;
    std::optional<uint8_t> cancelCode;
};

// A job: what one connection carried, when it carried at least one byte.
struct SimJob {
    std::vector<uint8_t> bytes; // empty with a jobs folder or without keepJobBytes
    size_t size = 0;            // the bytes received
    bool complete = false;      // the sender closed the connection; false when it dropped
    std::string name;           // from a job-name record, if any
    // With a jobs folder: the job's file, or the reason it could not be written (the file is
    // then empty and no file is left).
    std::filesystem::path file{};
    std::error_code fileError{};
};

// Printer status values the simulator reports.
inline constexpr uint8_t kSimError = 0;
inline constexpr uint8_t kSimPrinting = 2;
inline constexpr uint8_t kSimReady = 4;
inline constexpr uint8_t kSimCleaning = 7;
inline constexpr uint8_t kSimInkChange = 13;

inline constexpr size_t kCommandBytesShown = 64;
inline constexpr size_t kCommandsKept = 4096;

class PrinterSimulator {
public:
    explicit PrinterSimulator(SimulatorOptions options = {});
    // A job being received when the simulator goes leaves no file.
    ~PrinterSimulator();
    PrinterSimulator(const PrinterSimulator&) = delete;
    PrinterSimulator& operator=(const PrinterSimulator&) = delete;

    // ---- The data channel ----
    // A connection opened: a new job begins (a job being received is discarded).
    void openData();
    // Bytes of the job; false when the connection must drop now (scripted drop or panel cancel).
    bool receive(std::span<const uint8_t> bytes);
    // The sender closed the connection (complete) or it dropped; the job is kept when it holds
    // bytes (a connection that carried none leaves no job).
    void closeData(bool complete);
    // A record sent on the IEEE 1284.4 channel, noted like a command. A job cancel ("rj" with the
    // job's name) ends the job being received under that name as dropped; a channel reset ("rs")
    // ends the job being received (kept as dropped when it holds bytes), discards unread answers
    // and starts the job language afresh.
    void control(std::span<const uint8_t> record);
    // Up to max bytes of the answers to queries sent on the data channel.
    std::vector<uint8_t> takeReplies(size_t max);

    // ---- Status and identity ----
    // One status read: "@BDC ST2", CR LF, the status record.
    std::vector<uint8_t> status();
    std::string deviceId() const;
    bool d4Channel() const;
    // True once a panel cancel dropped the job's connection, until the next job's data arrives.
    bool cancelledOnPanel() const;

    // ---- SNMP ----
    // The answer to one request datagram, or nothing (not a request, wrong community).
    std::optional<std::vector<uint8_t>> snmp(std::span<const uint8_t> request);

    // ---- Scripting ----
    void scriptStatus(std::vector<StatusStep> steps);
    void setError(std::optional<uint8_t> code);
    void setPaperOut(bool out);
    void setInkLevel(uint8_t colourCode, uint8_t level);
    void setBusyReads(uint32_t reads);
    void setNozzleResult(uint8_t result);
    // The job is cancelled on the panel once that many bytes of it arrived (0: at the next
    // bytes): the status reports cancel code 0x81 and the data connection drops.
    void panelCancelAfter(size_t bytes);
    // The data connection drops once that many bytes of the job arrived.
    void dropAfter(size_t bytes);
    // A printer that froze: while silent, SNMP requests get no answer and the answers to the
    // data channel's queries are held back (they follow once it answers again).
    void setSilent(bool silent);

    // ---- Observing ----
    std::vector<SimJob> jobs() const;
    // Waits (at most `limit`) until that many jobs were kept.
    bool waitForJobs(size_t count, std::chrono::milliseconds limit) const;
    // The recognised commands in order: two letters and the parameter bytes in hexadecimal
    // ("NC 00 01"), or for extended commands "FA" and the bytes after the length field. At most
    // kCommandBytesShown parameter bytes are shown (then " ..."), and the newest kCommandsKept
    // commands are kept, so that data read as commands cannot fill the memory.
    std::vector<std::string> commands() const;
    size_t statusReads() const;

private:
    void parseLocked();
    // Parses the unparsed bytes; answers how many were used (the rest: an incomplete command).
    size_t parseCommandsLocked();
    // Writes bytes of the job being received to its file in the jobs folder, made at the first.
    void writeLocked(std::span<const uint8_t> bytes);
    // Gives the ended job's file its name; a failure is noted in the job (the temporary then goes
    // with abandonFileLocked).
    void finishFileLocked(SimJob& job);
    // Closes and removes the temporary file of the job being received, if any.
    void abandonFileLocked();
    // Keeps the job being received (when it holds bytes) with that ending; none is then being
    // received.
    void keepCurrentLocked(bool complete);
    void noteCommand(std::string command);
    void handleRecord(uint8_t a, uint8_t b, std::span<const uint8_t> params);
    void handleExtended(uint8_t selector, uint8_t kind, std::span<const uint8_t> body);
    std::vector<uint8_t> statusLocked();
    std::vector<uint8_t> recordLocked(const StatusStep& step);
    void startBusy(uint8_t status);

    SimulatorOptions m_options;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_jobsChanged;

    // The job being received; its bytes from the first one not parsed yet (an incomplete
    // command), and its file being written in the jobs folder.
    std::optional<SimJob> m_current;
    std::vector<uint8_t> m_unparsed;
    bool m_inRemote = false;
    UniqueFd m_file;
    std::string m_fileTemporary;
    std::vector<SimJob> m_jobs;
    std::deque<uint8_t> m_replies;
    std::deque<std::string> m_commands;

    std::deque<StatusStep> m_script;
    std::optional<uint8_t> m_error;
    bool m_paperOut = false;
    uint8_t m_busyStatus = kSimReady;
    uint32_t m_busyLeft = 0;
    std::optional<uint8_t> m_checkResult;
    std::optional<size_t> m_dropAfter;
    std::optional<size_t> m_panelCancelAfter;
    bool m_panelCancelled = false;
    bool m_silent = false;
    size_t m_statusReads = 0;
};

} // namespace hl::sim
