# Every include names its layer ("engine/test_run.h"), and a layer reaches
# only the folders docs/architecture.md allows it: a folder is on the path
# through a root in the build tree that links to that folder alone, and a
# library hands its root on only to what links it. Including a layer above
# is a build error, not a convention.
get_filename_component(QVOX_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(qvox_include_root target scope folder)
  string(REPLACE "/" "_" name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${QVOX_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
