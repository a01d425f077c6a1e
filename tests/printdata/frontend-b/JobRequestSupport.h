// The print-job records of the front end B tests read as the plug-in's entry reads them.
#pragma once

#include "frontend-b/job/CHTMW.h"
#include "road/JobRequest.h"

#include <gtest/gtest.h>

namespace hl::genB::test {

// The request of a record the plug-in's entry accepts (the test fails when it refuses it).
inline JobRequest Request(const HTMW_INFO_EX& info) {
    JobRequest request;
    EXPECT_EQ(pd::ToJobResult(ParseJobRequest(info, request)), kHTMWOK);
    return request;
}

// The job of a record as the plug-in's entry runs it: the record read into a request (its code
// when refused), then the driver.
inline int32_t MakeFromRecord(CHTMW& driver, const HTMW_INFO_EX& info, const char* resources) {
    JobRequest request;
    if (const PdCode code = ParseJobRequest(info, request); code != kPdOk) {
        return pd::ToJobResult(code);
    }
    return pd::ToJobResult(driver.DoMakePrnFile(request, resources));
}

} // namespace hl::genB::test
