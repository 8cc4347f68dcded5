# servo_serial_qt: SerialPort over QSerialPort.
