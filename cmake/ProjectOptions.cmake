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

# g++ writes each memory access check inline (up to 7000 accesses a function); as a call into the
# sanitizer's library instead, the same checks make much less code to optimise and assemble, and run
# slower. The test programs, whose code is most of what the test build compiles and runs mostly
# once, check through calls; the libraries, where the tests spend their time, keep the inline checks.
option(THEGAME_ASAN_CALL_CHECKS "Test programs of sanitized builds check memory accesses through calls" ON)
function(thegame_check_memory_through_calls target)
  if(THEGAME_SANITIZE AND THEGAME_ASAN_CALL_CHECKS)
    target_compile_options(${target} PRIVATE
      $<$<CXX_COMPILER_ID:GNU>:--param=asan-instrumentation-with-call-threshold=0>)
  endif()
endfunction()

# GLM's functions are always inlined in a debug build: the sanitized tests spend much of their time
# calling vector operators one by one, and the compiler has less to emit, not more.
target_compile_definitions(thegame_options INTERFACE $<$<CONFIG:Debug>:GLM_FORCE_INLINE>)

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

# Unity builds. Much of what a test file costs to compile is the inline and template code of the
# headers it shares with its neighbours (GoogleTest's machinery, std::function, the scene
# registration), which each file would instantiate, instrument and optimise again; compiled
# together, the files of a batch do it once, which takes more than half off the test programs'
# compile time. A batch holds files of one folder only (a large folder is split into batches of
# about THEGAME_UNITY_BATCH_SIZE). The test programs and the benchmarks are built so: each of their
# files keeps everything of its own (helpers and tests alike) in
#     namespace { namespace THEGAME_FILE_ID { ... } }
# a namespace whose name the build makes unique to the file, so that no file's helper can clash
# with a neighbour's, whatever the batches; outside a unity build it is `file_local`. The libraries
# and programs, where a file's helpers serve member functions defined outside any such namespace,
# gain less and are compiled file by file in every build.
target_compile_definitions(thegame_options INTERFACE THEGAME_FILE_ID=file_local)

function(thegame_unity_build target)
  if(NOT THEGAME_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(folders)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE file)
    cmake_path(GET file PARENT_PATH folder)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(files_${key})
    endif()
    list(APPEND files_${key} ${file})
  endforeach()
  foreach(key IN LISTS folders)
    list(LENGTH files_${key} count)
    math(EXPR batches "(${count} + ${THEGAME_UNITY_BATCH_SIZE} - 1) / ${THEGAME_UNITY_BATCH_SIZE}")
    set(index 0)
    foreach(file IN LISTS files_${key})
      math(EXPR batch "${index} * ${batches} / ${count}")
      set_property(SOURCE ${file} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${key}_${batch}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  # The unity source redefines THEGAME_FILE_ID before each file it includes.
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE GROUP UNITY_BUILD_UNIQUE_ID THEGAME_FILE_ID)
endfunction()

# g++ takes a file that a unity batch includes for a header, and warns of types of its anonymous
# namespace (and of coroutine frames) used in its classes as if every file that includes it got its
# own copy; a batch is compiled once, so the warning does not apply there. File by file it stays.
if(THEGAME_UNITY_BUILD)
  target_compile_options(thegame_options INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

# mold links the big sanitized programs in a fraction of the time and memory of the default linker.
option(THEGAME_MOLD "Link with mold where it is installed" ON)
find_program(THEGAME_MOLD_PROGRAM mold)
mark_as_advanced(THEGAME_MOLD_PROGRAM)
if(THEGAME_MOLD AND THEGAME_MOLD_PROGRAM)
  target_link_options(thegame_options INTERFACE -fuse-ld=mold)
endif()
