#include "app/run_panel.h"

// Without options the panel runs as designed; COM n maps to the system's serial devices.
int main(int argc, char** argv) {
  return RunPanel(PanelProgram::kPanel, "servo-panel", argc, argv, {});
}
