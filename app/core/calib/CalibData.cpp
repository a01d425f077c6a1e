/*
 * Builds the record header's byte image word by word, so the host's own byte order does not
 * matter.
 */
#include "calib/CalibData.h"

#include "foundation/ByteOrder.h"

namespace hl {

std::array<uint8_t, kCalibHeaderSize> SerializeCalibHeader(const CALIB_DATA& header) {
    std::array<uint8_t, kCalibHeaderSize> bytes{};
    for (size_t i = 0; i < header.words.size(); ++i) {
        StoreLE32(bytes.data() + 4 * i, header.words[i]);
    }
    return bytes;
}

} // namespace hl
