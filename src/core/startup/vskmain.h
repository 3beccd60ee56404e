// The program's entry, called by the platform's start-up code with the
// DOS command line.
#pragma once

// The process: returns the exit code (0 normal, 1 nothing to list at
// start, 2 no fast console output, 4 break).
int vsk_main(int argc, char** argv);
