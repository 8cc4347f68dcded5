# servo_view_qt: PanelView over Qt Widgets.
add_library(servo_view_qt STATIC
  panel_canvas.cpp
  panel_canvas_painting.cpp
  qt_panel_view.cpp
  qt_view_form_window.cpp
  qt_view_notice.cpp
  qt_view_scroll_bar.cpp
)
target_link_libraries(servo_view_qt PUBLIC servo_platform_api Qt6::Widgets PRIVATE project_warnings)
