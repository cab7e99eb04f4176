// Returns 0 at once, without start-up work or a message loop.
int run_program() { return 0; }
