/*
 * Plays the chart reader's side of its line protocol and serves it over a pseudo-terminal. Answer
 * takes one command without its line end, logs it, and returns the complete bytes to send back,
 * empty for silence. The setters and Answer share their state under m_mutex, so a test can change
 * the device while ICColorPty's thread is serving it. A measurement goes from arming through
 * status polls to reading the result in blocks; a chart description is opened, filled in order,
 * closed, given a channel and then selected.
 */
#include "gaugelib/simulator/ICColorSimulator.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace hl::iccolorsim {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The cast to unsigned matters: where char is signed, a byte such as 0xB2 would be negative and
// index before kDigits.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::string Hex16(std::uint16_t v) {
    // Low byte first, so 512 (0x0200) becomes "0002".
    return Hex(std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)});
}

// The bytes of a hex text; false when it holds anything but complete pairs of digits.
bool Unhex(const std::string& hex, std::string* bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes->clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // The end check catches a pair that is only half a number: "1G" parses as 1 but stops
        // after one character. After a failure `bytes` holds the pairs decoded so far.
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + i + 2) {
            return false;
        }
        *bytes += static_cast<char>(value);
    }
    return true;
}

// Reads the first pair as the lowest byte: "00020000" is 512. Bytes after the fourth are ignored.
// Text that is not hex gives the largest value, so a garbled offset does not pass for the start of
// a file.
std::uint32_t Little(const std::string& hex) {
    std::string bytes;
    if (!Unhex(hex, &bytes)) {
        return 0xFFFFFFFFu;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return value;
}

bool Starts(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Shifting the bits out fixes the order as low byte first on any host: 50.5 is 0x424A0000 and is
// written 00 00 4A 42.
void AppendFloat(std::string& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
}

// LGOROWLENGTH is a seventh of the patches, rounded up (24 patches give 4), whatever number of
// rows the caller lays out.
std::string Header(int patches, const std::string& eol) {
    return "IT8.7/2" + eol + "ORIGINATOR \"iCColor\"" + eol + "INSTRUMENTATION \"iCColor\"" +
           eol +
           "MEASUREMENT_SOURCE \"Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=No\"" +
           eol + "LGOROWLENGTH " + std::to_string((patches + 6) / 7) + eol + "NUMBER_OF_FIELDS 5" + eol + "KEYWORD \"SAMPLE_NAME\"" +
           eol + "BEGIN_DATA_FORMAT" + eol + "SAMPLE_ID\tSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B" + eol +
           "END_DATA_FORMAT" + eol + "NUMBER_OF_SETS " + std::to_string(patches) + eol;
}

// The L*, a*, b* of patch i (from 0): distinct, exactly representable values that an instrument
// can measure (L* within 0 to 100 and a*, b* within 200 for charts of up to 190 patches).
float Component(int i, int c) {
    // Patch 0 is 50.5, -4.5, 0.5 and patch 4 is 51.5, -0.5, 4.5. Steps of a quarter or a half have
    // exact binary forms, so the binary and text results carry equal values.
    return (c == 0 ? 50.0f + 0.25f * static_cast<float>(i) : static_cast<float>(c == 1 ? i - 5 : i)) +
           0.5f;
}

} // namespace

// Sums at most 512 bytes as signed values and keeps the low 16 bits: a lone 0x80 counts as -128
// and gives 0xFF80. A sum of 0 is replaced by 1, so the bytes 01 FF give 1, and so does an empty
// chunk.
std::uint16_t BlockChecksum(const std::string& chunk) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < chunk.size() && i < 512; ++i) {
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(chunk[i])));
    }
    const auto low = static_cast<std::uint16_t>(sum & 0xFFFF);
    return low == 0 ? 1 : low;
}

std::string BinaryResult(int patches, int rows, const std::string& headerLineEnd) {
    // The columns are rounded up, so 24 patches in 4 rows give "4x6y72", the last number counting
    // three floats for each patch. The floats start directly after BEGIN_BIN_DATA, with no line
    // end between, and take 12 bytes a patch. `rows` must not be 0.
    std::string file = Header(patches, headerLineEnd);
    file += "PATCH_ARRAY " + std::to_string(rows) + "x" +
            std::to_string((patches + rows - 1) / rows) + "y" + std::to_string(patches * 3) +
            headerLineEnd + "BEGIN_BIN_DATA";
    for (int i = 0; i < patches; ++i) {
        for (int c = 0; c < 3; ++c) {
            AppendFloat(file, Component(i, c));
        }
    }
    return file;
}

