# Install rules: `cmake --install` puts
#   include/kalvox/...          the public headers (KVX_PUBLIC_HEADERS, cmake/library.cmake:
#                               Kalvox/*.h, KVX_Tutorial/*.h and every project header they
#                               include), same relative paths
#   lib/libkvx_*.a              static form, or the shared form with KVX_INSTALL_STATIC:
#                               the static libraries of the library and the tutorial module
#   lib/libkalvox.so*,          shared form (BUILD_SHARED_LIBS): the library and the
#   lib/libkalvox_tutorial.so*  tutorial module (SONAME libkalvox.so.1, ...)
#   lib/cmake/Kalvox/           KalvoxConfig.cmake, KalvoxConfigVersion.cmake and the
#                               exported targets: Kalvox::Kalvox (the library without
#                               the tutorial module) and Kalvox::Tutorial (the tutorial
#                               module, which brings Kalvox::Kalvox), in the form built;
#                               Kalvox::KalvoxStatic and Kalvox::TutorialStatic, the
#                               static archives, wherever they are installed (component
#                               Static of the package)
#   lib/pkgconfig/kalvox.pc     everything, for pkg-config, in the form built
#   lib/pkgconfig/kalvox-static.pc  the static archives, wherever they are installed
#   share/applications/meadow.desktop   the meadow's desktop entry (demo/CMakeLists.txt):
#                               its name and icon on Wayland, found by its app id
# KVX_INSTALL_STATIC (shared form only) also installs the static archives, so
# that one build installs both forms: the Debian packages are made that way
# (cmake/package.cmake).  Each file belongs to an install component:
# KVX_COMPONENT_LIB (the shared libraries a program loads), KVX_COMPONENT_DEV
# (headers, archives, the .so link, the CMake package, the .pc files) and
# KVX_COMPONENT_DEMO (the meadow, its data and its desktop entry), named in the
# top-level CMakeLists.txt; a plain `cmake --install` installs them all.
# Test support, tools and the examples are not installed.  Included at the end of
# the top-level CMakeLists.txt, after cmake/library.cmake.  What the package
# files name as dependencies is read from the installed targets, so a library
# the parts come to link is carried without an edit here.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KVX_INSTALL_INCLUDEDIR include/kalvox)  # also named in kvx_add_library
set(KVX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kalvox)

# ---------------------------------------------------------------- libraries
option(KVX_INSTALL_STATIC
  "Shared build: also install the static archives (both forms from one build)" OFF)
set(_kvx_install_static OFF)
if(BUILD_SHARED_LIBS AND KVX_INSTALL_STATIC)
  set(_kvx_install_static ON)
endif()

# The static archives' own public targets, Kalvox::KalvoxStatic and
# Kalvox::TutorialStatic, exported with the archives.
add_library(kvx_static_core INTERFACE)
target_link_libraries(kvx_static_core INTERFACE ${_kvx_core_parts})
target_compile_features(kvx_static_core INTERFACE cxx_std_20)
add_library(kvx_static_tutorial INTERFACE)
target_link_libraries(kvx_static_tutorial INTERFACE kvx_tutorial kvx_static_core)
set_target_properties(kvx_static_core PROPERTIES EXPORT_NAME KalvoxStatic)
set_target_properties(kvx_static_tutorial PROPERTIES EXPORT_NAME TutorialStatic)
set(_kvx_static_installed ${KVX_LIBRARIES} kvx_static_core kvx_static_tutorial)

if(BUILD_SHARED_LIBS)
  set(_kvx_installed kvx_package_core kvx_package_tutorial)
  # The tutorial module finds libkalvox.so.1 beside it.
  set_target_properties(kvx_package_tutorial PROPERTIES INSTALL_RPATH "$ORIGIN")
else()
  set(_kvx_installed ${KVX_LIBRARIES} kvx_package_core kvx_package_tutorial
                     kvx_static_core kvx_static_tutorial)
endif()
install(TARGETS ${_kvx_installed}
  EXPORT KalvoxTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${KVX_COMPONENT_DEV}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${KVX_COMPONENT_LIB}
          NAMELINK_COMPONENT ${KVX_COMPONENT_DEV})
if(_kvx_install_static)
  install(TARGETS ${_kvx_static_installed}
    EXPORT KalvoxStaticTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${KVX_COMPONENT_DEV})
endif()

# ---------------------------------------------------------------- headers
foreach(h IN LISTS KVX_PUBLIC_HEADERS)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${h})
  get_filename_component(dir ${rel} DIRECTORY)
  install(FILES ${h} DESTINATION ${KVX_INSTALL_INCLUDEDIR}/${dir} COMPONENT ${KVX_COMPONENT_DEV})
endforeach()

