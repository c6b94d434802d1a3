# Warnings and sanitizers shared by every target of the project.
add_library(thegame_options INTERFACE)
target_compile_options(thegame_options INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough $<$<BOOL:${THEGAME_WERROR}>:-Werror>)

# The fuzz build instruments everything for libFuzzer's coverage; only its programs link the fuzzer.
if(THEGAME_FUZZ)
  target_compile_options(thegame_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(thegame_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(THEGAME_SANITIZE)
  target_compile_options(thegame_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(thegame_options INTERFACE -fsanitize=address,undefined)
endif()

# Collects the sources of one library folder; each subsystem folder owns its files.
function(thegame_collect_sources out_var)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
