// The printer's answers to the settings queries (automatic cut, user paper, platen gap) come from
// outside. The input fills a query's reply buffer as the printer would (the rest stays zero); the
// answer found must lie inside the buffer right after its header, and each value must be one of
// those its setting can take.
#include "FuzzCheck.h"
#include "engines/common/VKOCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using hl::fuzz::Check;
using namespace hl::engine;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reply buffer the transport reads into, on the heap so any over-read is caught.
    std::vector<std::uint8_t> reply(kQueryBuffer, 0);
    std::copy_n(data, std::min(size, reply.size()), reply.begin());
    const char* text = reinterpret_cast<const char*>(reply.data());

    for (const std::string_view header :
         {CMD_GET_ANS_AUTOCUT, CMD_GET_ANS_USERPAPER, CMD_GET_ANS_PLATEN}) {
        const auto answer = FindQueryAnswer(reply, header);
        if (!answer) {
            continue;
        }
        // The answer is two bytes of the buffer that follow a copy of the header.
        const char* found = SearchReplyTop(text, header, reply.size());
        Check(found != nullptr && found + header.size() + 2 <= text + reply.size());
        Check(std::memcmp(found, header.data(), header.size()) == 0);
        Check(found[header.size()] == (*answer)[0] && found[header.size() + 1] == (*answer)[1]);

        if (const auto cut = AutoCutOfAnswer(*answer)) {
            Check(*cut <= 99);
        }
        if (const auto paper = UserPaperOfAnswer(*answer)) {
            Check(*paper >= 0 && *paper <= 0xFF);
        }
        if (const auto gap = PlatenGapOfAnswer(*answer)) {
            Check(*gap >= 1 && *gap <= 4);
        }
    }
    return 0;
}
