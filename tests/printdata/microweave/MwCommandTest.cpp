// The printer command builder: the bytes of every sender the raster output uses, the forms the
// extended raster switch excludes, and the pieces of long moves and feeds.
#include "microweave/MwCommand.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace hl::mw {
namespace {

using Bytes = std::vector<uint8_t>;

// An engine state whose commands go to a memory stream.
class Commands : public ::testing::Test {
protected:
    Commands() {
        m_file = open_memstream(&m_buffer, &m_size);
        m_ctx.spool = m_file;
        g.res_ctx = &m_ctx;
        g.init.h_res = 720;
        g.init.v_res = 720;
        g.init.nozzle_pitch = 8;
        g.init.bits_per_dot = 2;
        g.status.cur_status = kStatusMicroweave;
        g.data[kStatusMicroweave].nzl_main = 45;
        g.data[kStatusMicroweave].nzl_pol = 135;
        g.data[kStatusMicroweave].mask_count = 4;
    }
    ~Commands() override {
        std::fclose(m_file);
        std::free(m_buffer);
    }
    // The bytes written since the last call.
    Bytes take() {
        std::fflush(m_file);
        Bytes out(m_buffer + m_taken, m_buffer + m_size);
        m_taken = m_size;
        return out;
    }

    UNI_MW_GLOBAL g;

private:
    DRVDEP m_ctx;
    char* m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_taken = 0;
    std::FILE* m_file = nullptr;
};

TEST_F(Commands, RelativeMovesAndFeedsGoInPiecesOf16383) {
    ASSERT_EQ(SendHPos1Command(&g, 40000), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x5C, 0xFF, 0x3F, 0x1B, 0x5C, 0xFF, 0x3F, 0x1B, 0x5C, 0x42,
                             0x1C})); // 16383, 16383, 7234
    g.init.h_res = 1440;
    g.init.left_margin = 10;
    ASSERT_EQ(SendHPosCommand(&g, 100, 0), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05, 120, 0}));
    g.init.h_res = 2880; // ESC \ in dots of 2880, the margin's head part in 1/720 inch
    ASSERT_EQ(SendHPosCommand(&g, 100, 0), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x5C, 140, 0}));
    g.init.left_margin = 0;
    ASSERT_EQ(SendHPos1Command(&g, 0), pd::kPdOk); // nothing to move
    EXPECT_TRUE(take().empty());

    g.status.status_word3 = 7;
    ASSERT_EQ(SendVPosCommand(&g, 0), pd::kPdOk);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(g.status.status_word3, 7);
    ASSERT_EQ(SendVPosCommand(&g, 20000), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F, 0x1B, 0x28, 0x76, 0x02, 0x00,
                             0x21, 0x0E})); // 16383, 3617
    EXPECT_EQ(g.status.status_word3, 20007);
    g.cmd.cmd_sw5 = 1;
    ASSERT_EQ(SendVPosCommand(&g, 300), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x76, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x00}));
    EXPECT_EQ(SendVPosCommand(&g, -1), pd::kPdInvalid);
}

TEST_F(Commands, AbsolutePositionsAndTheirLimit) {
    g.cmd.cmd_sw4 = 1;
    g.init.h_res = 1440;
    g.init.left_margin = 3;
    ASSERT_EQ(SendHPosCommand(&g, 64, 0), pd::kPdOk); // 64 + 3 x (1440 / 720)
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x24, 0x04, 0x00, 70, 0, 0, 0}));
    // The margin's head part is in 1/720 inch whatever the vertical resolution.
    g.init.v_res = 1440;
    ASSERT_EQ(SendHPosCommand(&g, 64, 0), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x24, 0x04, 0x00, 70, 0, 0, 0}));
    g.init.h_res = 2880;
    ASSERT_EQ(SendHPosCommand(&g, 64, 0), pd::kPdOk); // 64 + 3 x (2880 / 720)
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x24, 0x04, 0x00, 76, 0, 0, 0}));
    g.init.h_res = 1440;
    g.init.v_res = 720;
    g.init.left_margin = 0;
    ASSERT_EQ(SendHPos2Command(&g, 0, 0), pd::kPdOk);
    EXPECT_TRUE(take().empty());
    ASSERT_EQ(SendHPos2Command(&g, 0, 1), pd::kPdOk); // forced
    EXPECT_EQ(take().size(), 9u);
    EXPECT_EQ(SendHPos2Command(&g, uint32_t(kMaxMove32) + 1, 0), pd::kPdInvalid);
    EXPECT_EQ(g.status.error, pd::kMwErrNone); // a sender never writes the word
    EXPECT_TRUE(take().empty());
}

