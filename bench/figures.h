#pragma once

#include <string_view>
#include <vector>

// Every harness prints its results as lines that scripts/bench gathers over several runs:
//   figure <name> <value> <unit> [aim]
void PrintFigure(std::string_view name, double value, std::string_view unit,
                 std::string_view aim = {});

// The p-th percentile (0 to 100) by nearest rank; 0 for no samples.
double Percentile(std::vector<double> samples, double p);

// True when the command line holds `flag` (e.g. "--quick").
bool HasFlag(int argc, char** argv, std::string_view flag);
