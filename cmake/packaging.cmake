# What an installed Vantrel has besides its programs, and the Debian package
# of it all (`make package`, CPack's DEB generator): the man pages made from
# the programs' own --help by help2man, the completion of vantrel-cli for bash,
# the licence as a machine-readable copyright file and a changelog, the polkit
# action of vantrel-cli override, and for the window its AppStream metadata
# and the EDID file type. The desktop entry,
# the icons and the help page are installed with the window (src/app).

set(VANTREL_MAINTAINER "Vantrel developers <vantrel@example.org>" CACHE STRING
  "The package's maintainer, as Debian wants it: a name and an address")
set(VANTREL_APPSTREAM_ID "org.vantrel.Vantrel")
option(VANTREL_MAN_PAGES "Make the man pages with help2man (scripts/install-deps.sh package installs it)" ON)

# The date of this version in both forms it is written in.
execute_process(COMMAND date -u -R -d "${VANTREL_RELEASE_DATE}"
  OUTPUT_VARIABLE VANTREL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(_pkg ${PROJECT_BINARY_DIR}/packaging)
configure_file(packaging/copyright.in ${_pkg}/copyright @ONLY)
configure_file(packaging/changelog.in ${_pkg}/changelog @ONLY)
# A changelog compressed as Debian wants it: no name or time stamp in the gzip header.
add_custom_command(OUTPUT ${_pkg}/changelog.gz
  COMMAND gzip -9nc changelog > changelog.gz
  DEPENDS ${_pkg}/changelog WORKING_DIRECTORY ${_pkg} VERBATIM)
add_custom_target(vantrel_changelog ALL DEPENDS ${_pkg}/changelog.gz)
install(FILES ${_pkg}/copyright ${_pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES packaging/vantrel-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME vantrel-cli)
# What the window asks for through pkexec: vantrel-cli override as root.
install(FILES packaging/org.vantrel.Vantrel.override.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)

# PROGRAM's page from its --help and --version: the help text is the one source.
function(vantrel_man_page program description)
  set(page ${_pkg}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN} --no-info --section=1 --name=${description} --output=${program}.1 $<TARGET_FILE:${program}>
    COMMAND gzip -9nf ${program}.1
    DEPENDS ${program} WORKING_DIRECTORY ${_pkg}/man VERBATIM)
  add_custom_target(${program}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# Not from the sanitizer and fuzzing builds, which no package is made of.
if(VANTREL_MAN_PAGES AND NOT VANTREL_SANITIZE AND NOT VANTREL_FUZZ)
  find_program(HELP2MAN help2man)
  if(HELP2MAN)
    file(MAKE_DIRECTORY ${_pkg}/man)
    vantrel_man_page(vantrel-cli "read, check, compare, edit and convert EDIDs")
    if(VANTREL_GUI)
      vantrel_man_page(vantrel "inspect and edit EDID data in a window")
    endif()
  else()
    message(STATUS "help2man not found: no man pages (scripts/install-deps.sh package installs it)")
  endif()
endif()

if(VANTREL_GUI)
  configure_file(packaging/vantrel.metainfo.xml.in ${_pkg}/${VANTREL_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${_pkg}/${VANTREL_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES packaging/vantrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vantrel.xml)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel developers")
set(CPACK_PACKAGE_CONTACT "${VANTREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspect and edit the EDID data of displays")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantrel reads the EDID that a display reports to its video source: the base
block and the CTA-861 extension blocks. The window shows the bytes in a hex
view beside a tree of decoded fields, and edits fields, bytes and timings with
every checksum kept right. It opens raw binary dumps, hex dumps (also as
xrandr, xxd and hexdump print them), XML files and pasted hex.

vantrel-cli does the same work in scripts: it dumps, checks, compares, edits
and converts EDIDs, and reads those of the connected displays.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help page opens in the desktop's browser through xdg-open; the Display
# menu asks for root through pkexec.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pkexec")
# What override install runs, where the system has them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, initramfs-tools")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The same modes whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
