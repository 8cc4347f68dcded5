# servo_view_qt: PanelView over Qt Widgets.
