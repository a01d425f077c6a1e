// A transport whose replies a test scripts: every Write is recorded, every Read answers the
// next scripted reply (or nothing), and opens and closes are counted.
#pragma once

#include "gaugelib/GMIManager/GMITransport.h"

#include <deque>
#include <string>
#include <vector>

namespace gaugetest {

// Read and Write never look at `open`, so a test can exchange data without opening first. The flag
// only decides whether a further Open is refused.
class ScriptedTransport : public GMIManager::GMITransportInterface {
public:
    void Invariant() const override {}
    void Open() override {
        ++opens;
        // With refuseSecondOpen set, a second Open without a Close between them throws. `opens`
        // has already counted the refused attempt.
        if (open && refuseSecondOpen) {
            throw Utilities::ExceptionResourceNotAvailable("already open");
        }
        open = true;
    }
    void Close() override {
        ++closes;
        open = false;
    }
    Utilities::SmartPointer<GMIManager::CharacterStream> Read(std::int32_t maximum,
                                                              std::int32_t timeoutMs) override {
        lastMaximum = maximum;
        lastTimeout = timeoutMs;
        // The limits are stored before this throw, so a test can inspect them after a failed read
        // too. The failure leaves `replies` untouched, and the next reply is still there once
        // failReads is cleared.
        if (failReads) {
            throw Utilities::ExceptionResourceNotAvailable("read failed");
        }
        std::string reply;
        // An exhausted script yields an empty stream instead of an error, which a caller sees as
        // silence.
        if (!replies.empty()) {
            reply = replies.front();
            replies.pop_front();
        }
        return Utilities::SmartPointer<GMIManager::CharacterStream>(new GMIManager::CharacterStream(reply));
    }
    void Write(GMIManager::CharacterStream& stream, std::int32_t) override { written.push_back(stream.str()); }
    GMIManager::TransportSettings GetSetting() const override { return {}; }
    void SetSetting(const GMIManager::TransportSettings&) override {}

    std::deque<std::string> replies;
    std::vector<std::string> written;
    int opens = 0;
    int closes = 0;
    bool open = false;
    bool refuseSecondOpen = true;
    bool failReads = false;
    std::int32_t lastMaximum = 0;
    std::int32_t lastTimeout = 0;
};

} // namespace gaugetest