TEST_F(Commands, FirmMaskDirectionAckAndPageCommands) {
    g.cmd.firm_mask.id = 2;
    g.cmd.firm_mask.length = 3;
    g.cmd.firm_mask.bytes = {0xA1, 0xB2, 0xC3};
    ASSERT_EQ(SendFirmMask(&g), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x66, 0x04, 0x00, 0x01, 0xA1, 0xB2, 0xC3}));

    g.cmd.cmd_sw10 = 1;
    ASSERT_EQ(SendDirectionCommand(&g, 1), pd::kPdOk); // no shift text: nothing
    EXPECT_TRUE(take().empty());
    g.settings.has_hshift = 1;
    ASSERT_EQ(SendDirectionCommand(&g, 1), pd::kPdOk);
    ASSERT_EQ(SendDirectionCommand(&g, 0), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x55, 0x31, 0x1B, 0x55, 0x33}));

    ASSERT_EQ(SendACKCommand(&g), pd::kPdOk); // only while microweave selection is 1
    EXPECT_TRUE(take().empty());
    g.init.mw_select = 1;
    ASSERT_EQ(SendACKCommand(&g), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x06}));

    g.init.mode_cmds.count = 3;
    g.init.mode_cmds.bytes = {0x11, 0x22, 0x33};
    ASSERT_EQ(SendMWPrintModeCommand(&g), pd::kPdOk);
    ASSERT_EQ(SendMWPrintModeCommand2(&g), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x69, 0x01, 0x00, 0x11, 0x1B, 0x28, 0x69, 0x03, 0x00, 0x11,
                             0x22, 0x33}));
    ASSERT_EQ(SendExtMonoModeCommand(&g, 1, 0x42), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x4B, 0x03, 0x00, 0x00, 0x01, 0x42}));
    ASSERT_EQ(SendPageEndCommand(&g), pd::kPdOk); // the host writes no form feed
    ASSERT_EQ(SendCRCommand(&g), pd::kPdOk);      // no CR without cmd_sw1
    EXPECT_TRUE(take().empty());
}

TEST_F(Commands, ColoursAndRasterHeaders) {
    for (int32_t c = 0; c < 4; ++c) {
        ASSERT_EQ(SendColorCommand(&g, c), pd::kPdOk);
    }
    EXPECT_EQ(take(), (Bytes{0x1B, 0x72, 0, 0x1B, 0x72, 2, 0x1B, 0x72, 1, 0x1B, 0x72, 4}));
    g.init.color_def = 2; // no black: the table starts one entry later
    ASSERT_EQ(SendColorCommand(&g, 0), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x72, 2}));
    g.cmd.cmd_kind = 1;
    ASSERT_EQ(SendColorCommand(&g, 4), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x72, 0x02, 0x00, 0x01, 0x02}));
    EXPECT_EQ(SendColorCommand(&g, 6), pd::kPdMwCommand);
    EXPECT_EQ(g.status.error, pd::kMwErrNone); // written by the entry that sends, not here

    // ESC . c v h m nL nH: 48 bytes over 4 masks = 96 dots; spacing 3600 / (720 / 8).
    int32_t density = 0;
    int32_t rows = 0;
    ASSERT_EQ(CalcRasterCmmanParam(g, density, rows), pd::kPdOk);
    EXPECT_EQ(density, 40);
    EXPECT_EQ(rows, 180);
    ASSERT_EQ(SendRasterCommandHead(&g, 48, density, rows, 0, 1), pd::kPdOk);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x2E, 1, 40, 20, 180, 96, 0}));
    EXPECT_EQ(SendRasterCommand1Head(&g, 48, density, 256, 1),
              pd::kPdInvalid); // more than 255 rows

    // The extended form: ESC i with the colour code of layout 2; the split band's second half
    // carries colour index 4.
    g.cmd.cmd_sw3 = 1;
    g.cmd.cmd_val11 = 2;
    ASSERT_EQ(SendRasterCommandHead(&g, 48, density, 90, 0, 1), pd::kPdOk);
    ASSERT_EQ(SendRasterCommandHead(&g, 48, density, 90, 4, 1), pd::kPdOk);
    EXPECT_EQ(take(),
              (Bytes{0x1B, 0x69, 0x00, 1, 2, 12, 0, 90, 0, 0x1B, 0x69, 0x40, 1, 2, 12, 0, 90, 0}));
    ASSERT_EQ(SendRaster2HeadCommand(&g), pd::kPdOk); // density doubled for layout 2
    EXPECT_EQ(take(), (Bytes{0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, 0x40, 80})); // 320: low byte
}

TEST_F(Commands, TheBuilderRefusesTagsOutsideItsForm) {
    TAG_RCMD_REC rec;
    for (auto tag :
         {kCmdNone, TAG_RCMD_COMMAND(26), TAG_RCMD_COMMAND(-1), kCmdRasterRes, kCmdRasterExt}) {
        EXPECT_EQ(UniversalRCMD(&g, tag, 0, &rec), 0) << tag;
    }
    g.cmd.cmd_sw3 = 1;
    for (auto tag : {kCmdColor, kCmdColorWord, kCmdRasterPlain}) {
        EXPECT_EQ(UniversalRCMD(&g, tag, 0, &rec), 0) << tag;
    }
    EXPECT_TRUE(take().empty());
    rec.w(0, 0x1234);
    EXPECT_EQ(UniversalRCMD(&g, kCmdHAbs16, 0, &rec), 1);
    EXPECT_EQ(take(), (Bytes{0x1B, 0x24, 0x34, 0x12}));
}

} // namespace
} // namespace hl::mw
