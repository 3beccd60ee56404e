/*
 * Three commands that only report failure; link this or viewers.cpp, not both.
 */
#include "adapters.h"
#include "common.h"
namespace adapt {
int kepo_main(int, char**) { fail("not built yet"); }
int less_main(int, char**) { fail("not built yet"); }
int vz_main(int, char**) { fail("not built yet"); }
}
