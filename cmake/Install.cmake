# The installed tree ({prefix} is CMAKE_INSTALL_PREFIX, /usr in the Debian package):
#   bin/krv-vantro                          the program
#   lib/krv-vantro/                         its private parts: voxora/ (libvoxora.so with
#                                           voxora.json), the update tool, the live bridge with
#                                           its node_modules
#   share/krv-vantro/                       read-only resources (icons, gift images, sound packs)
#   share/applications/krv-vantro.desktop   the applications menu entry
#   share/icons/hicolor/NxN/apps/krv-vantro.png   N = 16, 24, 32, 48, 64, 128, 256
#   share/man/man1/krv-vantro.1.gz, share/doc/krv-vantro/{copyright,changelog.gz}
# The program finds these folders from its own location, so the layout is fixed here rather
# than taken from GNUInstallDirs (whose multiarch lib/ would not be where it looks).
# Stand-ins, tests, benchmarks and fuzz targets have no install rules.
set(KRV_PACKAGE_MAINTAINER "KRV VANTRO maintainers <maintainers@krv-vantro.org>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")
set(KRV_INSTALL_LIBDIR lib/krv-vantro)
set(KRV_INSTALL_DATADIR share/krv-vantro)
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)

if(TARGET krv-vantro)
  install(TARGETS krv-vantro RUNTIME DESTINATION bin)
endif()
if(TARGET voxora)
  # In a folder of its own, like the updated copy in the app-data folder. (Directly in lib/krv-vantro
  # CPack would also add maintainer scripts running ldconfig, which a library opened by its
  # full path does not need.)
  install(TARGETS voxora LIBRARY DESTINATION ${KRV_INSTALL_LIBDIR}/voxora RUNTIME DESTINATION ${KRV_INSTALL_LIBDIR}/voxora)
  install(FILES ${PROJECT_BINARY_DIR}/bin/voxora.json DESTINATION ${KRV_INSTALL_LIBDIR}/voxora)
endif()
if(TARGET krv-voxora-update)
  install(TARGETS krv-voxora-update RUNTIME DESTINATION ${KRV_INSTALL_LIBDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/resources/app.ico ${PROJECT_SOURCE_DIR}/resources/256x256.png
        DESTINATION ${KRV_INSTALL_DATADIR})
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/gift_images" "${PROJECT_SOURCE_DIR}/resources/KRV vantro sesler"
                  "${PROJECT_SOURCE_DIR}/resources/ses-efektler"
        DESTINATION ${KRV_INSTALL_DATADIR})
install(FILES ${_pkg}/krv-vantro.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/256x256.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME krv-vantro.png)
# Every size app.ico holds, so menus and panels show a drawn icon rather than a scaled one.
foreach(_size 16 24 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${_size}x${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME krv-vantro.png)
endforeach()

# The live bridge: its sources and the npm packages `npm ci` put beside them (scripts/setup).
# Without node_modules it is left out, and the program says the bridge is missing.
set(_bridge ${PROJECT_SOURCE_DIR}/tools/live-bridge)
if(EXISTS ${_bridge}/node_modules/.package-lock.json)
  set(KRV_INSTALL_BRIDGE ON)
  install(FILES ${_bridge}/package.json ${_bridge}/package-lock.json DESTINATION ${KRV_INSTALL_LIBDIR}/live-bridge)
  # Node reads these files; none is run directly, so none is executable. npm's command
  # links and bookkeeping, the packages' type declarations, source maps, browser pages and
  # tool settings are not needed to run the bridge.
  install(DIRECTORY ${_bridge}/src ${_bridge}/node_modules DESTINATION ${KRV_INSTALL_LIBDIR}/live-bridge
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE
          PATTERN ".bin" EXCLUDE
          PATTERN ".package-lock.json" EXCLUDE
          PATTERN ".github" EXCLUDE
          PATTERN ".eslintrc" EXCLUDE
          PATTERN ".npmignore" EXCLUDE
          PATTERN ".nycrc" EXCLUDE
          PATTERN ".editorconfig" EXCLUDE
          PATTERN "*.md" EXCLUDE
          PATTERN "*.map" EXCLUDE
          PATTERN "*.d.ts" EXCLUDE
          PATTERN "*.d.mts" EXCLUDE
          PATTERN "*.d.cts" EXCLUDE
          PATTERN "*.html" EXCLUDE)
  # Folders that held only the left-out files would stay behind empty.
  install(CODE [[
    file(GLOB_RECURSE _dirs LIST_DIRECTORIES true
         "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/krv-vantro/live-bridge/node_modules/*")
    list(SORT _dirs ORDER DESCENDING)  # a folder's subfolders before the folder
    foreach(_d IN LISTS _dirs)
      if(IS_DIRECTORY "${_d}")
        file(GLOB _in "${_d}/*" "${_d}/.*")
        if(NOT _in)
          file(REMOVE_RECURSE "${_d}")
        endif()
      endif()
    endforeach()
  ]])
else()
  set(KRV_INSTALL_BRIDGE OFF)
  message(STATUS "Live bridge not installed: tools/live-bridge has no node_modules (run scripts/setup)")
endif()

# Manual page and Debian's documentation files, compressed the way Debian wants them
# (gzip -9 -n: no name or time stamp, so builds are reproducible).
find_program(GZIP_PROGRAM gzip)
set(_doc ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_doc})
include(${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake)
configure_file(${_pkg}/changelog.in ${_doc}/changelog @ONLY)
foreach(_src ${_pkg}/krv-vantro.1 ${_doc}/changelog)
  get_filename_component(_name ${_src} NAME)
  add_custom_command(OUTPUT ${_doc}/${_name}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${_src} > ${_doc}/${_name}.gz
    DEPENDS ${_src} VERBATIM)
endforeach()
add_custom_target(krv_package_docs ALL DEPENDS ${_doc}/krv-vantro.1.gz ${_doc}/changelog.gz)
install(FILES ${_doc}/krv-vantro.1.gz DESTINATION share/man/man1)
install(FILES ${_doc}/changelog.gz ${_doc}/copyright DESTINATION share/doc/krv-vantro)
