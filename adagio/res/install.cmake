# Adagio's menu entry, AppStream data and icons (tools/make-icons).
# Included at the end of the root CMakeLists.txt.
if(NOT LUMEN_BUILD_GUI)
  return()
endif()
set(_lumen_id example.lumen_almanac.Adagio)
set(_lumen_res ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${_lumen_res}/${_lumen_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(FILES ${_lumen_res}/${_lumen_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
install(FILES ${_lumen_res}/icons/${_lumen_id}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
foreach(_lumen_size 16 32 48 256)
  install(FILES ${_lumen_res}/icons/${_lumen_id}-${_lumen_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_lumen_size}x${_lumen_size}/apps
          RENAME ${_lumen_id}.png COMPONENT desktop)
endforeach()
