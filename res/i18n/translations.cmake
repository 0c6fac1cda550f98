# The Chinese catalogue: the .ts is kept in step with the sources by lupdate (target
# sonark_lupdate, which then fills in the texts of zh_CN_texts.py and lists the messages
# still unfinished) and compiled by lrelease at build time into the resource ":/sonark.qm".
# Included from the top level, where the core library is made.
find_program(SONARK_LRELEASE NAMES lrelease-qt5 lrelease REQUIRED)
find_program(SONARK_LUPDATE NAMES lupdate-qt5 lupdate)
find_program(SONARK_PYTHON3 NAMES python3)
set(_sonark_ts ${CMAKE_CURRENT_SOURCE_DIR}/res/i18n/sonark_zh_CN.ts)
set(_sonark_i18n_dir ${CMAKE_BINARY_DIR}/i18n)
set(_sonark_qm ${_sonark_i18n_dir}/sonark.qm)
file(MAKE_DIRECTORY ${_sonark_i18n_dir})
add_custom_command(OUTPUT ${_sonark_qm}
  COMMAND ${SONARK_LRELEASE} -silent ${_sonark_ts} -qm ${_sonark_qm}
  DEPENDS ${_sonark_ts}
  COMMENT "translation catalogue sonark.qm"
  VERBATIM)
set(_sonark_qm_qrc ${_sonark_i18n_dir}/translations.qrc)
file(WRITE ${_sonark_qm_qrc}.in
  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n    <file>sonark.qm</file>\n  </qresource>\n</RCC>\n")
configure_file(${_sonark_qm_qrc}.in ${_sonark_qm_qrc} COPYONLY)
set_source_files_properties(${_sonark_qm_qrc} PROPERTIES SKIP_AUTORCC ON)
qt5_add_resources(_sonark_qm_sources ${_sonark_qm_qrc})
target_sources(sonark_core PRIVATE ${_sonark_qm_sources})
if(SONARK_LUPDATE AND SONARK_PYTHON3)
  add_custom_target(sonark_lupdate
    COMMAND ${SONARK_LUPDATE} -silent -locations none -no-obsolete ${CMAKE_CURRENT_SOURCE_DIR}/src -ts ${_sonark_ts}
    COMMAND ${SONARK_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/res/i18n/fill_ts.py ${_sonark_ts}
    VERBATIM)
endif()
