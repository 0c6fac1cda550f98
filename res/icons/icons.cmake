# The tool-bar pictures: each SVG in res/icons is drawn at build time into a PNG under
# ":/pic/" by a small tool on Qt's SVG renderer. Included from the top level, where the
# core library is made.
find_package(Qt5 5.15 REQUIRED COMPONENTS Svg)
add_executable(make_icon_png ${CMAKE_CURRENT_SOURCE_DIR}/res/icons/make_icon_png.cpp)
target_link_libraries(make_icon_png PRIVATE Qt5::Gui Qt5::Svg)
set(_sonark_icon_size 48)
set(_sonark_icon_dir ${CMAKE_BINARY_DIR}/icons)
file(MAKE_DIRECTORY ${_sonark_icon_dir})
file(GLOB _sonark_icon_svgs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/icons/*.svg)
set(_sonark_icon_pngs)
set(_sonark_icon_entries)
foreach(svg ${_sonark_icon_svgs})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${_sonark_icon_dir}/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:make_icon_png> ${png} ${svg} ${_sonark_icon_size}
    DEPENDS make_icon_png ${svg}
    COMMENT "picture ${name}.png"
    VERBATIM)
  list(APPEND _sonark_icon_pngs ${png})
  string(APPEND _sonark_icon_entries "    <file alias=\"pic/${name}.png\">${name}.png</file>\n")
endforeach()
set(_sonark_icon_qrc ${_sonark_icon_dir}/icons.qrc)
file(WRITE ${_sonark_icon_qrc}.in
  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n${_sonark_icon_entries}  </qresource>\n</RCC>\n")
configure_file(${_sonark_icon_qrc}.in ${_sonark_icon_qrc} COPYONLY)
set_source_files_properties(${_sonark_icon_qrc} PROPERTIES SKIP_AUTORCC ON)
qt5_add_resources(_sonark_icon_sources ${_sonark_icon_qrc})
target_sources(sonark_core PRIVATE ${_sonark_icon_sources})
