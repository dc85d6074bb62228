/*
 * Passes the whole command line to run.
 */
#include "control/run.h"

// Should run return, the exit status is 0.
int main(int argc, char** argv) { run(argc, argv); }
