/*
 * Measures programs as whole child processes and prints comparisons of the results. Each spawn
 * call yields one Sample, which callers gather into one vector per program. The print functions
 * reduce those vectors to medians, picking a field through the small accessor lambdas, while
 * check_status lets a caller stop when a run ended with an unexpected status.
 */
#include "process_sample.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "support/child_process.h"

namespace smsotp::bench {

namespace {

// Takes its vector by value because sorting reorders it; it needs at least one element. An even
// count averages the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <class F>
std::vector<double> column(const std::vector<Sample>& s, F f) {
  std::vector<double> out;
  for (const auto& x : s) out.push_back(f(x));
  return out;
}

const auto wall = [](const Sample& s) { return s.wall_ms; };
const auto cpu = [](const Sample& s) { return s.cpu_ms; };
const auto rss = [](const Sample& s) { return s.maxrss_kib; };

}  // namespace

Sample spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::filesystem::path& cwd) {
  // The clock starts before the child is created, so wall time includes process creation as well
  // as the wait for its end.
  const auto start = std::chrono::steady_clock::now();
  testing::ChildProcess child({.argv = argv,
                               .env = env,
                               .cwd = cwd,
                               .out = testing::Redirect::null_device(),
                               .err = testing::Redirect::null_device()});
  const testing::ExitStatus exit = child.wait();
  const auto wall = std::chrono::steady_clock::now() - start;
  using Milliseconds = std::chrono::duration<double, std::milli>;
  return {Milliseconds(wall).count(), Milliseconds(exit.cpu_time).count(),
          static_cast<double>(exit.peak_memory_kib), exit.status};
}

void print_medians(const char* name, const std::vector<Sample>& s) {
  std::printf("  %-18s wall %7.2f ms  cpu %7.2f ms  maxrss %7.0f KiB\n", name,
              median(column(s, wall)), median(column(s, cpu)), median(column(s, rss)));
}

void print_ratios(const char* a_name, const std::vector<Sample>& a, const char* b_name,
                  const std::vector<Sample>& b) {
  // Divides pair by pair before taking the median, so slow drift of the machine largely cancels
  // out. Ratios 2, 3 and 10 print as 3.00. b needs at least as many samples as a.
  const auto ratio = [&](auto f) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) r.push_back(f(a[i]) / f(b[i]));
    return median(r);
  };
  std::printf("  %s / %s (median of paired ratios): wall %.2f  cpu %.2f  maxrss %.2f\n", a_name,
              b_name, ratio(wall), ratio(cpu), ratio(rss));
}

bool check_status(const char* name, const Sample& s, int expected, int run) {
  if (s.status == expected) return true;
  std::fprintf(stderr, "run %d: %s exited with %d, not %d\n", run, name, s.status, expected);
  return false;
}

}  // namespace smsotp::bench
