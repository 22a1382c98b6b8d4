# Install rules: `cmake --install` puts
#   include/kalvox/...          the public headers (Kalvox/*.h, KVX_Tutorial/*.h and
#                               every project header they include), same relative paths
#   lib/libkvx_*.a              the static libraries of the library and the tutorial module
#   lib/cmake/Kalvox/           KalvoxConfig.cmake, KalvoxConfigVersion.cmake and the
#                               exported targets: Kalvox::Kalvox (the library without
#                               the tutorial module) and Kalvox::Tutorial (the tutorial
#                               module, which brings Kalvox::Kalvox)
#   lib/pkgconfig/kalvox.pc     everything, for pkg-config
# Test support, tools and the demo are not installed.  Included at the end of
# the top-level CMakeLists.txt, after KVX_LIBRARIES (the parts in link order).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KVX_INSTALL_INCLUDEDIR include/kalvox)  # also named in kvx_add_library
set(KVX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kalvox)

# ---------------------------------------------------------------- libraries
# Kalvox::Kalvox and Kalvox::Tutorial (the same names in this build, as aliases).
set(_kvx_core_parts ${KVX_LIBRARIES})
list(REMOVE_ITEM _kvx_core_parts kvx_tutorial)
add_library(kvx_package_core INTERFACE)
target_link_libraries(kvx_package_core INTERFACE ${_kvx_core_parts})
target_compile_features(kvx_package_core INTERFACE cxx_std_20)
set_target_properties(kvx_package_core PROPERTIES EXPORT_NAME Kalvox)
add_library(kvx_package_tutorial INTERFACE)
target_link_libraries(kvx_package_tutorial INTERFACE kvx_tutorial kvx_package_core)
set_target_properties(kvx_package_tutorial PROPERTIES EXPORT_NAME Tutorial)
add_library(Kalvox::Kalvox ALIAS kvx_package_core)
add_library(Kalvox::Tutorial ALIAS kvx_package_tutorial)

install(TARGETS ${KVX_LIBRARIES} kvx_package_core kvx_package_tutorial
  EXPORT KalvoxTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# ---------------------------------------------------------------- headers
# The public headers and, transitively, every project header they include
# with #include "dir/name.h".
file(GLOB _kvx_pending CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/Kalvox/*.h ${PROJECT_SOURCE_DIR}/KVX_Tutorial/*.h)
set(_kvx_headers)
while(_kvx_pending)
  list(POP_FRONT _kvx_pending h)
  if(h IN_LIST _kvx_headers)
    continue()
  endif()
  list(APPEND _kvx_headers ${h})
  file(STRINGS ${h} _kvx_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS _kvx_lines)
    if(line MATCHES "\"([^\"]+)\"")
      set(inc ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
      if(NOT EXISTS ${inc})
        message(FATAL_ERROR "${h} includes \"${CMAKE_MATCH_1}\", not found from the project root")
      endif()
      list(APPEND _kvx_pending ${inc})
    endif()
  endforeach()
endwhile()
list(SORT _kvx_headers)
foreach(h IN LISTS _kvx_headers)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${h})
  get_filename_component(dir ${rel} DIRECTORY)
  install(FILES ${h} DESTINATION ${KVX_INSTALL_INCLUDEDIR}/${dir})
endforeach()

# ---------------------------------------------------------------- CMake package
install(EXPORT KalvoxTargets NAMESPACE Kalvox:: DESTINATION ${KVX_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KalvoxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/KalvoxConfig.cmake
  INSTALL_DESTINATION ${KVX_INSTALL_CMAKEDIR})
# The project declares no version; the package's is the library's KVXVERSION.
file(STRINGS ${PROJECT_SOURCE_DIR}/Kalvox/KvxWindow.cpp _kvx_version_line
  REGEX "KVXVERSION = \"[0-9.]+\"")
if(NOT _kvx_version_line MATCHES "\"([0-9.]+)\"")
  message(FATAL_ERROR "KVXVERSION not found in Kalvox/KvxWindow.cpp")
endif()
set(KVX_PACKAGE_VERSION ${CMAKE_MATCH_1})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KalvoxConfigVersion.cmake
  VERSION ${KVX_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KalvoxConfig.cmake
              ${PROJECT_BINARY_DIR}/package/KalvoxConfigVersion.cmake
  DESTINATION ${KVX_INSTALL_CMAKEDIR})

# ---------------------------------------------------------------- pkg-config
# Libs: the static libraries in link order; Requires: the pkg-config modules
# of what they link (the backends built in decide which).  The libraries are
# static, so their dependencies go in Requires and a plain
# `pkg-config --cflags --libs kalvox` links.
set(KVX_PC_REQUIRES "gl glu")
if(KVX_WITH_EGL)
  string(APPEND KVX_PC_REQUIRES " egl")
endif()
if(KVX_WITH_X11)
  string(APPEND KVX_PC_REQUIRES " glx x11 xext xcursor xrender xft")
endif()
if(KVX_WITH_WAYLAND)
  if(NOT KVX_WITH_EGL)
    string(APPEND KVX_PC_REQUIRES " egl")
  endif()
  string(APPEND KVX_PC_REQUIRES " wayland-client wayland-egl wayland-cursor xkbcommon")
endif()
set(KVX_PC_LIBS)
foreach(lib IN LISTS KVX_LIBRARIES)
  string(APPEND KVX_PC_LIBS " -l${lib}")
endforeach()
set(KVX_PC_INCLUDEDIR ${KVX_INSTALL_INCLUDEDIR})
set(KVX_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(KVX_PC_PREFIX "@_kvx_prefix@")  # filled in at install time, below
configure_file(${CMAKE_CURRENT_LIST_DIR}/kalvox.pc.in ${PROJECT_BINARY_DIR}/package/kalvox.pc.in @ONLY)
# The prefix is the one given at install time (cmake --install --prefix).
install(CODE "
  set(_kvx_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/package/kalvox.pc.in\"
                 \"${PROJECT_BINARY_DIR}/package/kalvox.pc\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/package/kalvox.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")")
