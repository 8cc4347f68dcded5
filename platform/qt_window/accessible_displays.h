#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What an assistive tool finds on the window's canvas, which paints them: the headings, each
// labelling the controls and displays of its panel; the sonar, infrared and servo bar graphs,
// each with how many of its bars are lit and the reading it stands for; the pulse indicator's
// outline and fill in words; and a summary of every reading at once. Each reads the canvas and
// the controls as the screen shows them, and keeps nothing of its own.
QAccessibleInterface* AccessibleCanvasFactory(const QString& class_name, QObject* object);

// The canvas's children that change with the readings, for the pace at which they are told.
enum class AccessibleDisplay { SonarBars, InfraredBars, ServoBars, PulseIndicator, Summary };
QAccessibleInterface* AccessibleDisplayOf(QObject& canvas, AccessibleDisplay display);
