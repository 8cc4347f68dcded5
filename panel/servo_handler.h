#pragma once

struct FormContext;

// Change of SERVO: show the position, open the port if it is closed, send the position byte.
void ChangeServo(FormContext& form);
