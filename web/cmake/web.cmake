# Settings of the WebAssembly build, read before the folders.

# The programs that run at build time must run on the build machine: uirc,
# which compiles zel.uir, and fontbake, which bakes the glyph cells with
# FreeType. They come from a native build's bin folder.
set(ENDPLATE_HOST_TOOLS "" CACHE PATH "The bin folder of a native build, whose uirc and fontbake the web build runs")
foreach(tool uirc fontbake)
  if(NOT EXISTS "${ENDPLATE_HOST_TOOLS}/${tool}")
    message(FATAL_ERROR "The web build needs ENDPLATE_HOST_TOOLS, the bin folder of a native build with uirc "
                        "and fontbake (scripts/web makes one)")
  endif()
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${ENDPLATE_HOST_TOOLS}/${tool}")
endforeach()

# nlohmann/json is a header-only Debian package; its headers are taken alone,
# without the rest of the build machine's /usr/include.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
