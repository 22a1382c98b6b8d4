# The Debian packages, made by CPack (`cpack -G DEB`, scripts/deb) from one
# build that installs both forms of the library: -DBUILD_SHARED_LIBS=ON
# -DKVX_INSTALL_STATIC=ON -DCMAKE_INSTALL_PREFIX=/usr.  One package per
# install component (top-level CMakeLists.txt, cmake/install.cmake):
#   libkalvox1     KVX_COMPONENT_LIB   libkalvox.so.1, libkalvox_tutorial.so.1
#   libkalvox-dev  KVX_COMPONENT_DEV   headers, the static archives, the .so
#                                      links, the CMake package, kalvox.pc and
#                                      kalvox-static.pc
#   kalvox-demo    KVX_COMPONENT_DEMO  the meadow, its data, its desktop entry
# What libkalvox-dev's CMake package and kalvox.pc describe: the shared
# libraries, as a Debian -dev package does (find_package(Kalvox) gives
# Kalvox::Kalvox and Kalvox::Tutorial from libkalvox.so.1, `pkg-config kalvox`
# links -lkalvox_tutorial -lkalvox); the static archives are there too, as
# Kalvox::KalvoxStatic and Kalvox::TutorialStatic (component Static) and as
# `pkg-config kalvox-static`.
# Dependencies: the two binary packages' come from what their ELF files load
# (dpkg-shlibdeps), plus libkalvox1 of the same version for the other two.
# libkalvox-dev needs the development packages of everything the static
# archives link and kalvox.pc requires: at configure time each of them is
# traced to the file it was found as (a pkg-config module's .pc file, an
# imported library) and `dpkg -S` names the package that holds that file.
# Included at the end of the top-level CMakeLists.txt, after
# cmake/install.cmake; a build that does not install both forms makes no
# packages.
if(NOT (BUILD_SHARED_LIBS AND KVX_INSTALL_STATIC))
  return()
endif()
find_program(KVX_DPKG dpkg)
if(NOT KVX_DPKG)
  message(STATUS "Kalvox Debian packages: dpkg not found, no packages")
  return()
endif()