std::string TextResult(int patches, int rows) {
    std::string file = Header(patches, "\r\n") + "BEGIN_DATA\r\n";
    // The same column count as in BinaryResult names the patches here: with 24 patches in 4 rows
    // there are 6 columns, so i = 7 is sample 8, named "B2".
    const int columns = (patches + rows - 1) / rows;
    for (int i = 0; i < patches; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "%d\t\"%c%d\"\t%g\t%g\t%g\t\r\n", i + 1, 'A' + i / columns,
                      i % columns + 1, static_cast<double>(Component(i, 0)),
                      static_cast<double>(Component(i, 1)), static_cast<double>(Component(i, 2)));
        file += line;
    }
    return file + "END_DATA\r\n";
}

std::string ICColorDevice::Answer(const std::string& line) {
    std::lock_guard lock(m_mutex);
    // Logged before any reason for silence is tested, so commands() also shows what an absent
    // device or one at another rate was sent. An m_answeringBaud of 0 answers at every rate.
    m_commands.push_back(line);
    if (!m_present || (m_answeringBaud != 0 && m_lineBaud != m_answeringBaud)) {
        return {};
    }
    // The earliest scripted entry whose prefix fits is used once and removed. It replaces the
    // normal handling, so the command changes no other device state; an empty reply scripts a
    // silence.
    for (auto i = m_scripted.begin(); i != m_scripted.end(); ++i) {
        if (Starts(line, i->first.c_str())) {
            const std::string reply = i->second;
            m_scripted.erase(i);
            return reply.empty() ? std::string() : reply + "\r\n";
        }
    }
    // resultBlock sets this flag while answerLocked runs. It must be cleared for each command, or
    // later replies would lose their line end too.
    m_cutShort = false;
    const std::string reply = answerLocked(line);
    return reply.empty() || m_cutShort ? reply : reply + "\r\n";
}

