// The chart composer.

#include "chart/MHLMakeTiff.h"

#include <cstring>
#include <new>
#include <span>
#include <string>

namespace hl {

namespace {

// Length of a NUL-terminated path inside its fixed field; -1 when it has no terminator.
int64_t FieldLength(const char* field, std::size_t capacity) {
    // The search stops at the field's capacity, so an unterminated field is never read past its
    // end. A terminator at index 0 gives length 0, which MakeTiff reports as a missing path rather
    // than a broken header.
    const void* end = std::memchr(field, '\0', capacity);
    return end == nullptr ? -1 : static_cast<const char*>(end) - field;
}

} // namespace

// The record block is walked twice: once before the template is opened, only to check its
// structure, and once to draw. A malformed block is therefore refused before any file is touched,
// and the output is written only after the last record has been drawn.
CoreCode CMHLMakeTiff::MakeTiff(const SDataHeader& header) {
    const int64_t inLength = FieldLength(header.m_szInTiffPath, sizeof header.m_szInTiffPath);
    const int64_t outLength = FieldLength(header.m_szOutTiffPath, sizeof header.m_szOutTiffPath);
    if (inLength < 0 || outLength < 0) {
        return kChartInvalid;
    }
    if (inLength == 0 || outLength == 0) {
        return kChartNoPath;
    }
    const uint16_t magnifyX = header.m_usMagnifyX;
    const uint16_t magnifyY = header.m_usMagnifyY;
    const uint32_t size = header.m_ulDataSize;
    const uint8_t* data = header.m_pucData;
    if (magnifyX == 0 || magnifyY == 0) {
        return kChartInvalid;
    }
    // Pointer and size must agree: both absent means a chart without records, which is still
    // magnified and written; one without the other is refused.
    if ((data == nullptr) != (size == 0)) {
        return kChartInvalid;
    }

    // Check the whole block before anything is drawn.
    if (const CoreCode code = DrawRecords(data, size, true, 0); code != kCoreOK) {
        return code;
    }

    if (const CoreCode code = m_canvas.TiffOpen(header.m_szInTiffPath); code != kCoreOK) {
        return code;
    }
    // This has to follow TiffOpen, which resets the output attributes to those of the template and
    // would undo an earlier choice. Kind 0 asks for uncompressed output.
    m_canvas.SetCompression(0);
    // A failed magnification leaves the canvas as it was; the drawing goes on.
    m_canvas.ExpandImage(magnifyX, magnifyY);
    // Drawing comes after the magnification, so records are placed at the magnified resolution and
    // are not themselves enlarged pixel by pixel.
    if (const CoreCode code = DrawRecords(data, size, false, header.m_usExtend); code != kCoreOK) {
        return code;
    }
    return m_canvas.TiffWrite(header.m_szOutTiffPath);
}

// Walks the record chain. Checking only, it draws nothing: every record and the variable part
// it announces must lie inside the block, and each next record must start after the end of the
// current one. Any extend value other than 1 (0xFFFF included) draws without enlarging.
CoreCode CMHLMakeTiff::DrawRecords(const uint8_t* data, uint32_t size, bool checkOnly,
                                   uint16_t extend) {
    if (data == nullptr) {
        return kCoreOK;
    }
    const std::span<const uint8_t> block(data, size);
    std::size_t offset = 0;
    for (;;) {
        const std::optional<SRecordHead> head = ParseRecordHead(block, offset);
        if (!head) {
            return kChartInvalid;
        }
        // Each parser reports through recordSize how many bytes its record takes, for the check on
        // the next offset below.
        std::size_t recordSize = 0;
        CoreCode code = kCoreOK;
        switch (head->m_usType) {
        case kRecordRect: {
            SRectInfo rect;
            if (!ParseRectInfo(block, offset, rect, &recordSize)) {
                return kChartInvalid;
            }
            if (!checkOnly) {
                code = MHLDrawRectangle(rect, extend);
            }
            break;
        }
        case kRecordText: {
            STextInfo text;
            if (!ParseTextInfo(block, offset, text, &recordSize)) {
                return kChartInvalid;
            }
            if (!checkOnly) {
                code = MHLDrawString(text, extend);
                // These two answers to a text record do not stop the chain; the remaining records
                // are still drawn.
                if (code == kChartOKAlso || code == kChartEmptyText) {
                    code = kCoreOK;
                }
            }
            break;
        }
        case kRecordRepTable: {
            SRepInfoTable table;
            if (!ParseRepTable(block, offset, table, &recordSize)) {
                return kChartInvalid;
            }
            if (!checkOnly) {
                code = MHLReplaceColor(table, extend);
            }
            break;
        }
        case kRecordImage: {
            SImageInfo image;
            if (!ParseImageInfo(block, offset, image, &recordSize)) {
                return kChartInvalid;
            }
            if (!checkOnly) {
                code = MHLAddImage(image, extend);
                // An image record without a path is passed over in the same way.
                if (code == kChartNoImagePath) {
                    code = kCoreOK;
                }
            }
            break;
        }
        default:
            return kCoreOK; // another kind of record ends the drawing
        }
        if (code != kCoreOK) {
            return code;
        }
        const uint32_t next = head->m_ulNext;
        if (next == 0) {
            return kCoreOK;
        }
        // Offsets count from the start of the block, not from the current record. With a record of
        // 40 bytes at offset 100, the next one may start at 140 or later, but below size. The
        // chain therefore cannot turn back into a record already handled.
        if (next < offset + recordSize || next >= size) {
            return kChartInvalid;
        }
        offset = next;
    }
}

CoreCode CMHLMakeTiff::MHLDrawRectangle(SRectInfo& rect, uint16_t extend) {
    // The line length is the divisor below. It is tested for either value of extend, so a zero
    // also stops plain drawing.
    if (rect.m_usLineLength == 0) {
        return kChartInvalid;
    }
    if (extend == 1) {
        const uint32_t across = rect.m_usLineLength;
        // The line length runs across when the start direction is 1 and down otherwise. With 24
        // patches and a line length of 6, direction 1 gives 6 columns by 4 rows, any other
        // direction 4 columns by 6 rows.
        const uint32_t other = rect.m_ulPatchCount / across;
        const uint32_t columns = rect.m_usStartDirection == 1 ? across : other;
        const uint32_t rows = rect.m_usStartDirection == 1 ? other : across;
        const SMTFSize extent{rect.m_usPatchUnit, columns * rect.m_dPatchWidth,
                              rows * rect.m_dPatchHeight};
        if (const CoreCode code = m_canvas.ExtentImage(rect.m_stStart, extent); code != kCoreOK) {
            return code;
        }
    }
    return m_canvas.DrawRectangle(rect);
}

CoreCode CMHLMakeTiff::MHLDrawString(STextInfo& text, uint16_t extend) {
    if (extend == 1) {
        // This call must come first, because the enlargement reads the size from the same text
        // record.
        if (const CoreCode code = m_canvas.CalcStrRect(text); code != kCoreOK) {
            return code;
        }
        if (const CoreCode code = m_canvas.ExtentImage(text.m_stPoint, text.m_stSize);
            code != kCoreOK) {
            return code;
        }
    }
    return m_canvas.DrawString(text);
}

CoreCode CMHLMakeTiff::MHLReplaceColor(SRepInfoTable& table, uint16_t extend) {
    if (extend == 1) {
        // The index is checked against the announced count and against the entries actually held,
        // since it is about to be used as a subscript.
        if (table.m_usIndex >= table.m_usCount || table.m_usIndex >= table.entries.size()) {
            return kChartInvalid;
        }
        const SRepInfo& entry = table.entries[table.m_usIndex];
        if (const CoreCode code = m_canvas.ExtentImage(entry.m_stPoint, entry.m_stSize);
            code != kCoreOK) {
            return code;
        }
    }
    return m_canvas.ReplaceColor(table);
}

CoreCode CMHLMakeTiff::MHLAddImage(SImageInfo& image, uint16_t extend) {
    if (extend == 1) {
        // With nothing to measure, the record counts as done and the canvas stays as it is.
        if (image.m_ulPathSize == 0) {
            return kCoreOK;
        }
        std::string path;
        try {
            // Going through c_str() cuts the path at its first NUL, so anything behind it is
            // dropped.
            path.assign(image.path.c_str());
        } catch (const std::bad_alloc&) {
            return kCoreNoMemory;
        }
        SMTFSize extent;
        // The footprint of an image record is the size of the image file itself, so the file has
        // to be measured before the canvas can grow.
        if (const CoreCode code = m_canvas.GetImageSize(path.c_str(), extent); code != kCoreOK) {
            return code;
        }
        if (const CoreCode code = m_canvas.ExtentImage(image.m_stPoint, extent); code != kCoreOK) {
            return code;
        }
    }
    return m_canvas.AddImage(image);
}

} // namespace hl
