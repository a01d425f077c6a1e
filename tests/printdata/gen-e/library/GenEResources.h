// Test fixture of the generation-E library: a fresh handle table, a scratch resource folder
// whose files the test writes, and the job's memory and resource managers over it.
#pragma once

#include "gen-e/library/QzvCodes.h"
#include "gen-e/library/QzvMemory.h"

#include "common/MemoryManager.h"
#include "road/ResourceAccess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

namespace hl::genE::test {

class GenEResources : public ::testing::Test {
protected:
    void SetUp() override {
        road::SetResourcePath({m_dir.path(), "Rufe%3.3d.bin"});
        int32_t error = -1;
        m_memory = QZVCreateMemMgr(&error);
        ASSERT_EQ(error, kQzvOk);
        m_resources = QZVCreateResMgr(m_memory, this, &error);
        ASSERT_EQ(error, kQzvOk);
    }
    void TearDown() override {
        if (m_resources != nullptr) {
            EXPECT_EQ(QZVDeleteResMgr(m_resources), kQzvOk);
        }
        if (m_memory != nullptr) {
            EXPECT_EQ(QZVDeleteMemMgr(m_memory), kQzvOk);
        }
    }

    void writeResource(int32_t number, std::span<const uint8_t> bytes) const {
        std::ofstream out(road::ResourceTemplate{m_dir.path(), "Rufe%3.3d.bin"}.PathOf(number),
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void writeResource(int32_t number, std::string_view text) const {
        writeResource(number, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

    pd::Ht2MemchkCL m_handles; // resets the handle table for each test
    hl::test::ScratchDir m_dir{"gene-lib"};
    MemManageBlock* m_memory = nullptr;
    ResManageInfo* m_resources = nullptr;
};

} // namespace hl::genE::test