# ---------------------------------------------------------------- dependencies
# kvx_collect_deps(out item...): the imported targets and plain library names
# reached from the items through the link interfaces of this build's targets.
function(kvx_collect_deps out)
  set(pending ${ARGN})
  set(seen)
  set(found)
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      get_target_property(imported ${item} IMPORTED)
      if(aliased)
        list(APPEND pending ${aliased})
      elseif(imported)
        list(APPEND found ${item})
      else()
        get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
        if(libs)
          list(APPEND pending ${libs})
        endif()
      endif()
    elseif(item MATCHES "^\\$<|^-")
      message(WARNING "Kalvox package: link item '${item}' is not carried into the package files")
    else()
      list(APPEND found ${item})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# What a consumer links through the installed targets (static: everything the
# parts link; shared: OpenGL), what the shared libraries link themselves, and
# what the static archives link (for Kalvox::KalvoxStatic and kalvox-static.pc).
kvx_collect_deps(_kvx_public_deps ${_kvx_installed})
set(_kvx_all_deps ${_kvx_public_deps})
if(BUILD_SHARED_LIBS)
  set(_kvx_shared_links)
  foreach(t kvx_package_core kvx_package_tutorial)
    get_target_property(libs ${t} LINK_LIBRARIES)
    list(APPEND _kvx_shared_links ${libs})
  endforeach()
  kvx_collect_deps(_kvx_all_deps ${_kvx_public_deps} ${_kvx_shared_links})
endif()
kvx_collect_deps(_kvx_static_deps ${KVX_LIBRARIES})

# kvx_pc_module(dep out): the pkg-config module of an imported target, or
# -lNAME for a plain library name.
function(kvx_pc_module dep out)
  set(m)
  if(dep MATCHES "^PkgConfig::(.+)$")
    set(m ${${CMAKE_MATCH_1}_MODULE_NAME})
  elseif(dep MATCHES "^OpenGL::(GL|GLX|EGL|OpenGL)$")
    string(TOLOWER ${CMAKE_MATCH_1} m)
  elseif(dep MATCHES "^X11::(.+)$")
    string(TOLOWER ${CMAKE_MATCH_1} m)
  elseif(dep STREQUAL "Freetype::Freetype")
    set(m freetype2)
  elseif(dep STREQUAL "Fontconfig::Fontconfig")
    set(m fontconfig)
  elseif(NOT dep MATCHES "::")
    set(m -l${dep})
  endif()
  if(NOT m)
    message(WARNING "Kalvox package: no pkg-config module known for ${dep}")
  endif()
  set(${out} ${m} PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------- CMake package
# KalvoxConfig.cmake finds what the exported targets name: the OpenGL
# components, the other packages by their namespace (X11, ...), and the
# pkg-config modules (PREFIX:module).  KVX_DEP_* for the targets of the form
# built (KalvoxTargets), KVX_STATIC_DEP_* for the static archives' targets.
# kvx_config_deps(var_prefix dep...)
function(kvx_config_deps prefix)
  set(gl)
  set(packages)
  set(targets)
  set(modules)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^PkgConfig::(.+)$")
      set(p ${CMAKE_MATCH_1})
      kvx_pc_module(${dep} m)
      list(APPEND modules ${p}:${m})
    elseif(dep MATCHES "^OpenGL::(.+)$")
      list(APPEND gl OpenGL)
      if(CMAKE_MATCH_1 MATCHES "^(GLX|EGL)$")
        list(APPEND gl ${CMAKE_MATCH_1})
      endif()
      list(APPEND targets ${dep})
    elseif(dep MATCHES "^([^:]+)::")
      list(APPEND packages ${CMAKE_MATCH_1})
      list(APPEND targets ${dep})
    endif()
  endforeach()
  foreach(v gl packages)
    if(${v})
      list(REMOVE_DUPLICATES ${v})
    endif()
  endforeach()
  set(${prefix}_OPENGL_COMPONENTS "${gl}" PARENT_SCOPE)
  set(${prefix}_PACKAGES "${packages}" PARENT_SCOPE)
  set(${prefix}_TARGETS "${targets}" PARENT_SCOPE)
  set(${prefix}_PKG_MODULES "${modules}" PARENT_SCOPE)
endfunction()
kvx_config_deps(KVX_DEP ${_kvx_public_deps})
kvx_config_deps(KVX_STATIC_DEP ${_kvx_static_deps})
if(BUILD_SHARED_LIBS)
  set(KVX_PACKAGE_FORM shared)
else()
  set(KVX_PACKAGE_FORM static)
endif()
# Where the static archives' targets are: with the static form's own targets,
# in a file of their own beside the shared ones, or nowhere.
if(NOT BUILD_SHARED_LIBS)
  set(KVX_PACKAGE_STATIC_TARGETS KalvoxTargets)
elseif(_kvx_install_static)
  set(KVX_PACKAGE_STATIC_TARGETS KalvoxStaticTargets)
else()
  set(KVX_PACKAGE_STATIC_TARGETS "")
endif()

install(EXPORT KalvoxTargets NAMESPACE Kalvox:: DESTINATION ${KVX_INSTALL_CMAKEDIR}
        COMPONENT ${KVX_COMPONENT_DEV})
if(_kvx_install_static)
  install(EXPORT KalvoxStaticTargets NAMESPACE Kalvox:: DESTINATION ${KVX_INSTALL_CMAKEDIR}
          COMPONENT ${KVX_COMPONENT_DEV})
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KalvoxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/KalvoxConfig.cmake
  INSTALL_DESTINATION ${KVX_INSTALL_CMAKEDIR})
