#include "core.h"

#include "../dos/dos.h"
#include "console/console.h"
#include "filelist/files.h"
#include "filelist/sort.h"
#include "startup/startup.h"
#include "programs/tools.h"
#include "filelist/velsko.h"
#include "filelist/filework.h"

void reset_core() {
    reset_startup();
    reset_config();
    reset_console();
    reset_files();
    reset_sort();
    reset_tools();
    reset_velsko();
    reset_filework();
}
