# Finds GCC's Objective-C run time (Debian's libobjc-<gcc>-dev): its headers and its library live
# in GCC's own folder, not on the default search paths.
#   GnuObjCRuntime::GnuObjCRuntime   imported target (headers and library)

file(GLOB _vm_gcc_folders LIST_DIRECTORIES true /usr/lib/gcc/*/*)
list(SORT _vm_gcc_folders COMPARE NATURAL ORDER DESCENDING)

find_path(GnuObjCRuntime_INCLUDE_DIR objc/runtime.h
    HINTS ${_vm_gcc_folders}
    PATH_SUFFIXES include
    NO_DEFAULT_PATH)
find_library(GnuObjCRuntime_LIBRARY NAMES objc
    HINTS ${_vm_gcc_folders}
    NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GnuObjCRuntime
    REQUIRED_VARS GnuObjCRuntime_LIBRARY GnuObjCRuntime_INCLUDE_DIR)

if(GnuObjCRuntime_FOUND AND NOT TARGET GnuObjCRuntime::GnuObjCRuntime)
    # The folder also holds GCC's own compiler headers, which must not shadow another compiler's:
    # only its objc/ folder is put on the include path, through a link in the build tree.
    set(_vm_objc_include "${CMAKE_BINARY_DIR}/gnu-objc-runtime/include")
    file(MAKE_DIRECTORY "${_vm_objc_include}")
    file(CREATE_LINK "${GnuObjCRuntime_INCLUDE_DIR}/objc" "${_vm_objc_include}/objc" SYMBOLIC)
    add_library(GnuObjCRuntime::GnuObjCRuntime UNKNOWN IMPORTED)
    set_target_properties(GnuObjCRuntime::GnuObjCRuntime PROPERTIES
        IMPORTED_LOCATION "${GnuObjCRuntime_LIBRARY}")
    target_include_directories(GnuObjCRuntime::GnuObjCRuntime SYSTEM INTERFACE
        "${_vm_objc_include}")
endif()
mark_as_advanced(GnuObjCRuntime_INCLUDE_DIR GnuObjCRuntime_LIBRARY)
