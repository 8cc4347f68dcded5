#pragma once

struct FormContext;

// Click of Command4: choose the next of COM 1 to COM 4 and show it in the port box.
void SelectNextPort(FormContext& form);
