# lumen_install_desktop_files(ID): a program's menu entry, AppStream data and
# hicolor icons (tools/make-icons) from its res/ folder, named by its id.
function(lumen_install_desktop_files id)
  set(res ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${res}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT desktop)
  install(FILES ${res}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT desktop)
  install(FILES ${res}/icons/${id}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
  foreach(size 16 32 48 256)
    install(FILES ${res}/icons/${id}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${id}.png COMPONENT desktop)
  endforeach()
endfunction()
