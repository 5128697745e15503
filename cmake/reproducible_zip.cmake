# A zip that every build of one commit makes the same bytes: its entries in
# order of name, dated by SOURCE_DATE_EPOCH, with the permissions 644 or 755
# and no owner, as Debian's strip-nondeterminism leaves them. CPack runs it
# after it packs (CPACK_POST_BUILD_SCRIPTS), on the zips among
# CPACK_PACKAGE_FILES; dist runs it on the site's and the SCORM packages'
# zips, as
#   cmake -DZIP_FILE=FILE -P reproducible_zip.cmake
# Without SOURCE_DATE_EPOCH a zip keeps the build's times, as CPack's other
# packages do.
set(zips ${ZIP_FILE} ${CPACK_PACKAGE_FILES})
list(FILTER zips INCLUDE REGEX "\\.zip$")
if(zips AND DEFINED ENV{SOURCE_DATE_EPOCH})
    find_program(STRIP_NONDETERMINISM strip-nondeterminism)
    if(NOT STRIP_NONDETERMINISM)
        message(FATAL_ERROR "SOURCE_DATE_EPOCH asks for zips of fixed bytes, which need "
            "strip-nondeterminism (Debian: strip-nondeterminism)")
    endif()
    # A zip's times are local times, so the same commit built in another
    # time zone would give other bytes.
    set(ENV{TZ} UTC0)
    execute_process(COMMAND ${STRIP_NONDETERMINISM} --type zip --timestamp $ENV{SOURCE_DATE_EPOCH} ${zips}
        COMMAND_ERROR_IS_FATAL ANY)
endif()
