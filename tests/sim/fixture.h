// The usual start of a test on the simulated DOS: fresh globals, the
// simulated services in use, one drive C: on a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include "../../src/core/core.h"
#include "../../src/dos/dos.h"
#include "simdos.h"
#include "testutil.h"

namespace sim {

// `Dos` is SimDos or a class made from it.
template <class Dos>
class SimTestOn : public ::testing::Test {
protected:
    explicit SimTestOn(const std::string& drives = "C", int rows = 25) : dos(drives, rows) {}
    void SetUp() override {
        reset_core();
        dos::services = &dos;
    }
    void TearDown() override { dos::services = nullptr; }

    Dos dos;
};

class SimTest : public SimTestOn<SimDos> {
protected:
    using SimTestOn<SimDos>::SimTestOn;
};

}  // namespace sim
