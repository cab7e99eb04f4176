# Tests run the cross-built executables under Wine, in one prefix per build tree
# that the fixture test "wine_prefix" makes anew at the start of every test run.
find_program(WINE_PROGRAM wine REQUIRED)
set(QS_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_SOURCE_DIR}/tests/wine/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# qs_add_wine_test(NAME target [ARGS...]): a CTest test that runs target under Wine.
function(qs_add_wine_test name target)
  add_test(NAME ${name} COMMAND ${target} ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
endfunction()

# The same for a test that talks to the fake service (tests/fake_service), which runs on
# the Linux side for the whole test and ends by itself after `lifetime` seconds.
function(qs_add_wine_test_with_service name target lifetime)
  add_test(NAME ${name}
           COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/fake_service/run_with_service.py --lifetime ${lifetime}
                   -- ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
endfunction()
