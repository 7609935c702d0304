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
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the programs link (Qt, oneTBB, libspng, the C++ runtime) are found by
# dpkg-shlibdeps, so that the package asks for the versions the build used.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font of titles and labels is a file the programs open, not a library they link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)

include(CPack)
