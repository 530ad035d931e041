# Precompiled headers for clang builds.
#
# Most of the tree's compile time goes into parsing the same Qt, GoogleTest
# and standard headers again in every source file. With clang a per-target
# precompiled header halves the sanitizer build's compile time (measured on
# the application core: 285 CPU-s down to 125 CPU-s). GCC's precompiled
# headers are large and cost as much system time to load as they save, so
# the gcc build does without; it also keeps every source file honest about
# its own includes.
#
# Each target gets the headers it can reach: Qt's where the target links
# Qt6::Widgets directly or through a library, GoogleTest's for the tests,
# the standard library's everywhere.

# Every target whose usage requirements (include folders among them) reach
# a target that links the given items, into out_var.
function(_kd_link_closure out_var)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    # A library's usage requirements reach its users through its interface
    # link items only (private ones come as $<LINK_ONLY:...>, skipped above).
    get_target_property(interface "${item}" INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out_var} "${seen}" PARENT_SCOPE)
endfunction()

function(kd_precompile_common_headers)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(std_headers <algorithm> <array> <chrono> <cstdint> <functional> <memory>
      <optional> <span> <string> <string_view> <vector>)
  set(qt_headers <QByteArray> <QObject> <QString> <QStringList> <QTimer>
      <QWidget> <QLabel> <QPushButton> <QLineEdit> <QComboBox> <QImage>
      <QPainter> <QAction> <QMenu>)
  set(test_headers <gtest/gtest.h> <gmock/gmock.h>)

  kd_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources source_count)
    # One source file gains nothing from a header built just for it, nor
    # does a unity build's batch of them (the test programs), which parses
    # the common headers once per batch of eight.
    get_target_property(unity ${target} UNITY_BUILD)
    if(source_count LESS 2 OR unity)
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    _kd_link_closure(reached ${libs})
    set(headers ${std_headers})
    # Qt's headers define emit, slots and signals as macros, which code
    # that does not use Qt may take as plain names (the protocol and media
    # libraries that reach Qt Core do): only widget code gets them.
    if("Qt6::Widgets" IN_LIST reached)
      list(APPEND headers ${qt_headers})
    endif()
    if("GTest::gtest" IN_LIST reached OR "GTest::GTest" IN_LIST reached)
      list(APPEND headers ${test_headers})
    endif()
    set(cxx_headers "")
    foreach(header IN LISTS headers)
      list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${cxx_headers})
    # Without its time stamp the header builds the same bytes each time,
    # so a compiler cache can reuse the objects that include it.
    target_compile_options(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endforeach()
endfunction()
