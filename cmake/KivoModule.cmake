# Shared settings for every Kivo target: warnings, sanitizers, include root.

include(KivoLayering)

function(kivo_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KIVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KIVO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The programs allocate through mimalloc when it is there: loading the materials library
# builds hundreds of thousands of small records, and glibc's allocator (its arenas grown a
# page at a time on worker threads) took a third of that time. Sanitizer builds keep the
# sanitizers' allocator.
if(KIVO_MIMALLOC AND NOT KIVO_SANITIZE)
  find_library(KIVO_MIMALLOC_LIBRARY NAMES mimalloc)
endif()

# kivo_program_allocator(<target>): links the allocator into an executable (first, so that
# it replaces malloc and operator new for the whole process).
function(kivo_program_allocator target)
  if(KIVO_MIMALLOC_LIBRARY)
    target_link_libraries(${target} PRIVATE "${KIVO_MIMALLOC_LIBRARY}")
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
  endif()
endfunction()

# kivo_module(<name> <Alias> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per module folder, public headers included as "<module>/x.h".
function(kivo_module name alias)
  cmake_parse_arguments(KM "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(kivo_${name} STATIC ${KM_SOURCES})
  add_library(Kivo::${alias} ALIAS kivo_${name})
  target_include_directories(kivo_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/generated")
  target_link_libraries(kivo_${name} PUBLIC ${KM_DEPS} PRIVATE ${KM_PRIVATE_DEPS})
  kivo_target_defaults(kivo_${name})
  kivo_register_module(kivo_${name})
endfunction()

# kivo_test(<name> SOURCES ... DEPS ... [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable per module; each test case is registered with ctest.
# PROPERTIES are extra ctest properties of every case (fixtures, environment).
function(kivo_test name)
  cmake_parse_arguments(KT "" "" "SOURCES;DEPS;LABELS;PROPERTIES" ${ARGN})
  if(NOT KT_LABELS)
    set(KT_LABELS core)
  endif()
  add_executable(${name} ${KT_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${KT_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KIVO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  kivo_target_defaults(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS "${KT_LABELS}" ${KT_PROPERTIES} DISCOVERY_TIMEOUT 60)
endfunction()
