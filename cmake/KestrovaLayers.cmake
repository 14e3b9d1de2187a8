# The folders of src/ are the game's layers, each a library that builds on
# the ones below it: net and screen at the bottom, pieces on screen, game on
# top. A layer's sources and its users see its own folder and those of the
# layers it builds on, nothing else, so an include that points up does not
# build. Each layer's folder reaches the include path through a folder of its
# own in the build tree that holds only a link to it.
#
# kestrova_layer(NAME SOURCES... [BELOW layer...] [LINKS target...])
function(kestrova_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;BELOW;LINKS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  add_library(kestrova_${name} STATIC ${L_SOURCES})
  target_include_directories(kestrova_${name} PUBLIC ${root})
  list(TRANSFORM L_BELOW PREPEND kestrova_)
  target_link_libraries(kestrova_${name} PUBLIC ${L_BELOW} ${L_LINKS})
  target_compile_features(kestrova_${name} PUBLIC cxx_std_17)
endfunction()

# A few files of a layer that the layers under it use too, built as a library
# of their own below them all. Their root holds links to those headers alone,
# so an include of the rest of the layer still does not build from below.
#
# kestrova_layer_part(NAME LAYER layer HEADERS... SOURCES...)
function(kestrova_layer_part name)
  cmake_parse_arguments(P "" "LAYER" "HEADERS;SOURCES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root}/${P_LAYER})
  foreach(header ${P_HEADERS})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${P_LAYER}/${header} ${root}/${P_LAYER}/${header} SYMBOLIC)
  endforeach()
  list(TRANSFORM P_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/${P_LAYER}/)
  add_library(kestrova_${name} STATIC ${P_SOURCES})
  target_include_directories(kestrova_${name} PUBLIC ${root})
  target_compile_features(kestrova_${name} PUBLIC cxx_std_17)
endfunction()
