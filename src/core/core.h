// The program's global state, all modules at once.
#pragma once

// Back to the state of a fresh start: every module's globals (for tests).
void reset_core();
