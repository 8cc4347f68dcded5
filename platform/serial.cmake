# servo_serial_qt: SerialPort over QSerialPort, with the map from COM n to a device.
add_library(servo_serial_qt STATIC
  com_port_map.cpp
  qt_serial_port.cpp
  serial_device_access.cpp
  serial_hang_up_watch.cpp
  serial_line_probe.cpp
  serial_messages.cpp
  serial_qt_settings.cpp
  serial_receive_queue.cpp
  serial_settings.cpp
)
target_link_libraries(servo_serial_qt PUBLIC servo_platform_api Qt6::Core Qt6::SerialPort
                      PRIVATE project_warnings)
