# Compiler settings shared by every target of the kit.
add_library(vrw_settings INTERFACE)
target_compile_options(vrw_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
if(VRW_WERROR)
  target_compile_options(vrw_settings INTERFACE -Werror)
endif()
# Every unit includes by folder ("package/DataFile.h"), so the source root is the include root.
target_include_directories(vrw_settings INTERFACE ${PROJECT_SOURCE_DIR})

if(VRW_SANITIZE OR VRW_FUZZ)
  set(vrw_san_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${vrw_san_flags})
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzzers can only steer by coverage of code built with the coverage hooks: every library.
if(VRW_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# vrw_library(NAME SOURCES... [PUBLIC libs...] [PRIVATE libs...])
function(vrw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC vrw_settings ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()
