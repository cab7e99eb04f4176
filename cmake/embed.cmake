# qs_embed_file(<target> <file> <symbol>): compiles the bytes of <file> into <target> as
#   extern const unsigned char <symbol>[];  extern const std::size_t <symbol>_SIZE;
# (declare them with platform/embedded_data.h). <file> may be the output of another
# target of the build; the data is regenerated whenever the file changes.
set(QS_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(qs_embed_file target file symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${QS_EMBED_SCRIPT}
    DEPENDS ${file} ${QS_EMBED_SCRIPT}
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
