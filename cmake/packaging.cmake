# The Debian package of the desktop program and penumbrix-render, made by cpack in the build
# folder: cpack --config build/release/CPackConfig.cmake
set(PENUMBRIX_MAINTAINER "Penumbrix developers <penumbrix@example.org>"
    CACHE STRING "The maintainer the Debian package names")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME penumbrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PENUMBRIX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plotter of parametric surfaces with shadows")
set(CPACK_PACKAGE_DESCRIPTION
    "Penumbrix draws a parametric surface x(r,s), y(r,s), z(r,s) in space with flat two-sided \
shading and the soft shadow it casts from a point light onto a chequered floor. The desktop \
program penumbrix holds every input in a control panel; penumbrix-render makes the same picture \
without a window and writes it as a PNG, BMP or PPM file.")
if(PENUMBRIX_PYTHON)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " The Python module penumbrix draws the same pictures \
as numpy arrays, for scripts and notebooks.")
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link (Qt, zlib, the C++ runtime) are found by
# dpkg-shlibdeps, so that the package asks for the versions the build used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font of titles and labels is a file the programs open, not a library they link. The Python
# module is built for one version of Debian's Python and hands out numpy arrays; dpkg-shlibdeps
# adds the libraries to these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
if(PENUMBRIX_PYTHON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "fonts-dejavu-core, python3 (>= ${PENUMBRIX_PYTHON_VERSION}), python3 (<< ${PENUMBRIX_PYTHON_VERSION}.99), python3-numpy"
  )
endif()

include(CPack)
