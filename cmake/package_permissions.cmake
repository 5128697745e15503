# Run by CPack before it packs what it has installed (CPACK_PRE_BUILD_SCRIPTS),
# as debhelper's dh_fixperms is in a Debian build: each folder of a package
# made readable by everyone. An install makes its folders by the builder's
# umask, which CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS does not lift, and
# a package built at umask 077 would make /usr/share/doc/peruko-quiz and the
# rest unreadable to all but root where it is installed, and be other bytes.
file(CHMOD_RECURSE ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
