# make package: the Debian package, the RPM and the Linux archive, from the
# sources, in the build folder BUILD, where the files are left:
#   cmake -DBUILD=build-package -P cmake/package.cmake
# The .deb follows Debian's rule for games, the program in /usr/games; the
# RPM has it in /usr/bin and its licence in /usr/share/licenses; the archive
# keeps the GNU layout (bin/) and is meant for /usr/local. All find their tree
# images at ../share/verdalo from the program, so one build serves.
cmake_minimum_required(VERSION 3.18)
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
get_filename_component(build "${BUILD}" ABSOLUTE)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${build}" RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "package.cmake: '${command}' failed")
  endif()
endfunction()

# CPack reads the folder it stages by name through the locale's character
# set: in the C locale a name beyond ASCII (a clone under "Verdalo – …") cannot
# be read. It runs in C.UTF-8 whatever the caller's locale (VAR=VALUE... may
# follow, then the command).
set(in_utf8 "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8)

file(MAKE_DIRECTORY "${build}")
# Debian's hardening: checked string and memory calls, and every symbol bound
# at start so the relocations can be made read-only.
set(configure "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
  -DCMAKE_C_FLAGS=-D_FORTIFY_SOURCE=2 -DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now)
run(${configure} -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DVERDALO_LICENSEDIR=share/doc/verdalo)
if(NOT JOBS)
  set(JOBS 2)
endif()
run("${CMAKE_COMMAND}" --build "${build}" -j ${JOBS})
run(${in_utf8} "${CMAKE_CPACK_COMMAND}" -G DEB)
run(${configure} -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=bin -DVERDALO_LICENSEDIR=share/licenses/verdalo)
# rpmbuild takes no path with a space, and CPack refuses one; and rpm keeps a
# database in the home folder of whoever runs it. So the RPM is made in a
# folder of its own under the system's temporary one, which is its home too,
# then moved here.
set(tmp "$ENV{TMPDIR}")
if(NOT tmp OR tmp MATCHES " ")
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 10 name)
set(rpm_build "${tmp}/verdalo-rpm-${name}")
file(MAKE_DIRECTORY "${rpm_build}/home")
run(${in_utf8} "HOME=${rpm_build}/home" "${CMAKE_CPACK_COMMAND}" -G RPM -B "${rpm_build}")
file(GLOB made "${rpm_build}/*.rpm")
file(COPY ${made} DESTINATION "${build}")
file(REMOVE_RECURSE "${rpm_build}")
run(${configure} -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_INSTALL_BINDIR=bin -DVERDALO_LICENSEDIR=share/doc/verdalo)
run(${in_utf8} "${CMAKE_CPACK_COMMAND}" -G TGZ)
