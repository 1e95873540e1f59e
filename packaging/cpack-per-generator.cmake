# Read by cpack once per generator: the .deb holds the server from the file system's root, the
# archive holds the client programs below its one top folder, lumaro-clients-VERSION-SYSTEM.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL server)
  set(CPACK_PACKAGING_INSTALL_PREFIX "/")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Module update server of the Lumaro products")
else()
  set(CPACK_COMPONENTS_ALL clients)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME "lumaro-clients-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
  set(CPACK_ARCHIVE_CLIENTS_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
endif()
