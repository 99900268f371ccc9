# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of the Debian
# package, before it is packed: what Debian's policy asks beyond the install
# rules. The man pages are compressed (gzip -9n: no name or time inside, so
# the same sources give the same bytes), and the package's documentation
# gets the changelog, made from NEWS, and the machine-readable copyright
# file.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
set(src "${CPACK_VELK_SOURCE_DIR}")
set(doc "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")

file(GLOB_RECURSE pages "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${src}/dist/debian/copyright" "${doc}/copyright")
execute_process(
  COMMAND bash "${src}/dist/debian/changelog.sh" "${src}/NEWS" "${CPACK_PACKAGE_CONTACT}"
  OUTPUT_FILE "${doc}/changelog"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# The copyright file holds the licence; a second copy is one too many.
file(REMOVE "${doc}/LICENSE")
# As Debian's own packages are stripped: without the compilers' notes.
foreach(program velk velk-cli)
  execute_process(
    COMMAND strip --remove-section=.comment --remove-section=.note
            "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# What lintian cannot see, with the reasons: dist/debian/lintian-overrides.
set(overrides "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${src}/dist/debian/lintian-overrides" "${overrides}/${CPACK_PACKAGE_NAME}")
