# The About page: its logo, compiled in from the committed PNGs (at its size and twice that, for
# screens that scale by 2), and the user guide link.
target_sources(quarnel_pages PRIVATE about.cpp about.h)
embed_file(quarnel_pages quarnel_logo_png ${PROJECT_SOURCE_DIR}/resources/logo/logo.png)
embed_file(quarnel_pages quarnel_logo_2x_png ${PROJECT_SOURCE_DIR}/resources/logo/logo@2x.png)

# Where the link leads. A packager with a web site may point it there; by default it opens the
# user guide shipped with the program (see resources/guide), found relative to the program.
set(QUARNEL_GUIDE_LABEL "User guide" CACHE STRING "Label of the link on the About page")
set(QUARNEL_GUIDE_URL "" CACHE STRING
    "Address the About page's link opens: a URL, or a path relative to the program's folder; empty for the user guide installed with the program")
if(QUARNEL_GUIDE_URL STREQUAL "")
  get_property(guide_address GLOBAL PROPERTY QUARNEL_GUIDE_FROM_PROGRAM)
else()
  set(guide_address "${QUARNEL_GUIDE_URL}")
endif()
# As C string literals, so any text a packager gives arrives unchanged.
function(quarnel_c_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
quarnel_c_string(QUARNEL_GUIDE_LABEL_LITERAL "${QUARNEL_GUIDE_LABEL}")
quarnel_c_string(QUARNEL_GUIDE_URL_LITERAL "${guide_address}")
target_compile_definitions(quarnel_pages PRIVATE
  QUARNEL_GUIDE_LABEL=${QUARNEL_GUIDE_LABEL_LITERAL}
  QUARNEL_GUIDE_URL=${QUARNEL_GUIDE_URL_LITERAL})
