# Makes a private copy of the Tremor archive: every symbol it defines gets the
# prefix vk_tremor_, and its malloc/calloc/realloc/free calls go to vkmedia's
# codec allocator. Other libraries of the game load libvorbis and libvorbisfile,
# which export the same names; with unique names vkmedia always calls Tremor.
#   cmake -DNM=... -DOBJCOPY=... -DIN=libvorbisidec.a -DOUT=libvk_tremor.a -P RenameTremor.cmake
execute_process(COMMAND ${NM} -g --defined-only ${IN} OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(map "malloc vk_tremor_malloc\ncalloc vk_tremor_calloc\nrealloc vk_tremor_realloc\nfree vk_tremor_free\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Z] ([A-Za-z0-9_]+)$")
    string(APPEND map "${CMAKE_MATCH_1} vk_tremor_${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE ${OUT}.syms "${map}")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${OUT}.syms ${IN} ${OUT}.tmp
                COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUT}.tmp ${OUT})
