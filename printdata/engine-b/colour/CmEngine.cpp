// Colour conversion engine: creation, the resource steps, lock/unlock, work size and deletion.
#include "engine-b/colour/CmInternal.h"
#include "engine-b/colour/Preview.h"
#include "engine-b/halftone/DotSizeCalib.h"

#include <algorithm>

namespace hl::genB {

using namespace cm_detail;

namespace {

// The blocks of one engine in deletion order. Returns the first failure, or 0.
int releaseAll(CM_STRUCT* cm, bool ignore) {
    // In ignore mode each failure is swallowed, so the walk reaches every later block; otherwise
    // the first failing release stops it.
    auto rel = [&](void** h, auto** p) -> int {
        if (ignore) {
            dropBlock(h, p);
            return 0;
        }
        return releaseBlock(h, p);
    };
    int r = 0;
    LUT_STRUCT* lut = cm->lut;
    // OrgCmUnlock leaves the record pointer null but keeps its handle. The record has to be locked
    // again here, because the handles of the blocks below are stored in it.
    if (lut == nullptr && cm->lut_handle != nullptr) {
        lut = static_cast<LUT_STRUCT*>(MemLock(cm->lut_handle));
        cm->lut = lut;
        if (lut == nullptr && !ignore) {
            return kStatusLockFailed;
        }
    }
    if (lut != nullptr) {
        // A null pointer beside a live handle is the state OrgCmUnlock leaves behind.
        if (lut->data == nullptr && lut->data_handle != nullptr) {
            // Unlocked grid: free it without an unlock.
            if (MemFree(lut->data_handle) != 0 && !ignore) {
                return kStatusFreeFailed;
            }
            lut->data_handle = nullptr;
        }
        if ((r = rel(&lut->data_handle, &lut->data)) != 0) {
            return r;
        }
        if ((r = rel(&cm->src.lut_copy_handle, &cm->src.lut_copy)) != 0) {
            return r;
        }
        if ((r = rel(&cm->src.grid_handle, &cm->src.grid)) != 0) {
            return r;
        }
        // The table goes before its record, since the table's handle is kept inside the record.
        if (lut->gray16 != nullptr) {
            if ((r = rel(&lut->gray16->table_handle, &lut->gray16->table)) != 0) {
                return r;
            }
        }
        // The record is released through local copies. On failure both fields are put back, so the
        // second pass that OrgCmDelete makes through err_ingore_work_free can still find the
        // block.
        GRAY16_REC* rec = lut->gray16;
        void* rec_h = lut->gray16_handle;
        lut->gray16 = nullptr;
        if ((r = rel(&rec_h, &rec)) != 0) {
            lut->gray16 = rec;
            lut->gray16_handle = rec_h;
            return r;
        }
        lut->gray16_handle = nullptr;
        if ((r = rel(&lut->work_handle, &lut->work_block)) != 0) {
            return r;
        }
        if ((r = rel(&lut->extra_handle, &lut->extra_data)) != 0) {
            return r;
        }
        if ((r = rel(&lut->ink_id_handle, &lut->ink_id_table)) != 0) {
            return r;
        }
        if ((r = rel(&lut->calib_export_handle, &lut->calib_export)) != 0) {
            return r;
        }
        // The LUT record goes last of its group: every lut-> handle used above lives in it.
        if ((r = rel(&cm->lut_handle, &cm->lut)) != 0) {
            return r;
        }
    }
    if (cm->calib != nullptr) {
        // The pointer is cleared before the delete call, so a second pass after a failure does not
        // delete the calibration state twice.
        CALIB_STRUCT* c = cm->calib;
        cm->calib = nullptr;
        if (cm->stage.CalibDelete != nullptr && (r = cm->stage.CalibDelete(c)) != 0 && !ignore) {
            return r;
        }
    }
    // Only the data blocks go here; the records that hold their handles follow in the last loop.
    for (int i = 0; i < 2; ++i) {
        Add_Rc* rc = cm->add_lut[i];
        if (rc != nullptr && (r = rel(&rc->data_handle, &rc->data)) != 0) {
            return r;
        }
    }
    if ((r = rel(&cm->gray_nodes_handle, &cm->gray_nodes)) != 0) {
        return r;
    }
    for (int i = 0; i < 2; ++i) {
        if ((r = rel(&cm->add_lut_handle[i], &cm->add_lut[i])) != 0) {
            return r;
        }
    }
    return 0;
}

// Completion: duty control, clear ink, monochrome table; the first error is returned.
int complete(CM_STRUCT* cm) {
    // All three run even when an earlier one fails; only the returned code is chosen by order.
    // With results 0, 5 and 7 the answer is 5.
    const int a = Duty_User_Control(cm);
    const int b = Clear_Ink_Off(cm);
    const int c = cmSetMonoTable(cm);
    return a != 0 ? a : (b != 0 ? b : c);
}

// Chooses the resource after the additional LUTs and the matrix.
void nextAfterMatrix(CM_STRUCT* cm, int32_t* next) {
    // In these three functions -1 marks a resource the job does not have. The main LUT has no such
    // test, so every path through the chain arrives at it.
    if (cm->src_profile_res != -1) {
        cm->pull.ask(CmStep::SourceProfile, cm->src_profile_res, next);
    } else {
        cm->pull.ask(CmStep::MainLut, cm->lut_res, next);
    }
}

void nextAfterAddLut(CM_STRUCT* cm, int32_t* next) {
    if (cm->matrix_res != -1) {
        cm->pull.ask(CmStep::Matrix, cm->matrix_res, next);
    } else {
        nextAfterMatrix(cm, next);
    }
}

// The optional resources are pulled in a fixed order: second additional LUT, matrix, source
// profile, main LUT. Each function asks for the first one present and hands on otherwise. With
// add_lut_res -1 and matrix_res 12, the call falls through to nextAfterAddLut, which asks for 12.
void nextAfterCustom(CM_STRUCT* cm, int32_t* next) {
    if (cm->add_lut_res != -1) {
        cm->pull.ask(CmStep::AddLut2, cm->add_lut_res, next);
    } else {
        nextAfterAddLut(cm, next);
    }
}

void defaultLayout(CM_STRUCT* cm) {
    // Four bytes per pixel with the colours in bytes 1 to 3; byte 0 is not addressed by any
    // offset.
    cm->pixel_stride = 4;
    cm->r_offset = 1;
    cm->g_offset = 2;
    cm->b_offset = 3;
}

int stepMainLut(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next) {
    // Byte 15 is the format byte read below, so 16 bytes is the least that can be examined.
    if (res == nullptr || len < 16) {
        return kStatusBadResource;
    }
    LUT_STRUCT* lut = cm->lut;
    cm->lut_format = res[15];
    if (cm->rules.tagged_lut_only && res[15] != '5') {
        return kStatusBadResource;
    }
    // The character '5' selects the second loader; any other format byte goes to cmSetLut, unless
    // the rules have already refused it above.
    int r = res[15] == '5' ? cmSetLut2(cm, res, len) : cmSetLut(cm, res, len);
    if (r != 0) {
        return r;
    }
    // The copy can only be allocated now, because its size comes from the grid dimensions the
    // loader has just set.
    if (cm->src.kind != 0) {
        if ((r = allocBlock(&cm->src.lut_copy_handle, &cm->src.lut_copy, gridBytes(lut))) != 0) {
            return r;
        }
    }
    // The rebuild and modify steps below run with the default layout in force; the job's own pixel
    // layout is set only at the end of this step.
    defaultLayout(cm);
    if (cm->src_profile_res != -1 && cm->ht_info.word[kHtOutputType] != 0) {
        r = cm->src.grid != nullptr ? rebuild_dual_lut(cm) : dlp_grid_to_rebuild_grid_position(cm);
        if (r != 0) {
            return r;
        }
    }
    // With a source profile that has grey handling switched off, the 16-bit grey table is dropped.
    // The LUT's fields are cleared only after both the table and its record have been released.
    if (cm->src_profile_res != -1 && lut->gray16 != nullptr && cm->src.gray_enable == 0) {
        if ((r = releaseBlock(&lut->gray16->table_handle, &lut->gray16->table)) == 0) {
            GRAY16_REC* rec = lut->gray16;
            void* h = lut->gray16_handle;
            if ((r = releaseBlock(&h, &rec)) == 0) {
                lut->gray16 = nullptr;
                lut->gray16_handle = nullptr;
            }
        }
        if (r != 0) {
            MemManager empty{};
            mem_free_proc1(&empty);
            return r;
        }
    }
    // Format 128 skips both modifications. For the others, colour mode 2 changes the graph table
    // before the 3D LUT is modified.
    if (cm->lut_format != 128) {
        if (cm->cmm_info.word[kCmmColourMode] == 2 && (r = cmModifyGraphTable(cm)) != 0) {
            return r;
        }
        if ((r = cmModify3DLutRGB(cm)) != 0) {
            return r;
        }
    }
    // The result is discarded on purpose: a tone curve that cannot be applied does not fail the
    // step.
    if (cm->rules.tone_curve) {
        (void)cmToneCurve(cm);
    }
    // LUTs with a halftone id of 300 to 399 are refused for method 3 with sub-method 0 or 1: id
    // 350 with sub-method 1 fails, with sub-method 2 it passes. A job created with method 0 is
    // tested too, because OrgCmNewWith turned it into 3.
    if (lut->ht_id >= 300 && lut->ht_id <= 399 && cm->ht_info.word[kHtSubMethod] <= 1 &&
        cm->ht_info.word[kHtMethod] == 3) {
        return kStatusBadArgument;
    }
    // Input types 1 and 2 are three-byte pixels in opposite colour order; 3 and 7 are four-byte
    // pixels with the unused byte first or last. For type 2, the pixel at index 2 starts at byte 6
    // and has its r value at byte 8. Other types keep the default layout.
    switch (cm->ht_info.word[kHtInputType]) {
    case 1:
        cm->pixel_stride = 3, cm->r_offset = 0, cm->g_offset = 1, cm->b_offset = 2;
        break;
    case 2:
        cm->pixel_stride = 3, cm->r_offset = 2, cm->g_offset = 1, cm->b_offset = 0;
        break;
    case 3:
        cm->pixel_stride = 4, cm->r_offset = 1, cm->g_offset = 2, cm->b_offset = 3;
        break;
    case 7:
        cm->pixel_stride = 4, cm->r_offset = 0, cm->g_offset = 1, cm->b_offset = 2;
        break;
    default:
        break;
    }
    cm->pull.ask(CmStep::DotSize, cm->smb_res, next);
    return 0;
}

int stepDotSize(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next) {
    // The step moves on before the resource is read, so a failed dot-size step cannot be repeated:
    // the next call lands in the calibration branch and is refused there, as no calibration state
    // exists.
    cm->pull.moveTo(CmStep::Calibration);
    LUT_STRUCT* lut = cm->lut;
    const CmDotSizeStage& stage = cm->stage;
    if (stage.get_smb_from_resource == nullptr ||
        stage.trans_dotrate_to_output_bit_per_color == nullptr ||
        stage.trans_other_color == nullptr) {
        return kStatusBadResource;
    }
    int r = stage.get_smb_from_resource(lut->smb_info, res, len);
    if (r != 0) {
        return r;
    }
    // Unlike the status calls around them, these two answer 0 for failure.
    if (stage.trans_dotrate_to_output_bit_per_color(lut->smb_info,
                                                    cm->ht_info.word[kHtBitsPerDot]) == 0 ||
        stage.trans_other_color(lut->smb_info, cm->ht_info.word[kHtOutputType]) == 0) {
        return kStatusBadResource;
    }
    // A calibration record among the job's options replaces the calibration resources: it is read
    // here and the pull ends. Without one, CalibNew starts a further series of resources.
    const void* record = getColorControlTagPointer(&cm->cmm_info, kTagCalibRecord);
    if (record != nullptr) {
        // Under this rule the record's length is known, so the entry is fetched again to pass it
        // on. An empty record or a missing reader counts as result 1, not applied.
        if (cm->rules.option_lengths) {
            const CMM_OPTION_ENTRY* entry = getColorControlTag(&cm->cmm_info, kTagCalibRecord);
            r = stage.read_calib_record != nullptr && entry->length != 0
                    ? stage.read_calib_record(lut->smb_info, static_cast<const uint8_t*>(record),
                                              entry->length)
                    : 1;
        } else {
            r = stage.read_calib_data_400 != nullptr
                    ? stage.read_calib_data_400(lut->smb_info, record)
                    : 1;
        }
        lut->calib_applied = r == 0 ? 1 : 0;
        // Result 3 always fails the job. Any other refusal fails it only if the stage says so;
        // otherwise, with result 1 for example, calib_applied stays 0 and the conversion completes
        // uncalibrated.
        if (r == 3) {
            return kStatusCalibRefused;
        }
        if (r != 0 && stage.refused_record_fails) {
            return stage.refused_record_code;
        }
        *next = -1;
        return 0;
    }
    lut->calib_applied = 0;
    if (stage.CalibNew == nullptr) {
        *next = -1;
        return 0;
    }
    // On success CalibNew has set the next-resource word itself, and OrgCmSetResource reads it to
    // decide whether the engine is complete.
    r = stage.CalibNew(cm, &cm->cmm_info, &cm->ht_info, &cm->calib, next);
    if (r != 0) {
        *next = -1;
        return r;
    }
    return 0;
}

} // namespace

int cmParamCheck() {
    return 0;
}

// Releases up to four locked blocks and then the preview, carrying on past failures and returning
// the first one. A handle is cleared even if its release failed, so a second call does not try it
// again. A block that cannot be unlocked is not freed.
int mem_free_proc1(MemManager* mm) {
    if (mm == nullptr) {
        return 0;
    }
    int first = 0;
    for (void** h : {&mm->h1, &mm->h2, &mm->h3, &mm->h4}) {
        if (*h == nullptr) {
            continue;
        }
        int r = MemUnlock(*h) != 0 ? kStatusUnlockFailed : 0;
        if (r == 0 && MemFree(*h) != 0) {
            r = kStatusFreeFailed;
        }
        *h = nullptr;
        if (first == 0) {
            first = r;
        }
    }
    if (mm->preview_created == 1) {
        const int r = PreviewDelete(mm->preview);
        mm->preview = nullptr;
        mm->preview_created = 0;
        if (first == 0) {
            first = r;
        }
    }
    return first;
}

// Error-path release of the whole engine, failures ignored. The cm pointer is invalid afterwards.
void err_ingore_work_free(CM_STRUCT* cm) {
    if (cm == nullptr) {
        return;
    }
    releaseAll(cm, true);
    // The handle is copied out first because it is stored inside the block being freed.
    void* h = cm->self_handle;
    CM_STRUCT* p = cm;
    dropBlock(&h, &p);
}

// Releases only the data of the two additional LUTs and keeps the engine. On failure, however, the
// whole engine is freed, so the caller must not touch cm after a non-zero answer.
int ceDelete(CM_STRUCT* cm) {
    for (int i = 0; i < 2; ++i) {
        Add_Rc* rc = cm->add_lut[i];
        if (rc == nullptr) {
            continue;
        }
        const int r = releaseBlock(&rc->data_handle, &rc->data);
        if (r != 0) {
            err_ingore_work_free(cm);
            return r;
        }
    }
    return 0;
}

int OrgCmNew(const CMM_INFO* cmm, const HT_INFO* ht, const void* /*reserved*/, int32_t* next,
             CM_STRUCT** engine) {
    return OrgCmNewWith(kCmRulesB, DotSizeStage(), cmm, ht, next, engine);
}

// On success the next-resource word stays 0, so the first resource the caller has to supply is
// number 0, which the LutId step reads. On failure everything allocated so far is released and the
// engine pointer stays null.
int OrgCmNewWith(const CmRules& rules, const CmDotSizeStage& stage, const CMM_INFO* cmm,
                 const HT_INFO* ht, int32_t* next, CM_STRUCT** engine) {
    if (cmm == nullptr || ht == nullptr || next == nullptr || engine == nullptr) {
        return kStatusBadArgument;
    }
    *next = 0;
    *engine = nullptr;
    void* h = nullptr;
    CM_STRUCT* cm = nullptr;
    int r = allocBlock(&h, &cm, std::max<size_t>(sizeof(CM_STRUCT), kCmStructBytes));
    if (r != 0) {
        return r;
    }
    // The stage has to be stored before the first possible failure, since releaseAll calls through
    // it.
    cm->self_handle = h;
    cm->rules = rules;
    cm->stage = stage;
    auto fail = [&](int code) {
        err_ingore_work_free(cm);
        return code;
    };
    void* lh = nullptr;
    if ((r = allocBlock(&lh, &cm->lut, sizeof(LUT_STRUCT))) != 0) {
        return fail(r);
    }
    cm->lut_handle = lh;
    LUT_STRUCT* lut = cm->lut;
    lut->self_handle = lh;
    cm->src = SOURCE_PROFILE_INFO{};
    cm->src.gray_enable = 1;
    lut->ubec_ids[1] = lut->ubec_ids[2] = lut->ubec_ids[3] = -1;
    if ((r = allocBlock(&lut->work_handle, &lut->work_block, kLutWorkBlockBytes)) != 0) {
        return fail(r);
    }
    for (int i = 0; i < 2; ++i) {
        if ((r = allocBlock(&cm->add_lut_handle[i], &cm->add_lut[i],
                            std::max<size_t>(sizeof(Add_Rc), kAddRcBytes))) != 0) {
            return fail(r);
        }
    }
    if ((r = allocBlock(&lut->gray16_handle, &lut->gray16,
                        std::max<size_t>(sizeof(GRAY16_REC), kGray16RecBytes))) != 0) {
        return fail(r);
    }
    // The engine works on its own copies, so the mode changes below do not reach the caller's
    // records.
    cm->cmm_info = *cmm;
    cm->ht_info = *ht;
    // Defaults until the resources say otherwise.
    cm->preview_gamma = 150;
    cm->graph_gamma[0] = 255;
    cm->k_channel = -1;
    // -1 means absent; the resource chain skips every number that still has this value.
    cm->calib_id = cm->custom_lut_res = cm->add_lut_res = cm->matrix_res = -1;
    cm->src_profile_res = -1;
    defaultLayout(cm);
    int32_t* w = cm->cmm_info.word;
    // Must come before doc_type is derived: method 0 becomes method 3 in colour mode 2, which then
    // gives doc_type 4.
    if (cm->ht_info.word[kHtMethod] == 0) {
        cm->ht_info.word[kHtMethod] = 3;
        w[kCmmColourMode] = 2;
    }
    // Later tests override earlier ones: colour mode, then sub-mode, then input type. Colour mode
    // 2 with sub-mode 4 first gives 4, then 0 with the mode reset to 0; input type 0 forces 0
    // whatever the modes say.
    cm->doc_type = static_cast<int16_t>(w[kCmmColourMode] == 2 ? 4 : w[kCmmColourMode]);
    if (w[kCmmColourSubMode] == 1) {
        cm->doc_type = 4;
    } else if (w[kCmmColourSubMode] == 4) {
        cm->doc_type = 0;
        w[kCmmColourMode] = 0;
    }
    if (cm->ht_info.word[kHtInputType] == 0) {
        cm->doc_type = 0;
        w[kCmmColourMode] = 0;
    }
    cm->pull.moveTo(CmStep::LutId);
    *engine = cm;
    return 0;
}

// Each call feeds one resource to the step the pull is waiting for, so resources must arrive in
// the order asked. The LUT record must be locked: after OrgCmUnlock the call is refused.
int OrgCmSetResource(CM_STRUCT* cm, const uint8_t* res, size_t len, int32_t* next) {
    if (cm == nullptr || next == nullptr || cm->lut == nullptr) {
        return kStatusBadArgument;
    }
    int r = 0;
    switch (cm->pull.step()) {
    case CmStep::LutId: {
        int err = 0;
        const int32_t id = cmGetLutID(cm, res, len, &err);
        if (err != 0) {
            return err;
        }
        if (id == 0) {
            return kStatusBadResource;
        }
        cm->lut_res = id;
        // Rounds down to the thousand: id 12345 gives 12000.
        cm->lut_base = id / 1000 * 1000;
        // Under this rule a LUT entry that names a custom LUT, an additional LUT or a matrix is an
        // error; only the source profile may still precede the main LUT.
        if (cm->rules.extra_columns_unused) {
            if (cm->custom_lut_res != -1 || cm->add_lut_res != -1 || cm->matrix_res != -1) {
                return kStatusBadResource;
            }
            nextAfterMatrix(cm, next);
            return 0;
        }
        if (cm->custom_lut_res != -1) {
            // An answer of 0 means there is no custom LUT to pull after all, and the chain goes on
            // as if none had been named.
            const int32_t custom = cmCustomLutNew(cm);
            if (custom != 0) {
                cm->pull.ask(CmStep::CustomLut, custom, next);
                return 0;
            }
        }
        nextAfterCustom(cm, next);
        return 0;
    }
    case CmStep::CustomLut:
        if ((r = cmSetAddLut(cm, res, len, cm->add_lut[0])) != 0) {
            return r;
        }
        nextAfterCustom(cm, next);
        return 0;
    case CmStep::AddLut2:
        if ((r = cmSetAddLut(cm, res, len, cm->add_lut[1])) != 0) {
            return r;
        }
        nextAfterAddLut(cm, next);
        return 0;
    case CmStep::Matrix:
        if ((r = cmSetMatrix(cm, res, len)) != 0) {
            return r;
        }
        nextAfterMatrix(cm, next);
        return 0;
    case CmStep::SourceProfile:
        if ((r = cmSetSourceProfile(cm, res, len)) != 0) {
            return r;
        }
        cm->pull.ask(CmStep::MainLut, cm->lut_res, next);
        return 0;
    case CmStep::MainLut:
        return stepMainLut(cm, res, len, next);
    // Only this step and the calibration steps can end the pull, so they alone leave the switch
    // and reach the completion test below.
    case CmStep::DotSize:
        r = stepDotSize(cm, res, len, next);
        break;
    default:
        // Calibration resources can run over any number of calls. Once the calibration state is
        // gone, further resources are refused.
        if (cm->pull.step() < CmStep::Calibration || cm->calib == nullptr ||
            cm->stage.CalibSetResource == nullptr) {
            return kStatusBadArgument;
        }
        r = cm->stage.CalibSetResource(cm->calib, cm, res, len, next);
        cm->pull.advance();
        if (r != 0) { // a failed calibration step has released its state
            cm->calib = nullptr;
        }
        // The last calibration resource ends the state at once. If deleting it fails, that code
        // becomes the result and completion does not run.
        if (r == 0 && *next == -1) {
            CALIB_STRUCT* c = cm->calib;
            cm->calib = nullptr;
            if (cm->stage.CalibDelete != nullptr) {
                r = cm->stage.CalibDelete(c);
            }
        }
        break;
    }
    if (r != 0) {
        return r;
    }
    // A completion error is returned with the next-resource word already at -1, so the caller has
    // to check the status as well as the word.
    return *next == -1 ? complete(cm) : 0;
}

// Answers null while the engine is unlocked.
LUT_STRUCT* OrgCmGetLut(CM_STRUCT* cm) {
    return cm == nullptr ? nullptr : cm->lut;
}

int OrgCmLock(CM_STRUCT* cm) {
    if (cm == nullptr) {
        return kStatusBadArgument;
    }
    // The record is locked before the grid because it holds the grid's handle. Parts already
    // locked are skipped, so a repeated call changes nothing.
    if (cm->lut == nullptr) {
        cm->lut = static_cast<LUT_STRUCT*>(MemLock(cm->lut_handle));
        if (cm->lut == nullptr) {
            return kStatusLockFailed;
        }
    }
    if (cm->lut->data == nullptr && cm->lut->data_handle != nullptr) {
        cm->lut->data = static_cast<uint8_t*>(MemLock(cm->lut->data_handle));
        if (cm->lut->data == nullptr) {
            return kStatusLockFailed;
        }
    }
    return 0;
}

// Undoes OrgCmLock in reverse order. It fails when the engine is already unlocked or has no grid
// yet.
int OrgCmUnlock(CM_STRUCT* cm) {
    if (cm == nullptr || cm->lut == nullptr || cm->lut->data == nullptr) {
        return kStatusUnlockFailed;
    }
    if (MemUnlock(cm->lut->data_handle) != 0) {
        return kStatusUnlockFailed;
    }
    // The null pointer is what marks the grid as unlocked for OrgCmLock and releaseAll.
    cm->lut->data = nullptr;
    if (MemUnlock(cm->lut_handle) != 0) {
        return kStatusUnlockFailed;
    }
    cm->lut = nullptr;
    return 0;
}

int OrgCmDelete(CM_STRUCT* cm) {
    if (cm == nullptr) {
        return 0;
    }
    // The first pass stops at a failure; the second frees what is left and ignores errors, while
    // the first code is still returned. The caller must not use cm again in either case.
    const int r = releaseAll(cm, false);
    if (r != 0) {
        err_ingore_work_free(cm);
        return r;
    }
    void* h = cm->self_handle;
    CM_STRUCT* p = cm;
    return releaseBlock(&h, &p);
}

int32_t OrgCmWorkSize(CM_STRUCT* cm) {
    if (cm == nullptr) {
        return 0;
    }
    int64_t size = kCmStructBytes;
    for (Add_Rc* rc : cm->add_lut) {
        if (rc != nullptr) {
            size += kAddRcBytes;
        }
    }
    const LUT_STRUCT* lut = cm->lut;
    if (lut != nullptr) {
        size += kLutStructBytes;
        // Widened to 64 bits before multiplying, at one byte per output and node: 4 outputs on a
        // 17 x 17 x 17 grid add 19652. While the engine is unlocked the whole LUT share is left
        // out.
        size += int64_t(lut->outputs) * lut->grid_r * lut->grid_g * lut->grid_b;
        if (lut->gray16 != nullptr) {
            size += kGray16RecBytes + int64_t(lut->gray16->points) * lut->gray16->channels;
        }
        if (lut->work_block != nullptr) {
            size += kLutWorkBlockBytes;
        }
    }
    return static_cast<int32_t>(size);
}

} // namespace hl::genB
