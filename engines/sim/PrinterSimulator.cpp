#include "engines/sim/PrinterSimulator.h"

#include "engines/common/PrnCmd.h"
#include "engines/common/Snmp.h"
#include "engines/common/StatusReply.h"
#include "foundation/ByteOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hl::sim {

using engine::StatusField;

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::string_view kStatusLine = "@BDC ST2\r\n";
constexpr std::string_view kQueryReply = "@VNX PS\r\n";
constexpr uint8_t kPanelCancelCode = 0x81;
constexpr uint8_t kSnmpNoSuchName = 2;
constexpr size_t kJobNameParams = 6; // the parameter bytes before the name of "JH" and "rj"

std::string hexBytes(std::span<const uint8_t> bytes) {
    std::string out;
    char b[4];
    for (uint8_t v : bytes.first(std::min(bytes.size(), kCommandBytesShown))) {
        std::snprintf(b, sizeof(b), " %02X", v);
        out += b;
    }
    if (bytes.size() > kCommandBytesShown) {
        out += " ...";
    }
    return out;
}

std::error_code lastError() {
    return {errno, std::generic_category()};
}

void putField(std::vector<uint8_t>& out, StatusField id, std::span<const uint8_t> data) {
    const size_t n = std::min<size_t>(data.size(), 0xFF);
    out.push_back(static_cast<uint8_t>(id));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
}

bool startsWith(std::span<const uint8_t> bytes, size_t at, std::span<const uint8_t> prefix) {
    return bytes.size() - at >= prefix.size() &&
           std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

} // namespace

PrinterSimulator::PrinterSimulator(SimulatorOptions options) : m_options(std::move(options)) {}

PrinterSimulator::~PrinterSimulator() {
    abandonFileLocked();
}

// ---- The data channel ----

void PrinterSimulator::openData() {
    std::lock_guard lock(m_mutex);
    abandonFileLocked();
    m_current = SimJob{};
    m_unparsed.clear();
    m_inRemote = false;
}

bool PrinterSimulator::receive(std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    if (!m_current) {
        m_current = SimJob{};
    }
    SimJob& job = *m_current;
    if (job.size == 0 && !bytes.empty()) {
        m_panelCancelled = false; // the cancel code stays until the next job's data arrives
    }
    size_t take = bytes.size();
    bool keep = true;
    auto limitAt = [&](std::optional<size_t>& limit) {
        if (limit && job.size + take >= *limit) {
            take = *limit > job.size ? *limit - job.size : 0;
            return true;
        }
        return false;
    };
    if (limitAt(m_panelCancelAfter)) {
        m_panelCancelAfter.reset();
        m_panelCancelled = true;
        keep = false;
    }
    if (keep && limitAt(m_dropAfter)) {
        m_dropAfter.reset();
        keep = false;
    }
    const std::span<const uint8_t> taken = bytes.first(take);
    job.size += take;
    if (!m_options.jobsFolder.empty()) {
        writeLocked(taken);
    } else if (m_options.keepJobBytes) {
        job.bytes.insert(job.bytes.end(), taken.begin(), taken.end());
    }
    // Parsed in pieces, so that what is held is the piece and at most one command's bytes,
    // however much one call hands over.
    constexpr size_t kParsePiece = 64 * 1024;
    for (size_t at = 0; at < taken.size(); at += kParsePiece) {
        const std::span<const uint8_t> piece =
            taken.subspan(at, std::min(kParsePiece, taken.size() - at));
        m_unparsed.insert(m_unparsed.end(), piece.begin(), piece.end());
        parseLocked();
    }
    return keep;
}

void PrinterSimulator::closeData(bool complete) {
    std::lock_guard lock(m_mutex);
    keepCurrentLocked(complete);
}

void PrinterSimulator::keepCurrentLocked(bool complete) {
    if (m_current && m_current->size > 0) {
        m_current->complete = complete;
        finishFileLocked(*m_current);
        m_jobs.push_back(std::move(*m_current));
        m_jobsChanged.notify_all();
    }
    abandonFileLocked();
    m_current.reset();
    m_unparsed.clear();
    m_inRemote = false;
}

