#pragma once

struct FormContext;

// Load of Form1: configure the closed port, empty every bar graph, place the window.
void LoadForm1(FormContext& form);

// Click of Command2 ("QUIT").
void QuitForm1(FormContext& form);
