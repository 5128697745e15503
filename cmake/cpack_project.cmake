# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE). A Debian
# package names whoever answers for it, so none is made without one: CPack's
# own refusal would name its variables, which the project sets from ours.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGE_CONTACT)
    message(FATAL_ERROR "The Debian package needs its maintainer: configure with "
        "-DPERUKO_PACKAGE_MAINTAINER=\"Your Name <you@example.org>\"")
endif()