void PrinterSimulator::writeLocked(std::span<const uint8_t> bytes) {
    SimJob& job = *m_current;
    if (bytes.empty() || job.fileError) {
        return;
    }
    if (!m_file) {
        // A hidden, unpredictable name of our own: nobody reads a job before it is whole.
        std::string name = (m_options.jobsFolder / ".job.XXXXXX").string();
        m_file = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
        if (!m_file) {
            job.fileError = lastError();
            return;
        }
        m_fileTemporary = std::move(name);
    }
    if (const std::error_code ec = WriteAll(m_file.get(), bytes)) {
        job.fileError = ec;
        abandonFileLocked();
    }
}

void PrinterSimulator::finishFileLocked(SimJob& job) {
    if (!m_file) {
        return;
    }
    char name[40];
    std::snprintf(name, sizeof(name), "job-%04zu%s.prn", m_jobs.size() + 1,
                  job.complete ? "" : "-dropped");
    const std::filesystem::path target = m_options.jobsFolder / name;
    if (::fchmod(m_file.get(), kSharedFileMode) != 0 || ::close(m_file.release()) != 0 ||
        ::rename(m_fileTemporary.c_str(), target.c_str()) != 0) {
        job.fileError = lastError();
        return; // the caller removes the temporary
    }
    m_fileTemporary.clear();
    job.file = target;
}

void PrinterSimulator::abandonFileLocked() {
    m_file.reset();
    if (!m_fileTemporary.empty()) {
        ::unlink(m_fileTemporary.c_str());
        m_fileTemporary.clear();
    }
}

void PrinterSimulator::control(std::span<const uint8_t> record) {
    std::lock_guard lock(m_mutex);
    if (record.size() < 4 || LoadLE16(record.data() + 2) != record.size() - 4) {
        return;
    }
    const std::span<const uint8_t> params = record.subspan(4);
    handleRecord(record[0], record[1], params);
    const std::string_view name(reinterpret_cast<const char*>(record.data()), 2);
    if (name == "rj" && params.size() >= kJobNameParams && m_current) {
        const std::string_view job(reinterpret_cast<const char*>(params.data() + kJobNameParams),
                                   params.size() - kJobNameParams);
        if (m_current->name == job) {
            keepCurrentLocked(false);
        }
    } else if (name == "rs") {
        keepCurrentLocked(false);
        m_replies.clear();
    }
}

void PrinterSimulator::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

