# Run at install time, so that the paths the manual pages name are those of
# the prefix actually installed to (a plain install, a test prefix, or /usr
# in the Debian package). Expects SOURCE, BINARY, VERSION, DATADIR_REL,
# MANDIR_REL, LIBEXECDIR_REL and PAGES to be set.
set(DATADIR "${CMAKE_INSTALL_PREFIX}/${DATADIR_REL}/q-vox")
set(LIBEXECDIR "${CMAKE_INSTALL_PREFIX}/${LIBEXECDIR_REL}/q-vox")
set(PROJECT_VERSION "${VERSION}")
set(out "${BINARY}/man-install")
file(MAKE_DIRECTORY "${out}")
set(gzipped "")
foreach(page IN LISTS PAGES)
  configure_file("${SOURCE}/${page}.in" "${out}/${page}" @ONLY)
  # -n keeps name and time out of the header: the same page gives the same bytes.
  execute_process(COMMAND gzip -9nf "${out}/${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${out}/${page}")
  endif()
  list(APPEND gzipped "${out}/${page}.gz")
endforeach()
# The launcher is documented in q_vox(1); its page only points there.
file(WRITE "${out}/q-vox-launch.1" ".so man1/q_vox.1\n")
execute_process(COMMAND gzip -9nf "${out}/q-vox-launch.1")
list(APPEND gzipped "${out}/q-vox-launch.1.gz")
file(INSTALL ${gzipped} DESTINATION "${CMAKE_INSTALL_PREFIX}/${MANDIR_REL}/man1"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
