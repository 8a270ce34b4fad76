# Every include names its layer ("engine/test_run.h"), and a layer reaches
# only the folders docs/architecture.md allows it: a folder is on the path
# through a root in the build tree that links to that folder alone, and a
# library hands its root on only to what links it. Including a layer above
# is a build error, not a convention.
#
# The include name is the folder's name inside libs/ or apps/: "engine/…"
# is libs/engine, "window/components/…" is apps/window/components.
get_filename_component(QVOX_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(qvox_source_folder out folder)
  foreach(group libs apps)
    if(IS_DIRECTORY ${QVOX_SOURCE_DIR}/${group}/${folder})
      set(${out} ${QVOX_SOURCE_DIR}/${group}/${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No folder ${folder} in libs/ or apps/")
endfunction()

function(qvox_include_root target scope folder)
  string(REPLACE "/" "_" name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  qvox_source_folder(source ${folder})
  file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
