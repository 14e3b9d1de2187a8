# SFML, whichever is installed from 2.5 on, 3.x included, behind one target:
# kestrova_sfml (graphics, window, system and audio). SFML 2 names its
# components and targets in lower case, SFML 3 capitalised under SFML::. The
# game's code meets the differences in src/screen/MediaSfml2.cpp or
# MediaSfml3.cpp alone: KESTROVA_SFML_MAJOR says which one to build.
#
# SFML 2 is asked for first, so a build pointed at one with SFML_DIR (the
# Windows build) takes it as it is; a config of another major version is
# passed over and SFML 3 asked for next.
find_package(SFML 2.5 QUIET COMPONENTS graphics window system audio)
add_library(kestrova_sfml INTERFACE)
if(SFML_FOUND)
  target_link_libraries(kestrova_sfml INTERFACE sfml-graphics sfml-window sfml-system sfml-audio)
  set(KESTROVA_SFML_MAJOR 2)
else()
  find_package(SFML 3 COMPONENTS Graphics Window System Audio)
  if(NOT SFML_FOUND)
    message(FATAL_ERROR "Kestrova needs SFML 2.5 or newer (3.x included), with its graphics, window, system "
                        "and audio modules: install its development package (libsfml-dev on Debian) or "
                        "point SFML_DIR at its CMake folder.")
  endif()
  target_link_libraries(kestrova_sfml INTERFACE SFML::Graphics SFML::Window SFML::System SFML::Audio)
  set(KESTROVA_SFML_MAJOR 3)
endif()
message(STATUS "Kestrova: SFML ${SFML_VERSION}")
