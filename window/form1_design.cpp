#include "window/form1_design.h"
