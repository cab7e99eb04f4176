#!/bin/sh
# Ends the test run's wineserver so that no Wine process outlives the run.
export WINEPREFIX="$1"
wineserver -k 2>/dev/null || true
