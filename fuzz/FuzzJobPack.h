// What the whole-job fuzz targets share: a scratch copy of a generated resource pack, one file of
// it patched per input (and restored after), the input's bytes XORed onto the job record's
// numeric words, and the count of files named after the job.
//
// An input's layout from its byte 2 on (bytes 0 and 1 are the target's own):
//   byte 2  the pack file to patch: bits 0-6 modulo (files + 1), 0 none, else the file at that
//           place in the pack's order; bit 7 cuts the file at the patch's end;
//   byte 3  n (modulo 57), then n bytes XORed onto the record's words from h_res on;
//   then    a 16-bit little-endian offset (modulo the file's size + 1) and the bytes written
//           there into the pack file; the same bytes are the option file.
#pragma once

#include "FuzzCheck.h"
#include "FuzzScratch.h"
#include "foundation/SafeFiles.h"
#include "interfaces/HTMWProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace hl::fuzz {

class JobPack {
public:
    // Copies every file below `from` to the same place below `to`, in path order.
    void CopyFrom(const std::filesystem::path& from, const std::filesystem::path& to) {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->is_directory(ec) || ec) {
                continue;
            }
            auto bytes = ReadRegularFile(it->path(), kAnyFileSize, ec);
            if (!bytes) {
                ScratchFailed("reading the pack file", it->path(), ec);
            }
            const fs::path target = to / it->path().lexically_relative(from);
            if (fs::create_directories(target.parent_path(), ec); ec) {
                ScratchFailed("making", target.parent_path(), ec);
            }
            m_files.push_back({target, std::move(*bytes)});
        }
        if (ec || m_files.empty()) {
            ScratchFailed("listing the pack", from,
                          ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
        }
        std::ranges::sort(m_files, {}, &File::path);
        for (const File& f : m_files) {
            WriteScratchFile(f.path, f.bytes);
        }
    }

    // XORs the input's record bytes onto `record`, patches the pack file it names and answers
    // the rest of the input (the option file's bytes). `data` holds at least 4 bytes.
    std::span<const uint8_t> Apply(const uint8_t* data, size_t size, HTMW_INFO_EX& record) {
        constexpr size_t kWordsFrom = offsetof(HTMW_INFO_EX, h_res);
        constexpr size_t kWordsTo = offsetof(HTMW_INFO_EX, data_path);
        const uint8_t pick = data[2];
        const size_t xorCount = std::min<size_t>(data[3] % (kWordsTo - kWordsFrom + 1), size - 4);
        auto* words = reinterpret_cast<uint8_t*>(&record) + kWordsFrom;
        for (size_t i = 0; i < xorCount; ++i) {
            words[i] ^= data[4 + i];
        }
        std::span<const uint8_t> rest(data + 4 + xorCount, size - 4 - xorCount);
        m_patched = nullptr;
        if (const size_t n = (pick & 0x7f) % (m_files.size() + 1); n != 0) {
            m_patched = &m_files[n - 1];
            size_t at = 0;
            if (rest.size() >= 2) {
                at = (rest[0] | size_t{rest[1]} << 8) % (m_patched->bytes.size() + 1);
                rest = rest.subspan(2);
            }
            std::vector<uint8_t> bytes = m_patched->bytes;
            bytes.resize(std::max(bytes.size(), at + rest.size()));
            std::ranges::copy(rest, bytes.begin() + std::ptrdiff_t(at));
            if ((pick & 0x80) != 0) {
                bytes.resize(at + rest.size());
            }
            WriteScratchFile(m_patched->path, bytes);
        }
        return rest;
    }

    // Puts the patched file back as generated.
    void Restore() {
        if (m_patched != nullptr) {
            WriteScratchFile(m_patched->path, m_patched->bytes);
            m_patched = nullptr;
        }
    }

private:
    struct File {
        std::filesystem::path path; // the scratch copy
        std::vector<uint8_t> bytes; // as generated
    };
    std::vector<File> m_files;
    File* m_patched = nullptr;
};

// The files of `folder` whose names start with `name`.
// Ends the run (ScratchFailed) when the folder cannot be listed.
inline size_t FilesStartingWith(const std::filesystem::path& folder, std::string_view name) {
    size_t count = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        count += it->path().filename().string().starts_with(name) ? 1 : 0;
    }
    if (ec) {
        ScratchFailed("listing", folder, ec);
    }
    return count;
}

} // namespace hl::fuzz
