# Warnings for faults that show on the board's processor (32-bit ARM,
# hard-float: 4-byte long, size_t and pointers, unsigned char) and hide on a
# 64-bit development host. On by default in the ARM cross build, where the
# compiler knows the target's sizes:
#   -Wcast-align=strict  a pointer cast that raises the alignment the target
#                        type needs (a double read through a byte pointer),
#                        whatever the processor forgives;
#   -Wconversion         an implicit conversion that can change a value:
#                        integers to a narrower type (int64_t to long or int
#                        on ARM), floating point to integer, double to float.
# Sign changes alone (-Wsign-conversion) are left out: in this code they are
# almost all container indexes by int, and casts at each would hide the few
# that matter. -Wall and -Wextra already flag, on the target, what differs
# there: printf formats of long and int64_t (-Wformat), comparisons that
# unsigned char makes always true or false (-Wtype-limits), char subscripts.
# Applied to the targets defined after this file is included (this project's,
# not GoogleTest's).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(_pelvan_target_warnings_default ON)
else()
  set(_pelvan_target_warnings_default OFF)
endif()
option(PELVAN_TARGET_WARNINGS "Warn of casts that raise alignment and of value-changing conversions"
       ${_pelvan_target_warnings_default})
option(PELVAN_WARNINGS_AS_ERRORS "Compiler warnings in this project's code stop the build" OFF)
if(PELVAN_TARGET_WARNINGS)
  add_compile_options(-Wcast-align=strict -Wconversion)
endif()
if(PELVAN_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

# The libraries that need no Qt (PELVAN_QT_FREE_LIBS) are the ones the ARM
# cross build compiles and tests (scripts/test-arm). In every build for ARM,
# the whole program's too, their code and their tests keep the two warnings
# above as errors, whatever PELVAN_TARGET_WARNINGS and
# PELVAN_WARNINGS_AS_ERRORS say: source/libs and tests/libs call this for
# each such folder once it is added.
function(pelvan_strict_warnings dir)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    return()
  endif()
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(_type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${_target} PRIVATE -Wcast-align=strict -Wconversion -Werror)
    endif()
  endforeach()
endfunction()
