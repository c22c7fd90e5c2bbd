// A 100 MB GET on loopback: our request object against curl on the same server and URL, in one
// run. Ours is timed from the send to the page-received event (a blocking call adds its one-second
// wait ticks, which are not the transfer); curl by its own transfer time. Rounds alternate, and
// the medians are compared. Also prints this process's peak resident memory against the body.
//   http_bench [SIZE_MIB (100)] [ROUNDS (5)]
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Platform.h"
#include "http/LmHttpThread.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Serves GET /body, `size` bytes, from a child process, so that its memory is not ours.
pid_t StartServer(size_t size, int& port) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    httplib::Server server;
    server.Get("/body", [size](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(size, "application/octet-stream",
                                    [](size_t offset, size_t length, httplib::DataSink& sink) {
                                      static const std::string chunk(1 << 16, 'x');
                                      (void)offset;
                                      return sink.write(chunk.data(), std::min(length, chunk.size()));
                                    });
    });
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (::write(fds[1], &bound, sizeof bound) != sizeof bound) ::_exit(2);
    ::close(fds[1]);
    server.listen_after_bind();
    ::_exit(0);
  }
  ::close(fds[1]);
  if (::read(fds[0], &port, sizeof port) != sizeof port || port <= 0) std::exit(2);
  ::close(fds[0]);
  return pid;
}

// Our request object, noting when its page arrived.
class TimedRequest : public TLmHttp {
 public:
  Clock::time_point received;

 protected:
  void Event_PageReceived(const std::string& url, int64_t status, fw::ByteBlock content) override {
    received = Clock::now();
    TLmHttp::Event_PageReceived(url, status, std::move(content));
  }
};

double OurSeconds(fw::Application& app, const std::string& url, size_t size) {
  auto request = std::make_shared<TimedRequest>();
  request->SetRequestHeader("User-Agent", "Pemdarix");
  const Clock::time_point sent = Clock::now();
  request->Send("GET", url);
  while (!request->fDone) app.DoEvents(10);
  if (request->fResponse.size() != size) {
    std::fprintf(stderr, "got %zu bytes instead of %zu\n", request->fResponse.size(), size);
    std::exit(1);
  }
  return std::chrono::duration<double>(request->received - sent).count();
}

double CurlSeconds(const std::string& url) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {"curl", "-s", "-o", "/dev/null", "-w", "%{time_total}", url};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out(64, '\0');
  const ssize_t n = ::read(fds[0], out.data(), out.size());
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(2);
  return std::stod(out.substr(0, static_cast<size_t>(n)));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::stoul(argv[1]) : 100;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  const size_t size = mib * 1000 * 1000;
  int port = 0;
  const pid_t server = StartServer(size, port);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/body";

  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no window is shown
  fw::Platform platform(argv[0]);
  fw::Application app;
  std::vector<double> ours, curl;
  for (int i = 0; i < rounds; ++i) {
    ours.push_back(OurSeconds(app, url, size));
    curl.push_back(CurlSeconds(url));
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double megabytes = static_cast<double>(size) / 1e6;
  const double ourRate = megabytes / Median(ours);
  const double curlRate = megabytes / Median(curl);
  const double peakMb = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  std::printf("GET of %.0f MB, median of %d rounds: ours %.0f MB/s, curl %.0f MB/s, ratio %.2f (target >= 0.80)\n",
              megabytes, rounds, ourRate, curlRate, ourRate / curlRate);
  std::printf("peak resident memory %.0f MB = %.2f x the body (target <= 2.00)\n", peakMb, peakMb / megabytes);
  return 0;
}
