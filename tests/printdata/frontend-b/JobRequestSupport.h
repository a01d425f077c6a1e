// The print-job records of the front end B tests read as the plug-in's entry reads them.
#pragma once

#include "road/JobRequest.h"

#include <gtest/gtest.h>

namespace hl::genB::test {

// The request of a record the plug-in's entry accepts (the test fails when it refuses it).
inline road::JobRequest Request(const HTMW_INFO_EX& info) {
    road::JobRequest request;
    EXPECT_EQ(pd::ToJobResult(road::ParseJobRequest(info, request)), kHTMWOK);
    return request;
}

// The job of a record as the plug-in's entry runs it: the record read into a request (its code
// when refused), then the driver (front end B's or B2's CHTMW).
template <class Driver>
int32_t MakeFromRecord(Driver& driver, const HTMW_INFO_EX& info, const char* resources) {
    road::JobRequest request;
    if (const pd::PdCode code = road::ParseJobRequest(info, request); code != pd::kPdOk) {
        return pd::ToJobResult(code);
    }
    return pd::ToJobResult(driver.DoMakePrnFile(request, resources));
}

} // namespace hl::genB::test