std::vector<uint8_t> PrinterSimulator::takeReplies(size_t max) {
    std::lock_guard lock(m_mutex);
    if (m_silent) {
        return {};
    }
    const size_t n = std::min(max, m_replies.size());
    std::vector<uint8_t> out(m_replies.begin(), m_replies.begin() + static_cast<std::ptrdiff_t>(n));
    m_replies.erase(m_replies.begin(), m_replies.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// The job language: ESC @, ESC ( c with a 16-bit length (ESC ( R enters remote mode), extended
// commands ESC | and ESC } with a 16-bit length; inside remote mode two letters and a 16-bit
// length until ESC 00 00 00. Incomplete commands wait for more bytes; anything else is data.
void PrinterSimulator::parseLocked() {
    const size_t used = parseCommandsLocked();
    m_unparsed.erase(m_unparsed.begin(), m_unparsed.begin() + static_cast<std::ptrdiff_t>(used));
}

size_t PrinterSimulator::parseCommandsLocked() {
    const std::span<const uint8_t> b(m_unparsed);
    size_t c = 0;
    while (c < b.size()) {
        if (m_inRemote) {
            if (b.size() - c < 4) {
                return c;
            }
            if (startsWith(b, c, engine::CMD_END_REMOTE)) {
                m_inRemote = false;
                c += sizeof(engine::CMD_END_REMOTE);
                continue;
            }
            const size_t length = LoadLE16(b.data() + c + 2);
            if (b.size() - c - 4 < length) {
                return c;
            }
            handleRecord(b[c], b[c + 1], b.subspan(c + 4, length));
            c += 4 + length;
            continue;
        }
        const void* esc = std::memchr(b.data() + c, kEsc, b.size() - c);
        if (esc == nullptr) {
            return b.size();
        }
        c = static_cast<size_t>(static_cast<const uint8_t*>(esc) - b.data());
        if (b.size() - c < 2) {
            return c;
        }
        const uint8_t kind = b[c + 1];
        if (kind == '@') {
            c += 2;
        } else if (kind == '(' || kind == '|' || kind == '}') {
            if (b.size() - c < 5) {
                return c;
            }
            const size_t length = LoadLE16(b.data() + c + 3);
            if (b.size() - c - 5 < length) {
                return c;
            }
            if (kind == '(') {
                if (b[c + 2] == 'R') {
                    m_inRemote = true;
                }
            } else {
                handleExtended(kind, b[c + 2], b.subspan(c + 5, length));
            }
            c += 5 + length;
        } else {
            c += 1;
        }
    }
    return c;
}

void PrinterSimulator::noteCommand(std::string command) {
    m_commands.push_back(std::move(command));
    if (m_commands.size() > kCommandsKept) {
        m_commands.pop_front();
    }
}

void PrinterSimulator::startBusy(uint8_t status) {
    m_busyStatus = status;
    m_busyLeft = m_options.busyReads;
}

void PrinterSimulator::handleRecord(uint8_t a, uint8_t b, std::span<const uint8_t> params) {
    const std::string name{static_cast<char>(a), static_cast<char>(b)};
    noteCommand(name + hexBytes(params));
    const uint8_t last = params.empty() ? 0 : params.back();
    auto reply = [&](std::string_view text) {
        m_replies.insert(m_replies.end(), text.begin(), text.end());
    };
    char value[8];
    if (name == "NC") {
        if (last == 1) {
            startBusy(kSimCleaning);
        } else if (last == 0) {
            startBusy(kSimPrinting);
        } else if (last == 5 || last == 6) {
            m_checkResult = m_options.nozzleResult;
        }
    } else if (name == "CH") {
        startBusy(kSimCleaning);
    } else if (name == "IK") {
        startBusy(kSimInkChange);
        m_options.photoBlack = !m_options.photoBlack;
    } else if (name == "DD") {
        startBusy(kSimPrinting);
        m_checkResult = 1;
    } else if (name == "JH" && params.size() >= kJobNameParams && m_current) {
        m_current->name.assign(reinterpret_cast<const char*>(params.data() + kJobNameParams),
                               params.size() - kJobNameParams);
    } else if (name == "SN" && params.size() == 2 && params[0] == 1) {
        std::snprintf(value, sizeof(value), "%02u;", m_options.platen);
        reply(std::string(kQueryReply) + "SN:01" + value);
    } else if (name == "EX" && params.size() == 5) {
        std::snprintf(value, sizeof(value), "%02X;", m_options.userPaper);
        reply(std::string(kQueryReply) + "EX:0000001C" + value);
    } else if (name == "AC" && params.size() == 1) {
        std::snprintf(value, sizeof(value), "%02u;", m_options.autoCut);
        reply(std::string(kQueryReply) + "AC:" + value);
    } else if (name == "ST" && params.size() == 2) {
        const auto s = statusLocked();
        m_replies.insert(m_replies.end(), s.begin(), s.end());
    }
}

void PrinterSimulator::handleExtended(uint8_t selector, uint8_t kind,
                                      std::span<const uint8_t> body) {
    char head[16];
    std::snprintf(head, sizeof(head), "FA %02X %02X", selector, kind);
    noteCommand(head + hexBytes(body));
    // body: R number (2 bytes), function bytes, arguments.
    if (body.size() >= 4 && body[2] == 'H' && body[3] == 'C') {
        startBusy(kSimCleaning);
    }
}

// ---- Status ----

std::vector<uint8_t> PrinterSimulator::recordLocked(const StatusStep& step) {
    std::vector<uint8_t> f;
    putField(f, StatusField::PrinterStatus, std::array{step.status});
    if (step.error) {
        putField(f, StatusField::ErrorCode, std::array{*step.error});
    }
    std::vector<uint8_t> warnings;
    std::vector<uint8_t> inks{3};
    uint8_t colourWarning = engine::kWarnInkLowFirst;
    for (const SimInk& ink : m_options.inks) {
        inks.insert(inks.end(), {ink.inkCode, ink.colourCode, ink.level});
        uint8_t warning = 0;
        if (ink.inkCode == engine::kInkPhotoBlack) {
            warning = engine::kWarnPhotoBlackLow;
        } else if (ink.inkCode == engine::kInkMatteBlack) {
            warning = engine::kWarnMatteBlackLow;
        } else if (colourWarning < engine::kWarnPhotoBlackLow) {
            warning = colourWarning++;
        }
        if (warning != 0 && ink.level <= m_options.inkLowLevel) {
            warnings.push_back(warning);
        }
    }
    if (!warnings.empty()) {
        putField(f, StatusField::Warnings, warnings);
    }
    uint8_t path[2];
    StoreLE16(path, m_options.paperPath);
    putField(f, StatusField::PaperPath, path);
    putField(f, StatusField::MaintenanceTank, m_options.maintenanceTank);
    putField(f, StatusField::InkInformation, inks);
    if (step.cancelCode) {
        putField(f, StatusField::CancelCode, std::array{*step.cancelCode});
    }
    if (m_checkResult) {
        putField(f, StatusField::CheckResult, std::array{*m_checkResult});
    }
    putField(f, StatusField::SerialNumber,
             std::span(reinterpret_cast<const uint8_t*>(m_options.serial.data()),
                       m_options.serial.size()));
    putField(f, StatusField::ColorID, m_options.colorId);
    putField(f, StatusField::BlackInkSet,
             std::array{static_cast<uint8_t>(m_options.photoBlack ? '1' : '2')});
    putField(f, StatusField::BodyInformation, m_options.bodyInformation);
    uint8_t width[2];
    StoreLE16(width, m_options.paperWidth);
    putField(f, StatusField::PaperWidth, width);
    putField(f, StatusField::Media, std::array{m_options.mediaKind, m_options.mediaId});

    std::vector<uint8_t> out(kStatusLine.begin(), kStatusLine.end());
    const size_t at = out.size();
    out.resize(at + 2);
    StoreLE16(out.data() + at, static_cast<uint16_t>(f.size()));
    out.insert(out.end(), f.begin(), f.end());
    return out;
}

std::vector<uint8_t> PrinterSimulator::statusLocked() {
    ++m_statusReads;
    StatusStep step;
    if (!m_script.empty()) {
        step = m_script.front();
        m_script.pop_front();
    } else if (m_error) {
        step.status = kSimError;
        step.error = m_error;
    } else if (m_paperOut) {
        step.status = kSimError;
        step.error = engine::kErrorPaperOut;
    } else if (m_busyLeft > 0) {
        --m_busyLeft;
        step.status = m_busyStatus;
    } else if (m_current && m_current->size > 0) {
        step.status = kSimPrinting;
    } else {
        step.status = kSimReady;
        if (m_checkResult == 1 || m_checkResult == 0x80) {
            m_checkResult = 1; // the sensor check is over
        }
    }
    if (m_panelCancelled && !step.cancelCode) {
        step.cancelCode = kPanelCancelCode;
    }
    return recordLocked(step);
}

std::vector<uint8_t> PrinterSimulator::status() {
    std::lock_guard lock(m_mutex);
    return statusLocked();
}

std::string PrinterSimulator::deviceId() const {
    std::lock_guard lock(m_mutex);
    return std::string(engine::CMD_D4_GET_ANS_DEVICEID_FIRST) + ";MDL:" + m_options.model +
           ";CLS:PRINTER;DES:MIRAL " + m_options.model + ";SN:" + m_options.serial + ";";
}

bool PrinterSimulator::d4Channel() const {
    std::lock_guard lock(m_mutex);
    return m_options.d4Channel;
}

bool PrinterSimulator::cancelledOnPanel() const {
    std::lock_guard lock(m_mutex);
    return m_panelCancelled;
}

// ---- SNMP ----

std::optional<std::vector<uint8_t>> PrinterSimulator::snmp(std::span<const uint8_t> request) {
    auto message = engine::DecodeSnmpMessage(request);
    std::string id;
    {
        std::lock_guard lock(m_mutex);
        if (m_silent || !message || message->pduType != engine::kSnmpGetRequest ||
            message->community != m_options.community) {
            return std::nullopt;
        }
    }
    const bool wantsId =
        std::any_of(message->bindings.begin(), message->bindings.end(),
                    [](const engine::SnmpVarBind& b) { return b.oid == engine::kSnmpDeviceIdOid; });
    if (wantsId) {
        id = deviceId();
    }
    std::lock_guard lock(m_mutex);
    message->pduType = engine::kSnmpGetResponse;
    for (size_t i = 0; i < message->bindings.size(); ++i) {
        engine::SnmpVarBind& b = message->bindings[i];
        b.valueTag = engine::kBerOctetString;
        if (b.oid == engine::kSnmpStatusOid) {
            b.value = statusLocked();
        } else if (b.oid == engine::kSnmpDeviceIdOid) {
            b.value.assign(id.begin(), id.end());
        } else if (auto command = engine::CommandFromOid(b.oid)) {
            // The command is one remote-mode record; its answer is what it queued.
            m_replies.clear();
            if (command->size() >= 4 && LoadLE16(command->data() + 2) == command->size() - 4) {
                handleRecord((*command)[0], (*command)[1], std::span(*command).subspan(4));
            }
            b.value.assign(m_replies.begin(), m_replies.end());
            m_replies.clear();
        } else {
            b.valueTag = engine::kBerNull;
            b.value.clear();
            message->errorStatus = kSnmpNoSuchName;
            message->errorIndex = static_cast<int32_t>(i + 1);
        }
    }
    return engine::EncodeSnmpMessage(*message);
}

// ---- Scripting ----

void PrinterSimulator::scriptStatus(std::vector<StatusStep> steps) {
    std::lock_guard lock(m_mutex);
    m_script.insert(m_script.end(), steps.begin(), steps.end());
}

void PrinterSimulator::setError(std::optional<uint8_t> code) {
    std::lock_guard lock(m_mutex);
    m_error = code;
}

void PrinterSimulator::setPaperOut(bool out) {
    std::lock_guard lock(m_mutex);
    m_paperOut = out;
}

void PrinterSimulator::setInkLevel(uint8_t colourCode, uint8_t level) {
    std::lock_guard lock(m_mutex);
    for (SimInk& ink : m_options.inks) {
        if (ink.colourCode == colourCode) {
            ink.level = level;
        }
    }
}

void PrinterSimulator::setBusyReads(uint32_t reads) {
    std::lock_guard lock(m_mutex);
    m_options.busyReads = reads;
}

void PrinterSimulator::setNozzleResult(uint8_t result) {
    std::lock_guard lock(m_mutex);
    m_options.nozzleResult = result;
}

void PrinterSimulator::panelCancelAfter(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_panelCancelAfter = bytes;
}

void PrinterSimulator::dropAfter(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_dropAfter = bytes;
}

// ---- Observing ----

std::vector<SimJob> PrinterSimulator::jobs() const {
    std::lock_guard lock(m_mutex);
    return m_jobs;
}

bool PrinterSimulator::waitForJobs(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_jobsChanged.wait_for(lock, limit, [&] { return m_jobs.size() >= count; });
}

std::vector<std::string> PrinterSimulator::commands() const {
    std::lock_guard lock(m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

size_t PrinterSimulator::statusReads() const {
    std::lock_guard lock(m_mutex);
    return m_statusReads;
}

} // namespace hl::sim
