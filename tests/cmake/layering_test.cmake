# The include check on a small tree: an upward include fails it and names the line's file, the
# one upward edge the layout allows (missions → shell) passes. Run as
# cmake -DROOT=SOURCE_DIR -DWORK=SCRATCH_DIR -P tests/cmake/layering_test.cmake
cmake_minimum_required(VERSION 3.25)

function(write_tree)
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/core/math.h" "#include <cmath>\n#include \"core/log.h\"\n")
  file(WRITE "${WORK}/missions/pause_men.cpp" "#include \"shell/mediation_manager.h\"\n")
  file(WRITE "${WORK}/tests/shell/menus_test.cpp" "#include \"app/game.h\"\n#include \"shell_fixture.h\"\n")
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 included)
    file(APPEND "${WORK}/${file}" "  #  include \"${included}\"  // tail\n")
  endforeach()
endfunction()

function(check expect_ok expect_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${WORK}" -P "${ROOT}/cmake/layering.cmake"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "an allowed tree was refused:\n${err}")
  endif()
  if(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "a forbidden include passed: ${expect_text}")
  endif()
  string(FIND "${err}" "${expect_text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${expect_text}\" in:\n${err}")
  endif()
endfunction()

write_tree()
check(TRUE "")
# Each a single forbidden edge; the last checks a test folder is held to its folder's rule.
foreach(edge
    "cameras/drivo_camera.cpp=shell/store.h"
    "core/engine.h=engine/render/camera.h"
    "engine/physics/joint.cpp=engine/render/mesh.h"
    "packages/vehicle/vehicle.cpp=shell/vehicle_select.h"
    "shell/menus.cpp=missions/success.h"
    "tests/packages/vehicle/vehicle_fixture.h=shell/vehicle_select.h"
    "cameras/drivo_camera.cpp=engine/physics/physics_internal.h")
  write_tree("${edge}")
  string(REPLACE "=" ";" parts "${edge}")
  list(GET parts 0 file)
  list(GET parts 1 included)
  check(FALSE "${file}: includes \"${included}\"")
endforeach()
file(REMOVE_RECURSE "${WORK}")