std::string ICColorDevice::answerLocked(const std::string& line) {
    if (line == ";") {
        return ":00";
    }
    if (line == ";D890") {
        return m_ready ? ":D99101" : ":D99100";
    }
    if (line == ";2B") {
        // The two indexes count from the colon, so they set digits 64 and 65 of the data, which is
        // byte 32 of 59.
        std::string reply = ":2C" + std::string(118, '0');
        reply[67] = '0';
        reply[68] = '7';
        return reply;
    }
    if (line == ";B5") {
        // The fields have fixed widths: 36 digits of type, 18 of filler, 8 of serial number, 24 of
        // version. m_serialHex must be exactly eight digits, or all that follows it shifts.
        const std::string type = Hex("iCColor 210       ").substr(0, 36);
        return ":B6" + type + std::string(18, '0') + m_serialHex + Hex("V2.10 2006  ").substr(0, 24) +
               std::string(32, '0');
    }
    if (line == ";901B") {
        return m_chart ? ":911B20000000" : ":911B00000000";
    }
    if (line == ";9081") {
        return ":918100000000";
    }
    if (line == ";07") {
        // Only polls made while armed with a chart inserted count down. With m_measurePolls at 2,
        // two polls answer ":120001" and the third ":120109", which then repeats until the next
        // arming.
        if (m_armed && m_chart && !m_done) {
            if (m_pollsLeft > 0) {
                --m_pollsLeft;
                return ":120001";
            }
            m_done = true;
        }
        return m_done ? ":120109" : ":120000";
    }
    if (line == ";DA0001") {
        // Arming again withdraws the finished state, so ";D807" refuses the old result until the
        // new measurement has ended.
        m_armed = true;
        m_done = false;
        m_pollsLeft = m_measurePolls;
        return ":DB000100";
    }
    if (line == ";DA0002") {
        return m_measureMode ? ":DB000200" : ":DB00FF00";
    }
    if (Starts(line, ";16")) {
        return ":1F0000";
    }
    if (Starts(line, ";5F")) {
        return m_measureMode ? ":1F0000" : ":1F80";
    }
    if (line == ";5A010405") {
        m_files.clear();
        m_channels.clear();
        m_selected.clear();
        return ":1F00";
    }
    if (line == ";D860") {
        return ":D6" + Hex(std::string(1, static_cast<char>(m_features)));
    }
    if (line == ";D840") {
        m_armed = false;
        return ":D91000";
    }
    if (line == "; 146 30 1") {
        // This query and the next answer 0 when their switch is on. The same two switches shape
        // the blocks that resultBlock builds, so the answers and the blocks agree.
        return m_raw ? ": 31 0" : ": 31 1";
    }
    if (line == "; 146 31 1") {
        return m_large ? ": 31 0" : ": 31 1";
    }
    // The name is 16 characters, kept as sent and never decoded. A new download drops whatever an
    // earlier one had gathered and clears its refusal.
    if (Starts(line, ";D80100") && line.size() == 7 + 16) {
        if (m_chart) {
            return ":D91086";
        }
        m_downloadName = line.substr(7);
        m_download.clear();
        m_downloadRefused = false;
        return ":D90000";
    }
    // The line has 1059 characters: prefix at 0, name at 7, offset at 23, data at 31 and checksum
    // at 1055.
    if (Starts(line, ";D80200") && line.size() == 7 + 16 + 8 + 1024 + 4) {
        const std::string name = line.substr(7, 16);
        const std::uint32_t offset = Little(line.substr(23, 8));
        const std::string data = line.substr(31, 1024);
        std::string chunk;
        // The chunk's own digits, then only "0": the padding is cut at the last non-zero pair.
        std::size_t end = data.find_last_not_of('0');
        // An odd end means that the last byte's low digit is 0, and rounding up keeps it: for
        // "4A50" and padding, the last non-zero digit is at 2, end becomes 3 and then 4.
        end = end == std::string::npos ? 0 : end + 1;
        end += end % 2;
        // The offset must equal the bytes gathered so far, so blocks are accepted only in order
        // and without gaps: after a 512-byte first block the next must say 512. The second Unhex
        // checks that the padding is hex as well.
        if (name != m_downloadName || offset != m_download.size() ||
            !Unhex(data.substr(0, end), &chunk) || !Unhex(data, &chunk)) {
            m_downloadRefused = true;
            return ":D91083";
        }
        // Decoded once more because the check of the whole field left all 512 bytes, padding
        // included, in `chunk`. The checksum and the stored file must cover the cut chunk.
        Unhex(data.substr(0, end), &chunk);
        const std::uint16_t sent = static_cast<std::uint16_t>(Little(line.substr(1055, 4)));
        if (sent != BlockChecksum(chunk)) {
            // One bad block spoils the whole download: closing it with ";D80300" fails until
            // ";D80100" starts afresh.
            m_downloadRefused = true;
            return ":D91083";
        }
        m_download += chunk;
        return ":D90000";
    }
    if (Starts(line, ";D80300") && line.size() == 7 + 16) {
        if (line.substr(7) != m_downloadName || m_downloadRefused) {
            return ":D91083";
        }
        // Closing with content identical to the stored file answers ":D91084" and changes nothing;
        // different content under the same name replaces the file.
        const auto stored = m_files.find(m_downloadName);
        if (stored != m_files.end() && stored->second == m_download) {
            return ":D91084";
        }
        m_files[m_downloadName] = m_download;
        return ":D90000";
    }
    if (Starts(line, ";D831") && line.size() == 5 + 32 + 20) {
        // The name comes twice and both must agree, followed by a fixed tail. The file has to be
        // stored before a channel can be made for it, and a second channel of that name answers
        // ":D91084".
        const std::string name = line.substr(5, 16);
        if (line.substr(21, 16) != name || line.substr(37) != "01004142434445464748" ||
            m_files.count(name) == 0) {
            return ":D91085";
        }
        if (!m_channels.insert(name).second) {
            return ":D91084";
        }
        return ":D91000";
    }
    if (Starts(line, ";D834") && line.size() == 5 + 16) {
        const std::string name = line.substr(5);
        if (m_channels.count(name) == 0) {
            return ":D91085";
        }
        m_selected = name;
        return ":D91000";
    }
    if (Starts(line, ";D839") && line.size() == 5 + 16) {
        // Channels and files are deleted separately: removing a channel keeps its file, and
        // removing a file keeps its channel.
        return m_channels.erase(line.substr(5)) != 0 ? ":D91000" : ":D91085";
    }
    if (Starts(line, ";D82400") && line.size() == 7 + 16) {
        return m_files.erase(line.substr(7)) != 0 ? ":D91000" : ":D91085";
    }
    if (line == ";D83A") {
        m_channels.clear();
        m_selected.clear();
        return ":D91000";
    }
    if (line == ";D82500") {
        m_files.clear();
        return ":D91000";
    }
    if (line == ";D807") {
        // Needs both a finished measurement and a result given by setResult; the blocks themselves
        // are served without this test.
        return m_done && !m_result.empty() ? ":D90000" : ":D91085";
    }
    if (Starts(line, ";D808") && line.size() == 5 + 8) {
        return resultBlock(Little(line.substr(5)));
    }
    if (line == ";D809") {
        return ":D90000";
    }
    // Also reached by a known prefix with the wrong length, since the length is part of each of
    // those tests.
    return ":FF";
}

