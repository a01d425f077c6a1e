// RCG_TRY(expr): the calling function returns the RcgCode of `expr` when it is not Ok.
#pragma once

#include "rcg/RcgCode.h"

#define RCG_TRY(expr)                                                                          \
    do {                                                                                       \
        RcgCode rcg_code_ = (expr);                                                            \
        if (rcg_code_ != RcgCode::Ok) {                                                        \
            return rcg_code_;                                                                  \
        }                                                                                      \
    } while (0)
