# Settings of the WebAssembly build, read before the folders.

# What the native build makes for the page: uirc, which compiles zel.uir
# here, and the glyph file that its fontbake baked with FreeType from the
# faces the native program draws with. Both come from a native build's bin
# folder.
set(ENDPLATE_HOST_TOOLS "" CACHE PATH "The bin folder of a native build, with uirc and endplate.glyphs")
if(NOT EXISTS "${ENDPLATE_HOST_TOOLS}/uirc" OR NOT EXISTS "${ENDPLATE_HOST_TOOLS}/endplate.glyphs")
  message(FATAL_ERROR "The web build needs ENDPLATE_HOST_TOOLS, the bin folder of a native build with uirc "
                      "and endplate.glyphs (scripts/web makes one)")
endif()
add_executable(uirc IMPORTED GLOBAL)
set_target_properties(uirc PROPERTIES IMPORTED_LOCATION "${ENDPLATE_HOST_TOOLS}/uirc")

# nlohmann/json is a header-only Debian package; its headers are taken alone,
# without the rest of the build machine's /usr/include.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
