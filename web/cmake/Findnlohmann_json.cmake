# nlohmann/json for the WebAssembly build: the Debian package's headers,
# reached through a folder of their own so that no other header of the build
# machine can shadow the WebAssembly C library's.
find_path(NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NLOHMANN_JSON_HEADERS)
  set(folder ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${NLOHMANN_JSON_HEADERS}/nlohmann ${folder}/nlohmann SYMBOLIC)
  if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder})
  endif()
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(nlohmann_json REQUIRED_VARS NLOHMANN_JSON_HEADERS)
