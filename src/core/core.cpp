#include "core.h"

#include "../dos/dos.h"
#include "console.h"
#include "files.h"
#include "sort.h"
#include "startup.h"
#include "tools.h"
#include "velsko.h"

void reset_core() {
    reset_startup();
    reset_config();
    reset_console();
    reset_files();
    reset_sort();
    reset_tools();
    reset_velsko();
}

namespace dos {
Services* services = nullptr;
}
