#include "common/JobStream.h"

#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace hl::pd {

std::FILE* OpenJobStream(int jobFile, const std::string& path) {
    if (jobFile < 0) {
        return std::fopen(path.c_str(), "abe");
    }
    const int copy = ::fcntl(jobFile, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    // "w" on an open descriptor neither truncates nor moves it: the stream goes on where the
    // job's earlier writers stopped.
    std::FILE* stream = ::fdopen(copy, "wb");
    if (stream == nullptr) {
        ::close(copy);
    }
    return stream;
}

void BufferJobStream(std::FILE* stream, std::unique_ptr<char[]>& buffer, size_t bytes) {
    buffer.reset();
    if (stream == nullptr || bytes == 0) {
        return;
    }
    buffer.reset(new (std::nothrow) char[bytes]);
    if (buffer != nullptr && std::setvbuf(stream, buffer.get(), _IOFBF, bytes) != 0) {
        buffer.reset();
    }
}

} // namespace hl::pd
