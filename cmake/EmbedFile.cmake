# embed_file(<target> <symbol> <file> [DEPENDS <targets>...])
#
# Compiles the bytes of <file> into <target> as
#   extern const unsigned char <symbol>[];      // the bytes, plus one 0 so an empty file still compiles
#   extern const std::size_t <symbol>_size;     // the real length
# The array is regenerated whenever the file changes.
set(_embed_script "${CMAKE_CURRENT_LIST_DIR}/EmbedFileScript.cmake")

function(embed_file target symbol file)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${_embed_script}
    DEPENDS "${file}" "${_embed_script}" ${ARG_DEPENDS}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
