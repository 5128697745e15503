# The LTI tool's release: one zip, peruko-quiz-lti-VERSION/ inside it, which
# a school's server unpacks and installs with `npm ci --omit=dev`, since
# the packages it needs come from npm by its lockfile; with the game's page
# beside the tool, where it serves it from, the systemd unit, the settings
# file to start from, and the administrator's page. dist runs it as
#   cmake -DSOURCE_DIR=SOURCES -DPAGE=peruko-quiz.html -DVERSION=VERSION -DWORK=FOLDER -P lti_archive.cmake
# and leaves the zip in FOLDER, made anew, for reproducible_zip.cmake to fix
# its bytes.
file(READ ${SOURCE_DIR}/lti/package.json package)
string(JSON package_version GET "${package}" version)
if(NOT package_version STREQUAL VERSION)
    message(FATAL_ERROR "lti/package.json is version ${package_version}, the project ${VERSION}: make them one")
endif()

set(name peruko-quiz-lti-${VERSION})
set(root ${WORK}/${name})
file(REMOVE_RECURSE ${WORK})
# Modes of their own, whatever the umask: a zip keeps them.
set(directories DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
set(readable FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ ${directories})
set(runnable FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    ${directories})

file(COPY ${SOURCE_DIR}/lti/package.json ${SOURCE_DIR}/lti/package-lock.json DESTINATION ${root} ${readable})
file(COPY ${SOURCE_DIR}/lti/src ${SOURCE_DIR}/lti/page DESTINATION ${root} ${readable})
file(COPY ${SOURCE_DIR}/lti/bin DESTINATION ${root} ${runnable})
file(COPY ${PAGE} DESTINATION ${root}/game ${readable})
file(COPY ${SOURCE_DIR}/packaging/peruko-quiz-lti.service ${SOURCE_DIR}/packaging/peruko-quiz-lti.env
    ${SOURCE_DIR}/docs/lti.md ${SOURCE_DIR}/docs/lti.ja.md ${SOURCE_DIR}/LICENSE
    DESTINATION ${root} ${readable})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip ${name}
    WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
