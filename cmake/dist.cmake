# dist: what a player downloads, in dist/ with a SHA256SUMS that
# `sha256sum -c` checks there, the same bytes from every build of one commit:
# the Debian package from a build of its own in deb/, with Debian's flags and
# the program in games; the Windows zip from the cross build in windows/; the
# page, the site's zip and the SCORM packages' zips from the web build in
# web/; and the LTI tool's release, with the page, in lti-archive/.
# Everything is dated by SOURCE_DATE_EPOCH, or else by the last commit.
# Where a tool or the package's maintainer is missing, dist fails, naming it.
include(ExternalProject)

find_program(DPKG dpkg)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
find_program(STRIP_NONDETERMINISM strip-nondeterminism)
find_program(GIT git)
find_program(ICOTOOL icotool)

set(dist_needs "")
if(NOT PERUKO_PACKAGE_MAINTAINER)
    list(APPEND dist_needs [[the Debian package's maintainer: configure with -DPERUKO_PACKAGE_MAINTAINER="Your Name <you@example.org>"]])
endif()
if(NOT (DPKG AND DPKG_SHLIBDEPS AND DPKG_BUILDFLAGS))
    list(APPEND dist_needs "dpkg-shlibdeps and dpkg-buildflags (Debian: dpkg-dev) for the Debian package")
endif()
if(NOT STRIP_NONDETERMINISM)
    list(APPEND dist_needs "strip-nondeterminism (Debian: strip-nondeterminism) for the zips' fixed bytes")
endif()
if(NOT GIT)
    list(APPEND dist_needs "git for the Debian package's date")
endif()
if(NOT TARGET windows_build)
    list(APPEND dist_needs "x86_64-w64-mingw32-g++-posix (Debian: g++-mingw-w64-x86-64) for the Windows zip")
endif()
if(NOT TARGET web_build)
    list(APPEND dist_needs "emcmake (Debian: emscripten) for the page")
endif()
# Without them the package and the program would lack their icons.
if(NOT RSVG_CONVERT)
    list(APPEND dist_needs "rsvg-convert (Debian: librsvg2-bin) for the icons")
endif()
if(NOT ICOTOOL)
    list(APPEND dist_needs "icotool (Debian: icoutils) for the Windows program's icon")
endif()
if(dist_needs)
    set(messages "")
    foreach(need IN LISTS dist_needs)
        list(APPEND messages COMMAND ${CMAKE_COMMAND} -E echo "dist needs ${need}")
    endforeach()
    add_custom_target(dist ${messages} COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
    return()
endif()

# Debian's flags for a package, all of its hardening included, as a
# packager's debian/rules gives them: run in the sources, whose folder they
# map to `.` in what the compiler writes. Without -g, whose debug sections
# the package strips anyway, but only after the linker has hashed them, with
# the build's own folder, into the program's build ID.
foreach(flags CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
            ${DPKG_BUILDFLAGS} --get ${flags}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE deb_${flags} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(deb_dir ${CMAKE_BINARY_DIR}/deb)
ExternalProject_Add(deb_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${deb_dir}
    CMAKE_CACHE_ARGS
        # The flags alone, with none of a build type's own.
        -DCMAKE_BUILD_TYPE:STRING=None
        "-DCMAKE_CXX_FLAGS:STRING=${deb_CPPFLAGS} ${deb_CXXFLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS:STRING=${deb_LDFLAGS}"
        -DBUILD_TESTING:BOOL=OFF
        -DPERUKO_GAMES_DIR:STRING=games
        "-DPERUKO_PACKAGE_MAINTAINER:STRING=${PERUKO_PACKAGE_MAINTAINER}"
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)

execute_process(COMMAND ${DPKG} --print-architecture
    OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Each download where the build that makes it leaves it, and the commands
# that make them there.
set(downloads
    ${deb_dir}/peruko-quiz_${PROJECT_VERSION}_${deb_architecture}.deb
    ${windows_dir}/peruko-quiz-${PROJECT_VERSION}-win64.zip
    ${web_dir}/peruko-quiz.html)
# Each command that makes a download run as a release makes it: with
# SOURCE_DATE_EPOCH set, the caller's or else the last commit's, by which
# CPack dates the .deb and reproducible_zip.cmake the zips; and at umask 022,
# since the .deb's ar headers keep the modes its parts were written with.
set(as_released sh -c [[umask 022 && SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$("$0" -C "$1" log -1 --format=%ct)} && export SOURCE_DATE_EPOCH && shift && exec "$@"]]
    ${GIT} ${CMAKE_SOURCE_DIR})
set(site_zip peruko-quiz-${PROJECT_VERSION}-site.zip)
set(making
    COMMAND ${as_released} ${CMAKE_CPACK_COMMAND} --config ${deb_dir}/CPackConfig.cmake -B ${deb_dir} -G DEB
    COMMAND ${as_released} ${CMAKE_CPACK_COMMAND} --config ${windows_dir}/CPackConfig.cmake -B ${windows_dir} -G ZIP
    # The site as one zip, from the folder that the web build leaves in
    # web/site, with nginx's file beside it in nginx/, as the build leaves it.
    COMMAND ${CMAKE_COMMAND} -E chdir ${web_dir} ${CMAKE_COMMAND} -E tar cf ${site_zip} --format=zip site nginx
    COMMAND ${as_released} ${CMAKE_COMMAND} -DZIP_FILE=${web_dir}/${site_zip} -P ${CMAKE_SOURCE_DIR}/cmake/reproducible_zip.cmake)
list(APPEND downloads ${web_dir}/${site_zip})
# Each SCORM package as one zip, from the folder that the web build leaves in
# web/scorm12 or web/scorm2004, with its files at the zip's root, where a
# learning platform looks for imsmanifest.xml.
foreach(package scorm12 scorm2004)
    set(package_zip peruko-quiz-${PROJECT_VERSION}-${package}.zip)
    list(APPEND making
        COMMAND ${CMAKE_COMMAND} -E chdir ${web_dir}/${package} ${CMAKE_COMMAND} -E tar cf ../${package_zip} --format=zip .
        COMMAND ${as_released} ${CMAKE_COMMAND} -DZIP_FILE=${web_dir}/${package_zip}
            -P ${CMAKE_SOURCE_DIR}/cmake/reproducible_zip.cmake)
    list(APPEND downloads ${web_dir}/${package_zip})
endforeach()

# The LTI tool's release, with the page beside it (lti_archive.cmake).
set(lti_archive_dir ${CMAKE_BINARY_DIR}/lti-archive)
set(lti_zip peruko-quiz-lti-${PROJECT_VERSION}.zip)
list(APPEND making
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DPAGE=${web_dir}/peruko-quiz.html
        -DVERSION=${PROJECT_VERSION} -DWORK=${lti_archive_dir} -P ${CMAKE_SOURCE_DIR}/cmake/lti_archive.cmake
    COMMAND ${as_released} ${CMAKE_COMMAND} -DZIP_FILE=${lti_archive_dir}/${lti_zip}
        -P ${CMAKE_SOURCE_DIR}/cmake/reproducible_zip.cmake)
list(APPEND downloads ${lti_archive_dir}/${lti_zip})

set(dist_dir ${CMAKE_BINARY_DIR}/dist)
list(TRANSFORM downloads REPLACE "^.*/" "" OUTPUT_VARIABLE download_names)
add_custom_target(dist
    ${making}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dist_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${downloads} ${dist_dir}
    COMMAND ${CMAKE_COMMAND} -E chdir ${dist_dir} ${CMAKE_COMMAND} -E sha256sum ${download_names} > ${dist_dir}/SHA256SUMS
    COMMENT "What a player downloads, in ${dist_dir}"
    VERBATIM)
add_dependencies(dist deb_build windows_build web_build)
