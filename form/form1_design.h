#pragma once

struct WindowDesign;

// The design of Form1: every control with its place, size, colours and texts.
const WindowDesign& Form1Design();
