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

# clang 14 cannot assemble a coroutine built with both coverage and its function-type checks
# ("Cannot represent a difference across sections"); the fuzz build goes without the latter, which
# g++ has not at all.
if(THEGAME_FUZZ AND THEGAME_SANITIZE)
  target_compile_options(thegame_options INTERFACE -fno-sanitize=function)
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

# Precompiled headers. Parsing the same standard, GLM, {fmt} and GoogleTest headers in every source
# file is much of what a build costs, so each is parsed once: the engine library builds the
# precompiled header, and the game, the runner and the benchmarks reuse it; the test programs share
# one of their own that adds GoogleTest. Only headers that every layer may include go in; JSON,
# Bullet, Recast and CLI11 stay in the few sources that use them, so the layering still shows in
# what each file must include.
option(THEGAME_PRECOMPILE_HEADERS "Precompile the standard library, GLM, {fmt} and GoogleTest headers" ON)

set(THEGAME_PCH_HEADERS
  <algorithm> <cmath> <cstddef> <cstdint> <filesystem> <functional> <map> <memory> <optional>
  <string> <string_view> <type_traits> <typeindex> <unordered_map> <utility> <variant> <vector>
  <glm/glm.hpp> <glm/gtc/quaternion.hpp> <fmt/format.h>)

if(THEGAME_PRECOMPILE_HEADERS)
  # A precompiled header that the compiler refuses (other flags, other macros) is an error, not a
  # silent fallback to the slow way.
  target_compile_options(thegame_options INTERFACE -Winvalid-pch)
endif()

# Gives target the precompiled header that owner builds (owner gets it if it is itself).
function(thegame_use_precompiled_headers target owner)
  if(NOT THEGAME_PRECOMPILE_HEADERS)
    return()
  endif()
  if(target STREQUAL owner)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  else()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
