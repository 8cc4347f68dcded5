#pragma once

class PanelView;
class SerialPort;

// Change of SERVO: show the position, open the port if it is closed, send the position byte.
void ChangeServo(PanelView& view, SerialPort& MSComm1);