std::string ICColorDevice::resultBlock(std::uint32_t offset) {
    // Sizes are in hex digits, two for each byte, so a small block carries 512 bytes and a large
    // one 5120. Raw mode sends the same number of bytes undoubled.
    const std::size_t size = m_large ? 10240 : 1024;
    const std::size_t bytes = size / 2;
    // The test keeps substr from throwing on an offset past the end; such a block is all padding,
    // with count 0 and marked last.
    std::string part = offset < m_result.size() ? m_result.substr(offset, bytes) : std::string();
    const bool endless = m_endlessBlocks > 0;
    if (endless) {
        --m_endlessBlocks;
    }
    // The data is padded to full size, so only this count tells how much is real. For 700 bytes in
    // small blocks, offset 0 ends in "0002" "0000" and offset 512, with 188 bytes left, in "BC00"
    // "0100". An endless block claims to be full and never last, whatever the offset.
    const auto count = static_cast<std::uint16_t>(endless ? bytes : part.size());
    const bool last = !endless && offset + bytes >= m_result.size();
    part.resize(bytes, '\0');
    std::string block = ":D908" + (m_raw ? part : Hex(part)) + Hex16(count) +
                        Hex16(last ? 1 : 0);
    // Drops the final character, and m_cutShort makes Answer leave out the line end too, so the
    // reader is left waiting for the rest.
    if (m_shortBlocks > 0) {
        --m_shortBlocks;
        block.pop_back();
        m_cutShort = true;
    }
    return block;
}

