# Writes ${_doc}/copyright: the program's own notice, then, when the live bridge is
# installed, one paragraph per npm package it carries, read from the bridge's lock file so
# the list always matches what is shipped.
file(READ ${_pkg}/copyright _copyright)
if(KRV_INSTALL_BRIDGE)
  file(READ ${_bridge}/package-lock.json _lock)
  string(JSON _packages GET "${_lock}" packages)
  string(JSON _count LENGTH "${_packages}")
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    string(JSON _path MEMBER "${_packages}" ${_i})
    if(NOT _path MATCHES "^node_modules/")
      continue()
    endif()
    string(JSON _version ERROR_VARIABLE _no GET "${_packages}" "${_path}" version)
    string(JSON _license ERROR_VARIABLE _no GET "${_packages}" "${_path}" license)
    if(NOT _license)
      set(_license "see the package's folder")
    endif()
    string(REGEX REPLACE ".*node_modules/" "" _name "${_path}")
    string(APPEND _copyright
      "\nFiles: usr/${KRV_INSTALL_LIBDIR}/live-bridge/${_path}/*\n"
      "Copyright: the authors of the npm package ${_name} ${_version}\n"
      "Comment: its copyright notice and license text are in its folder.\n"
      "License: ${_license}\n")
  endforeach()
endif()
file(WRITE ${_doc}/copyright "${_copyright}")
