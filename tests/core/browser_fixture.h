// The archive browser run on the simulated DOS with its programs recorded:
// keys in, the browser's return code out, the screen read by cell.
#pragma once

#include <cstdint>
#include <string>

#include "../../src/core/archive/arcbrowse.h"
#include "recorder.h"

namespace sim {

class BrowserTest : public RecorderTest {
protected:
    UserCmds userpr{};

    // Browses the archive `name` with the keys typed, the archiver kind
    // `kind` chosen: the browser's return code, or minus the code the
    // program ended with.
    int browse(const std::string& keys, const char* name = "SRC.LZH", uint8_t kind = 0) {
        Settings s{};
        s.archiver = kind;
        dos.keys(keys);
        try {
            return arcbrowse(name, userpr, s);
        } catch (const SimExit& e) {
            return -e.code;
        }
    }
    std::string title() { return dos.screen.row_text(1); }
    // The name in the cell at list row `row`, column `col` (both from 1).
    std::string cell(int row, int col) { return dos.screen.text(row + 1, (col - 1) * 16 + 3, 12); }
};

}  // namespace sim