# The package's version is the library's KVXVERSION, which must agree with the
# project's version (the shared libraries' file version).
file(STRINGS ${PROJECT_SOURCE_DIR}/Kalvox/KvxWindow.cpp _kvx_version_line
  REGEX "KVXVERSION = \"[0-9.]+\"")
if(NOT _kvx_version_line MATCHES "\"([0-9.]+)\"")
  message(FATAL_ERROR "KVXVERSION not found in Kalvox/KvxWindow.cpp")
endif()
set(KVX_PACKAGE_VERSION ${CMAKE_MATCH_1})
if(NOT KVX_PACKAGE_VERSION STREQUAL "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
  message(FATAL_ERROR "KVXVERSION ${KVX_PACKAGE_VERSION} (Kalvox/KvxWindow.cpp) does not match "
                      "the project version ${PROJECT_VERSION} (CMakeLists.txt)")
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KalvoxConfigVersion.cmake
  VERSION ${KVX_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KalvoxConfig.cmake
              ${PROJECT_BINARY_DIR}/package/KalvoxConfigVersion.cmake
  DESTINATION ${KVX_INSTALL_CMAKEDIR} COMPONENT ${KVX_COMPONENT_DEV})

# ---------------------------------------------------------------- pkg-config
# kalvox.pc describes the form built.  Static: Libs are the static libraries
# in link order and Requires the pkg-config modules of everything they link,
# so a plain `pkg-config --cflags --libs kalvox` links.  Shared: Libs are the
# two shared libraries, Requires what programs link through them (OpenGL), and
# Requires.private / Libs.private what the shared libraries link themselves
# (used by `pkg-config --static`).  kalvox-static.pc, installed wherever the
# static archives are, is always the static description.
# kvx_install_pc(name form libs public_deps all_deps): writes and installs
# name.pc.
function(kvx_install_pc name form libs public_deps all_deps)
  set(KVX_PACKAGE_FORM ${form})
  set(KVX_PC_REQUIRES)
  set(KVX_PC_REQUIRES_PRIVATE)
  set(KVX_PC_LIBS)
  set(KVX_PC_LIBS_PRIVATE)
  foreach(lib IN LISTS libs)
    string(APPEND KVX_PC_LIBS " -l${lib}")
  endforeach()
  foreach(dep IN LISTS all_deps)
    kvx_pc_module(${dep} m)
    if(NOT m)
      continue()
    endif()
    if(dep IN_LIST public_deps)
      set(kind PUBLIC)
    else()
      set(kind PRIVATE)
    endif()
    if(m MATCHES "^-l")
      if(kind STREQUAL "PUBLIC")
        string(APPEND KVX_PC_LIBS " ${m}")
      else()
        string(APPEND KVX_PC_LIBS_PRIVATE " ${m}")
      endif()
    elseif(kind STREQUAL "PUBLIC")
      string(APPEND KVX_PC_REQUIRES " ${m}")
    else()
      string(APPEND KVX_PC_REQUIRES_PRIVATE " ${m}")
    endif()
  endforeach()
  string(STRIP "${KVX_PC_REQUIRES}" KVX_PC_REQUIRES)
  string(STRIP "${KVX_PC_REQUIRES_PRIVATE}" KVX_PC_REQUIRES_PRIVATE)
  string(STRIP "${KVX_PC_LIBS_PRIVATE}" KVX_PC_LIBS_PRIVATE)
  set(KVX_PC_INCLUDEDIR ${KVX_INSTALL_INCLUDEDIR})
  set(KVX_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(KVX_PC_PREFIX "@_kvx_prefix@")  # filled in at install time, below
  set(in ${PROJECT_BINARY_DIR}/package/${name}.pc.in)
  set(out ${PROJECT_BINARY_DIR}/package/${name}.pc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kalvox.pc.in ${in} @ONLY)
  # The prefix is the one given at install time (cmake --install --prefix;
  # the package is staged under DESTDIR, which file(INSTALL) prepends).
  install(CODE "
    set(_kvx_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${in}\" \"${out}\" @ONLY)
    file(INSTALL \"${out}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")"
    COMPONENT ${KVX_COMPONENT_DEV})
endfunction()

if(BUILD_SHARED_LIBS)
  kvx_install_pc(kalvox shared "kalvox_tutorial;kalvox" "${_kvx_public_deps}" "${_kvx_all_deps}")
else()
  kvx_install_pc(kalvox static "${KVX_LIBRARIES}" "${_kvx_public_deps}" "${_kvx_all_deps}")
endif()
if(KVX_PACKAGE_STATIC_TARGETS)
  kvx_install_pc(kalvox-static static "${KVX_LIBRARIES}" "${_kvx_static_deps}"
                 "${_kvx_static_deps}")
endif()
