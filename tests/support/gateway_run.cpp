#include "support/gateway_run.h"

namespace smsotp::testing {

Launcher linux_launcher() {
  return {.program = built_program("src/main/smsotp"), .name = "smsotp"};
}

GatewayRun::GatewayRun(const Launcher& launcher)
    : launcher_(launcher), program_(dir_.path() / launcher.name), env_(launcher.env) {
  std::filesystem::copy_file(launcher.program, program_,
                             std::filesystem::copy_options::overwrite_existing);
  if (launcher.openssl_trust) {
    // No trust at all unless a test asks for it: the system's roots stay out of the tests.
    std::filesystem::create_directory(dir_.path() / "no-certs");
    env_["SSL_CERT_FILE"] = (dir_.path() / "no-bundle.pem").string();
    env_["SSL_CERT_DIR"] = (dir_.path() / "no-certs").string();
  }
  env_.emplace("SMSOTP_WORKER_THREADS", "2");
}

GatewayRun::GatewayRun(const GatewaySettings& settings, const Launcher& launcher)
    : GatewayRun(launcher) {
  dir_.write(program_.stem().string() + ".ini", smsotp_ini(settings));
}

void GatewayRun::trust(const TestCa& ca) {
  env_["SSL_CERT_FILE"] = dir_.write("trusted.pem", ca.root().cert_pem).string();
}

RunResult GatewayRun::run(std::vector<std::string> args, std::optional<std::string> stdin_data,
                          std::chrono::milliseconds timeout) const {
  return run_program(program_, {.args = std::move(args),
                                .prefix_command = launcher_.command,
                                .env = env_,
                                .stdin_data = std::move(stdin_data),
                                .cwd = dir_.path(),
                                .timeout = timeout});
}

}  // namespace smsotp::testing
