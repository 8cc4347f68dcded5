#pragma once

struct FormContext;

// OnComm of MSComm1: store one received byte, and on every fourth byte show the frame.
void ReceiveTelemetryByte(FormContext& form);
