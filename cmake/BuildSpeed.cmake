# Build speed. A test executable is compiled as one file (a unity build): its test files share
# the same heavy headers, which are then parsed and instantiated once instead of once per file.
# KRV_UNITY_TESTS=OFF compiles them one by one (to see a file's own include faults).
option(KRV_UNITY_TESTS "Compile each test executable as one file" ON)
# The same for each area of the program's own code (src/): its files share the standard library,
# the JSON library and Qt. KRV_UNITY_SRC=OFF compiles them one by one.
option(KRV_UNITY_SRC "Compile each area of the program as one file" ON)

# krv_unity(TARGET ENABLED): TARGET's files are compiled as one file when ENABLED is true.
function(krv_unity target enabled)
  if(NOT enabled)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes the combined files for headers and warns of every type of an unnamed namespace
    # that a template or coroutine frame uses: a header's fault that cannot happen here.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Precompiled headers: the heavy third-party headers (the JSON library, GoogleTest, Qt) are
# parsed once per kind of target instead of once per file. A kind's headers are compiled in
# one holder target and every other target of that kind reuses them (REUSE_FROM), so a fresh
# build compiles each set once. KRV_PCH=OFF builds without them (to see include faults).
option(KRV_PCH "Precompile the heavy third-party headers" ON)

# A precompiled header is used only where the feature macros are defined as when it was made.
# SDL2_mixer's flags define these for everything that links the sound library; every C++ file
# gets them, so one header set fits all (g++ always defines _GNU_SOURCE, beside which these
# change nothing).
if(KRV_PCH AND NOT WIN32)
  add_compile_definitions($<$<COMPILE_LANGUAGE:CXX>:_REENTRANT> $<$<COMPILE_LANGUAGE:CXX>:_DEFAULT_SOURCE>
                          $<$<COMPILE_LANGUAGE:CXX>:_XOPEN_SOURCE=600>)
endif()

set(KRV_PCH_STD <algorithm> <atomic> <chrono> <condition_variable> <deque> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <vector>)
set(KRV_PCH_CORE ${KRV_PCH_STD} <nlohmann/json.hpp>)
set(KRV_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFrame> <QHBoxLayout> <QLabel> <QLineEdit>
    <QObject> <QPushButton> <QScrollArea> <QString> <QTimer> <QVBoxLayout> <QWidget>)
set(KRV_PCH_TEST <gtest/gtest.h>)

set(_krv_pch_source ${CMAKE_BINARY_DIR}/krv_pch_holder.cpp)
file(WRITE ${_krv_pch_source} "// Holds a set of precompiled headers for the targets that reuse it.\n")

# krv_pch_holder(NAME [FOR_EXECUTABLES] HEADERS h... LIBS l... [OPTIONS o...]): a target that
# compiles the headers. LIBS give it the include folders of its users, OPTIONS the compile
# options they all share; FOR_EXECUTABLES compiles it as executables are (-fPIE, not -fPIC),
# which the compiler requires of a header's users.
function(krv_pch_holder name)
  cmake_parse_arguments(H "FOR_EXECUTABLES" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  if(NOT KRV_PCH)
    return()
  endif()
  add_library(${name} STATIC ${_krv_pch_source})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  if(H_FOR_EXECUTABLES)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  if(H_OPTIONS)
    target_compile_options(${name} PRIVATE ${H_OPTIONS})
  endif()
  target_precompile_headers(${name} PRIVATE ${H_HEADERS})
endfunction()

# krv_use_pch(TARGET HOLDER): TARGET compiles with HOLDER's headers (when both exist).
function(krv_use_pch target holder)
  if(KRV_PCH AND TARGET ${holder})
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endif()
endfunction()
