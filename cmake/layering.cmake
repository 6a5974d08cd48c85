# The layering: which folders each folder may use. Every quoted #include of a file and every
# link of a folder's target is held to this table, so a new edge fails the build until it is
# written here. Dependencies point down the layout (core → engine → packages → game → app); the
# one edge that points up is missions → shell: the pause and success screens hand over to the
# shell's advertising controller. A folder may always use itself; naming a folder allows its
# subfolders.
#
# Included by the top-level CMakeLists.txt (links, at configure time), and run with
# `cmake -DROOT=DIR -P cmake/layering.cmake` by the build (includes, whenever a source changes).
set(FURROW_LAYERS
  "core:"
  "engine/storage:core"
  "engine/physics:core"
  # engine/ui draws with the renderer's context and builds into its target.
  "engine/render:core engine/ui"
  "engine/ui:core engine/render"
  "engine/platform:core"
  "engine/audio:core"
  "packages/ads:core"
  "packages/minimap:core engine/render"
  "packages/vehicle:core engine/physics engine/render engine/audio"
  "content:core engine/physics engine/render"
  "shell:core engine/physics engine/render engine/audio packages/ads packages/vehicle"
  "missions:core engine/physics engine/render engine/audio packages/vehicle packages/minimap shell"
  "cameras:core engine/physics engine/render engine/audio packages/vehicle"
  "world:core engine packages"
  "app:core engine packages content shell missions cameras world"
  # The benchmarks count allocations with the tests' counter.
  "bench:core engine packages content shell missions cameras world app tests/support"
  "fuzz:core engine/storage app world"
  # A test folder uses what the folder it tests may use, and the shared test helpers. The tests
  # of the game's folders (and the renderer's, which draws the game's scenes) play the whole game.
  "tests/core:core tests/support"
  "tests/engine/storage:core engine/storage tests/support"
  "tests/engine/physics:core engine/physics tests/support"
  "tests/engine/render:core engine packages shell app tests/support"
  "tests/engine/audio:core engine/audio tests/support"
  "tests/engine/platform:core engine/platform tests/support"
  "tests/packages/ads:core packages/ads tests/support"
  "tests/packages/vehicle:core engine/physics engine/render engine/audio packages/vehicle tests/support"
  "tests/support:core"
  "tests:core engine packages content shell missions cameras world app tests"
)

# The table's folder that `path` (a file or folder, relative to the root) belongs to, or "".
function(furrow_folder_of path out)
  set(best "")
  foreach(entry IN LISTS FURROW_LAYERS)
    string(REGEX REPLACE ":.*" "" folder "${entry}")
    string(LENGTH "${folder}" n)
    string(LENGTH "${best}" m)
    if(n GREATER m AND (path STREQUAL folder OR path MATCHES "^${folder}/"))
      set(best "${folder}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# TRUE when `folder` may use `path`.
function(furrow_may_use folder path out)
  set(${out} FALSE PARENT_SCOPE)
  set(allowed "${folder}")
  foreach(entry IN LISTS FURROW_LAYERS)
    if(entry MATCHES "^${folder}:(.*)$")
      string(REPLACE " " ";" deps "${CMAKE_MATCH_1}")
      list(APPEND allowed ${deps})
    endif()
  endforeach()
  foreach(a IN LISTS allowed)
    if(path STREQUAL a OR path MATCHES "^${a}/")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Folders of game code: they see the engine's public headers only, never an `*_internal.h`.
set(FURROW_PUBLIC_ONLY packages content shell missions cameras world)

# Where sources live; a new top folder goes here and into the table.
set(FURROW_TOP_FOLDERS core engine packages content shell missions cameras world app bench fuzz tests)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  # Include check: every quoted include that names a file of ours.
  set(faults "")
  foreach(top IN LISTS FURROW_TOP_FOLDERS)
    file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${top}/*.cpp" "${ROOT}/${top}/*.h")
    foreach(file IN LISTS files)
      furrow_folder_of("${file}" folder)
      file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        string(REGEX REPLACE "/.*" "" first "${included}")
        if(NOT first IN_LIST FURROW_TOP_FOLDERS OR NOT included MATCHES "/")
          continue()  # a system or relative include
        endif()
        furrow_may_use("${folder}" "${included}" ok)
        if(NOT ok)
          string(APPEND faults "\n  ${file}: includes \"${included}\", which ${folder}/ may not use")
        endif()
        string(REGEX REPLACE "/.*" "" top "${file}")
        if(included MATCHES "_internal\\.h$" AND top IN_LIST FURROW_PUBLIC_ONLY)
          string(APPEND faults "\n  ${file}: includes \"${included}\", an internal header of the engine")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "layering:${faults}\n(the allowed edges are listed in cmake/layering.cmake)")
  endif()
  return()
endif()

# Marks `target` as the build of `folder`, for the link check.
function(furrow_in_folder target folder)
  set_property(TARGET ${target} PROPERTY FURROW_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY FURROW_TARGETS ${target})
endfunction()

# Link check of every marked target (call once every folder is configured), and the build step
# that runs the include check.
function(furrow_check_layering)
  get_property(targets GLOBAL PROPERTY FURROW_TARGETS)
  set(faults "")
  foreach(target IN LISTS targets)
    get_target_property(marked ${target} FURROW_FOLDER)
    furrow_folder_of("${marked}" folder)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS links interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT TARGET "${lib}")
        continue()
      endif()
      get_target_property(used "${lib}" FURROW_FOLDER)
      if(NOT used)
        continue()  # an outside library
      endif()
      furrow_may_use("${folder}" "${used}" ok)
      if(NOT ok)
        string(APPEND faults "\n  ${target} (${folder}/) links ${lib} (${used}/), which ${folder}/ may not use")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "layering:${faults}\n(the allowed edges are listed in cmake/layering.cmake)")
  endif()

  set(globs "")
  foreach(top IN LISTS FURROW_TOP_FOLDERS)
    list(APPEND globs "${CMAKE_SOURCE_DIR}/${top}/*.cpp" "${CMAKE_SOURCE_DIR}/${top}/*.h")
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  set(stamp "${CMAKE_BINARY_DIR}/layering.stamp")
  add_custom_command(OUTPUT "${stamp}"
                     COMMAND "${CMAKE_COMMAND}" "-DROOT=${CMAKE_SOURCE_DIR}" -P "${CMAKE_SOURCE_DIR}/cmake/layering.cmake"
                     COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
                     DEPENDS ${sources} "${CMAKE_SOURCE_DIR}/cmake/layering.cmake"
                     COMMENT "Checking every folder's includes against the layering")
  add_custom_target(furrow_layering ALL DEPENDS "${stamp}")
  # Every build of anything checks first: each target stands on core.
  add_dependencies(furrow_core furrow_layering)
endfunction()
