# Files that only the Debian package carries, added to its staging tree by CPack: the
# lintian override says why tavok is linked statically, which means nothing outside a package.
file(INSTALL "${CMAKE_CURRENT_LIST_DIR}/../packaging/lintian-overrides"
     DESTINATION "${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides" RENAME tavok)
