// A fresh engine on the virtual clock for each test, with log echo off and the captured
// lines cleared, so tests read only what they caused.
#pragma once

#include "engine/core/engine.h"
#include "engine/io/log.h"

#include <gtest/gtest.h>
#include <memory>

namespace ruvi_test {

class EngineTest : public ::testing::Test {
public:
    void SetUp() override {
        engine::Log::SetEcho(false);
        logStart = engine::Log::LastSeq();
        eng = std::make_unique<engine::Engine>();
    }
    void TearDown() override { eng.reset(); }

    bool Logged(std::string_view fragment) const { return engine::Log::Contains(fragment, logStart); }

    std::unique_ptr<engine::Engine> eng;
    uint64_t logStart = 0;
};

} // namespace ruvi_test
