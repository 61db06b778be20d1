# Warnings and sanitizer flags shared by every target of the tree.
add_compile_options(-Wall -Wextra)

if(QV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QV_SANITIZE must be empty, address or thread")
endif()

if(QV_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QV_BUILD_FUZZ needs clang")
endif()

if(QV_BUILD_FUZZ)
  # Coverage instrumentation for the libraries; the targets link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