# kvx_dep_files(out dep...): the files the dependencies were found as: the
# .pc file of each pkg-config module kalvox.pc and kalvox-static.pc name, and
# the libraries the CMake package's imported targets stand for.
function(kvx_dep_files out)
  set(files)
  foreach(dep IN LISTS ARGN)
    kvx_pc_module(${dep} m)
    if(m AND NOT m MATCHES "^-l")
      pkg_get_variable(dir ${m} pcfiledir)
      if(NOT dir OR NOT EXISTS ${dir}/${m}.pc)
        message(FATAL_ERROR "Kalvox Debian packages: no .pc file found for ${m}")
      endif()
      list(APPEND files ${dir}/${m}.pc)
    endif()
  endforeach()
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending dep)
    if(dep MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(dep ${CMAKE_MATCH_1})
    endif()
    if(dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    if(dep MATCHES "^PkgConfig::")
      # its .pc file, above
    elseif(TARGET ${dep})
      foreach(prop IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NOCONFIG)
        get_target_property(loc ${dep} ${prop})
        if(loc)
          list(APPEND files ${loc})
          break()
        endif()
      endforeach()
      get_target_property(libs ${dep} INTERFACE_LINK_LIBRARIES)
      if(libs)
        list(APPEND pending ${libs})
      endif()
    elseif(IS_ABSOLUTE "${dep}")
      list(APPEND files ${dep})
    endif()
    # A plain name (-lm, -ldl) comes with the C library's development files,
    # which build-essential brings.
  endwhile()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# kvx_debian_packages(out file...): the installed packages that hold the files.
function(kvx_debian_packages out)
  set(pkgs)
  foreach(f IN LISTS ARGN)
    set(owner)
    get_filename_component(real ${f} REALPATH)
    foreach(p ${f} ${real})
      execute_process(COMMAND ${KVX_DPKG} -S ${p} OUTPUT_VARIABLE o ERROR_QUIET
                      RESULT_VARIABLE rc)
      if(rc EQUAL 0 AND o MATCHES "^([^:,]+)")
        set(owner ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
    if(NOT owner)
      message(FATAL_ERROR "Kalvox Debian packages: no installed package holds ${f}")
    endif()
    list(APPEND pkgs ${owner})
  endforeach()
  list(REMOVE_DUPLICATES pkgs)
  list(SORT pkgs)
  set(${out} ${pkgs} PARENT_SCOPE)
endfunction()

kvx_dep_files(_kvx_dev_files ${_kvx_static_deps} ${_kvx_all_deps})
kvx_debian_packages(KVX_DEV_DEBIAN_DEPENDS ${_kvx_dev_files})

set(CPACK_PACKAGE_NAME kalvox)
set(CPACK_PACKAGE_VENDOR "Kalvox")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# Installed under DESTDIR with the real prefix, so that the files written at
# install time (kalvox.pc, the desktop entry) name the real paths.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KVX_COMPONENT_LIB} ${KVX_COMPONENT_DEV} ${KVX_COMPONENT_DEMO})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(_kvx_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kalvox developers <kalvox@localhost.invalid>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries and the program without their debugging information.
set(CPACK_STRIP_FILES ON)
# Dependencies of the ELF files from dpkg-shlibdeps; the meadow's
# libkalvox.so.1 is looked for in the build tree (it is in no installed
# package yet) and given by the explicit dependency on libkalvox1.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# libkalvox1 gets a shlibs file (and the ldconfig trigger).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

string(TOUPPER ${KVX_COMPONENT_LIB} _kvx_lib)
string(TOUPPER ${KVX_COMPONENT_DEV} _kvx_dev)
string(TOUPPER ${KVX_COMPONENT_DEMO} _kvx_demo)
set(CPACK_DEBIAN_${_kvx_lib}_PACKAGE_NAME libkalvox${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_${_kvx_lib}_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_${_kvx_lib}_DESCRIPTION
"fixed-function OpenGL rendering and window library
Kalvox opens one window with an OpenGL 1.x context, runs the frame loop,
keeps mouse and keyboard state, draws a status bar, loads BMP and TGA
textures into numbered slots and sets lights, billboards and vertex
deformation, natively on X11 (GLX) and on Wayland (EGL).

This package holds the shared libraries libkalvox.so.1 and
libkalvox_tutorial.so.1.")

set(CPACK_DEBIAN_${_kvx_dev}_PACKAGE_NAME libkalvox-dev)
set(CPACK_DEBIAN_${_kvx_dev}_PACKAGE_SECTION libdevel)
string(REPLACE ";" ", " _kvx_dev_depends "${KVX_DEV_DEBIAN_DEPENDS}")
set(CPACK_DEBIAN_${_kvx_dev}_PACKAGE_DEPENDS
    "libkalvox${PROJECT_VERSION_MAJOR} (= ${_kvx_deb_version}), ${_kvx_dev_depends}")
set(CPACK_DEBIAN_${_kvx_dev}_DESCRIPTION
"fixed-function OpenGL rendering and window library (development files)
Kalvox opens one window with an OpenGL 1.x context, runs the frame loop,
keeps mouse and keyboard state, draws a status bar, loads BMP and TGA
textures into numbered slots and sets lights, billboards and vertex
deformation, natively on X11 (GLX) and on Wayland (EGL).

This package holds the headers, the static archives, the CMake package
(find_package(Kalvox): Kalvox::Kalvox and Kalvox::Tutorial on the shared
libraries, Kalvox::KalvoxStatic and Kalvox::TutorialStatic on the static
archives) and the pkg-config modules kalvox and kalvox-static.")

set(CPACK_DEBIAN_${_kvx_demo}_PACKAGE_NAME kalvox-demo)
set(CPACK_DEBIAN_${_kvx_demo}_PACKAGE_SECTION games)
set(CPACK_DEBIAN_${_kvx_demo}_PACKAGE_DEPENDS
    "libkalvox${PROJECT_VERSION_MAJOR} (= ${_kvx_deb_version})")
set(CPACK_DEBIAN_${_kvx_demo}_DESCRIPTION
"meadow, grass swaying in the wind, drawn with Kalvox
The Kalvox library's demo: a textured ground with 36 billboarded grass
tufts that sway in the wind under a mouse-controlled view.")

# Each package carries the licence as its copyright file.
foreach(c ${KVX_COMPONENT_LIB} ${KVX_COMPONENT_DEV} ${KVX_COMPONENT_DEMO})
  string(TOUPPER ${c} uc)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${uc}_PACKAGE_NAME}
          RENAME copyright COMPONENT ${c})
endforeach()

include(CPack)
message(STATUS "Kalvox Debian packages: libkalvox${PROJECT_VERSION_MAJOR}, libkalvox-dev "
               "(depends on ${_kvx_dev_depends}), kalvox-demo")
