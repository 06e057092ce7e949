#include "process_sample.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace smsotp::bench {

namespace {

double ms(const timeval& t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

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

Sample spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::filesystem::path& cwd) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto wall = std::chrono::steady_clock::now() - start;
  return {std::chrono::duration<double, std::milli>(wall).count(),
          ms(usage.ru_utime) + ms(usage.ru_stime), static_cast<double>(usage.ru_maxrss),
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void print_medians(const char* name, const std::vector<Sample>& s) {
  std::printf("  %-18s wall %7.2f ms  cpu %7.2f ms  maxrss %7.0f KiB\n", name,
              median(column(s, wall)), median(column(s, cpu)), median(column(s, rss)));
}

void print_ratios(const char* a_name, const std::vector<Sample>& a, const char* b_name,
                  const std::vector<Sample>& b) {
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
