#pragma once

struct FormContext;

// OnComm of MSComm1: store one received byte, and on every fourth byte show the frame. A byte that
// the line's pauses agree begins a frame goes to slot 0 whatever the count said (FrameAligner).
void ReceiveTelemetryByte(FormContext& form);

// The port has just opened: its first byte is byte 0 of a frame, as at start-up. The slots keep
// their texts, so every display keeps what it shows until the next frame is complete.
void StartNewFrameCount(FormContext& form);
