/*
 * Holds the one-based task selection the button handlers share; 0 means none.
 */
#include "app/globals.h"

int selected_task = 0;
