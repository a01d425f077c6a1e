// A simulated printer inside the module, for running without hardware: "sim:name=<n>;<options>".
// Connections with the same name share one printer for the life of the process, made with the
// options of the first. Options: model, serial, photo (1/0: black-ink set), d4 (1/0), busy (status
// reads a maintenance command stays busy), error (hexadecimal printer error), paperout (1/0),
// platen, userpaper (hexadecimal), autocut.

#include "Backend.h"
#include "printersim/PrinterSimulator.h"

#include <charconv>
#include <map>
#include <mutex>

namespace hl::vko {

namespace {

std::optional<unsigned> numberOf(std::string_view text, int base) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

struct Setup {
    sim::SimulatorOptions options;
    std::optional<uint8_t> error;
    bool paperOut = false;
};

std::optional<Setup> setupOf(const SimAddress& address) {
    Setup s;
    for (const auto& option : address.options) {
        const std::string& key = option.first;
        const std::string& value = option.second;
        auto byteValue = [&](int base) -> std::optional<uint8_t> {
            const auto v = numberOf(value, base);
            return v && *v <= 0xFF ? std::optional<uint8_t>(static_cast<uint8_t>(*v))
                                   : std::nullopt;
        };
        if (key == "model" && !value.empty()) {
            s.options.model = value;
        } else if (key == "serial" && !value.empty()) {
            s.options.serial = value;
        } else if (key == "photo" && (value == "0" || value == "1")) {
            s.options.photoBlack = value == "1";
        } else if (key == "d4" && (value == "0" || value == "1")) {
            s.options.d4Channel = value == "1";
        } else if (key == "paperout" && (value == "0" || value == "1")) {
            s.paperOut = value == "1";
        } else if (key == "busy" && numberOf(value, 10)) {
            s.options.busyReads = *numberOf(value, 10);
        } else if (key == "error" && byteValue(16)) {
            s.error = byteValue(16);
        } else if (key == "platen" && byteValue(10)) {
            s.options.platen = *byteValue(10);
        } else if (key == "userpaper" && byteValue(16)) {
            s.options.userPaper = *byteValue(16);
        } else if (key == "autocut" && byteValue(10)) {
            s.options.autoCut = *byteValue(10);
        } else {
            return std::nullopt;
        }
    }
    return s;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<sim::PrinterSimulator>> printers;
};
Registry& registry() {
    static Registry r;
    return r;
}

class SimBackend final : public Backend {
public:
    explicit SimBackend(std::shared_ptr<sim::PrinterSimulator> printer)
        : m_printer(std::move(printer)) {}
    ~SimBackend() override { close(); }

    int32_t open() override {
        std::lock_guard lock(m_mutex);
        if (!m_open) {
            m_printer->openData();
            m_open = true;
        }
        return 0;
    }
    int32_t close() override {
        std::lock_guard lock(m_mutex);
        if (m_open) {
            m_printer->closeData(true);
            m_open = false;
        }
        return 0;
    }
    int32_t write(std::span<const uint8_t> bytes, uint32_t& written, const WaitPolicy&) override {
        std::lock_guard lock(m_mutex);
        written = 0;
        if (!m_open) {
            return VKO_ERR_STATE;
        }
        if (!m_printer->receive(bytes)) {
            m_printer->closeData(false);
            m_open = false;
            return VKO_ERR_DISCONNECTED;
        }
        written = static_cast<uint32_t>(bytes.size());
        return 0;
    }
    int32_t read(uint8_t* buffer, uint32_t& size, const WaitPolicy&) override {
        const auto bytes = m_printer->takeReplies(size);
        std::copy(bytes.begin(), bytes.end(), buffer);
        size = static_cast<uint32_t>(bytes.size());
        return 0;
    }
    int32_t status(std::vector<uint8_t>& out) override {
        out = m_printer->status();
        return 0;
    }
    int32_t deviceId(std::string& out) override {
        out = m_printer->deviceId();
        return 0;
    }
    int32_t exchange(std::span<const uint8_t> request, std::vector<uint8_t>& response) override {
        auto answer = m_printer->snmp(request);
        if (!answer) {
            return VKO_ERR_TIMEOUT;
        }
        response = std::move(*answer);
        return 0;
    }
    int32_t control(std::span<const uint8_t> record) override {
        m_printer->control(record);
        return 0;
    }
    int32_t cancel() override {
        std::lock_guard lock(m_mutex);
        if (m_open) {
            m_printer->closeData(false);
            m_open = false;
        }
        return 0;
    }
    bool d4Channel() const override { return m_printer->d4Channel(); }

private:
    std::shared_ptr<sim::PrinterSimulator> m_printer;
    std::mutex m_mutex;
    bool m_open = false;
};

} // namespace

std::unique_ptr<Backend> MakeSimBackend(const SimAddress& address) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& printer = r.printers[address.name];
    if (!printer) {
        const auto setup = setupOf(address);
        if (!setup) {
            r.printers.erase(address.name);
            return nullptr;
        }
        printer = std::make_shared<sim::PrinterSimulator>(setup->options);
        printer->setError(setup->error);
        printer->setPaperOut(setup->paperOut);
    }
    return std::make_unique<SimBackend>(printer);
}

} // namespace hl::vko
