#pragma once
// Whole runs of a program, measured from outside: wall time, CPU time (user + system, from
// wait4) and peak resident memory; and their medians, alone and as ratios of runs made back to
// back.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace smsotp::bench {

struct Sample {
  double wall_ms;
  double cpu_ms;
  double maxrss_kib;
  int status;
};

// Runs `argv` with exactly `env` in `cwd`, its standard streams on the null device.
Sample spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::filesystem::path& cwd);

void print_medians(const char* name, const std::vector<Sample>& samples);

// The runs of `a` and `b` with the same index were made one after the other.
void print_ratios(const char* a_name, const std::vector<Sample>& a, const char* b_name,
                  const std::vector<Sample>& b);

// False, with a line on standard error, when the run did not end with `expected`.
bool check_status(const char* name, const Sample& sample, int expected, int run);

}  // namespace smsotp::bench
