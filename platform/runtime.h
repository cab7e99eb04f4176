#pragma once
// Process start and end. The program's entry point lives here; it calls run_program()
// (the program's own start-up) and ends the process the way the program expects.
#include <string>

// Provided by the program: start-up and message loop; returns the exit code.
int run_program();

// Makes the program's directory the current directory and initialises OLE.
void init_runtime();

// The folder of the program file, GBK, without a trailing "\".
std::string program_directory();
// The full path of the program file, GBK.
std::string program_file_name();

// Adds the routine that runs once when the program ends itself with an exit code
// (exit_process) or when run_program returns.
void register_exit_routine(void (*routine)());

// Ends the program with an exit code: the exit routine runs first.
[[noreturn]] void exit_process(int exit_code);

// Ends the process at once: no exit routine, no clean-up of any kind.
[[noreturn]] void end_process_now(int exit_code);

// True once the program has begun to end; from then on no event reaches a handler.
bool program_is_ending();