void ICColorDevice::setPresent(bool present) {
    std::lock_guard lock(m_mutex);
    m_present = present;
}
void ICColorDevice::setReady(bool ready) {
    std::lock_guard lock(m_mutex);
    m_ready = ready;
}
void ICColorDevice::insertChart(bool inserted) {
    std::lock_guard lock(m_mutex);
    m_chart = inserted;
}
void ICColorDevice::setMeasurePolls(int polls) {
    std::lock_guard lock(m_mutex);
    // Takes effect at the next arming, which copies it into the running countdown.
    m_measurePolls = polls;
}
void ICColorDevice::setResult(const std::string& resultFile) {
    std::lock_guard lock(m_mutex);
    // Blocks are cut from this string on request, so a change during a readout shows from the next
    // block.
    m_result = resultFile;
}
void ICColorDevice::setRawMode(bool raw) {
    std::lock_guard lock(m_mutex);
    m_raw = raw;
}
void ICColorDevice::setLargeBlocks(bool large) {
    std::lock_guard lock(m_mutex);
    m_large = large;
}
void ICColorDevice::setMeasureModeEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_measureMode = enabled;
}
void ICColorDevice::setFeatures(std::uint8_t flags) {
    std::lock_guard lock(m_mutex);
    m_features = flags;
}
void ICColorDevice::setSerialNumberBytes(const std::string& eightHexDigits) {
    std::lock_guard lock(m_mutex);
    m_serialHex = eightHexDigits;
}
void ICColorDevice::setAnsweringBaud(unsigned baud) {
    std::lock_guard lock(m_mutex);
    m_answeringBaud = baud;
}
void ICColorDevice::setLineBaud(unsigned baud) {
    std::lock_guard lock(m_mutex);
    m_lineBaud = baud;
}
void ICColorDevice::scriptReply(const std::string& prefix, const std::string& reply) {
    std::lock_guard lock(m_mutex);
    m_scripted.emplace_back(prefix, reply);
}
void ICColorDevice::setShortBlocks(int count) {
    std::lock_guard lock(m_mutex);
    m_shortBlocks = count;
}
void ICColorDevice::setEndlessBlocks(int count) {
    std::lock_guard lock(m_mutex);
    m_endlessBlocks = count;
}
std::vector<std::string> ICColorDevice::commands() const {
    std::lock_guard lock(m_mutex);
    // Returned as a copy made under the lock, so the caller can look through it while the serving
    // thread adds commands.
    return m_commands;
}
void ICColorDevice::clearCommands() {
    std::lock_guard lock(m_mutex);
    m_commands.clear();
}
std::map<std::string, std::string> ICColorDevice::files() const {
    std::lock_guard lock(m_mutex);
    return m_files;
}
std::set<std::string> ICColorDevice::channels() const {
    std::lock_guard lock(m_mutex);
    return m_channels;
}
std::string ICColorDevice::selectedChannel() const {
    std::lock_guard lock(m_mutex);
    return m_selected;
}
bool ICColorDevice::armed() const {
    std::lock_guard lock(m_mutex);
    return m_armed;
}

ICColorPty::ICColorPty(ICColorDevice& device) : m_device(device) {
    // O_NOCTTY keeps the terminal from becoming the process's controlling one. The slave can be
    // opened only after grantpt and unlockpt, and the thread starts last because serve() uses the
    // path and the stop pipe at once.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::pipe2(m_stop, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    m_slavePath = ::ptsname(m_master);
    m_thread = std::thread([this] { serve(); });
}

ICColorPty::~ICColorPty() {
    // serve() waits in poll without a time limit, and this byte is what wakes it. The descriptors
    // are closed only after the join, as the thread uses them until it ends.
    const char stop = 's';
    (void)!::write(m_stop[1], &stop, 1);
    m_thread.join();
    ::close(m_stop[0]);
    ::close(m_stop[1]);
    ::close(m_master);
}

void ICColorPty::serve() {
    // The simulator holds the slave open itself, so that the master never sees a hang-up
    // between the transport's openings, and reads the line's rate from it.
    const int slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        // Raw mode is needed on this line: a terminal's default settings would echo each reply
        // back to the master, where it would be read as a command, and would turn CR into LF.
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
    }
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Tested before the read, so a stop wins over commands that are still waiting.
        if ((fds[1].revents & POLLIN) != 0) {
            break;
        }
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        // Reads can split or join lines, so an incomplete one stays in `pending` for the next
        // round.
        for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            if (slave >= 0) {
                // The settings belong to the terminal, not to one opening of it, so the rate
                // chosen by the client shows through this descriptor. It is read before each
                // command because Answer compares it with the answering rate; a rate outside the
                // table leaves the last one in force.
                termios now{};
                ::tcgetattr(slave, &now);
                static constexpr std::pair<speed_t, unsigned> kRates[] = {
                    {B4800, 4800},   {B9600, 9600},   {B19200, 19200},
                    {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
                for (const auto& [code, rate] : kRates) {
                    if (::cfgetospeed(&now) == code) {
                        m_device.setLineBaud(rate);
                    }
                }
            }
            const std::string reply = m_device.Answer(line);
            if (!reply.empty()) {
                (void)!::write(m_master, reply.data(), reply.size());
            }
        }
    }
    if (slave >= 0) {
        ::close(slave);
    }
}

} // namespace hl::iccolorsim
