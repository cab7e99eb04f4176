// The program's entry point: its own start-up, then the normal end, which runs the exit routine.
// Kept out of the platform library so that the linker always takes it.
#include <windows.h>

#include "platform/runtime.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { exit_process(run_program()); }
