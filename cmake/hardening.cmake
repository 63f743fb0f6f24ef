# Debian's hardening flags, as dpkg-buildflags gives them (fortified libc
# calls, the stack protector, format checks; relro and immediate binding at
# link time), in every build a package can be made of. The build type keeps
# its own optimisation and debug flags, and file paths are left as they are.
# Fortify needs an optimised build: a Debug build takes the link flags only.
option(VANTREL_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ON)
if(VANTREL_HARDENING AND NOT VANTREL_SANITIZE AND NOT VANTREL_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
          "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
          "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(VANTREL_HARDENING_${kind} UNIX_COMMAND "${_flags}")
    endforeach()
    set(_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    add_compile_options("$<${_optimised}:${VANTREL_HARDENING_CPPFLAGS};${VANTREL_HARDENING_CXXFLAGS}>")
    add_link_options(${VANTREL_HARDENING_LDFLAGS})
  else()
    message(STATUS "dpkg-buildflags not found: no hardening flags (dpkg-dev has it)")
  endif()
endif()
