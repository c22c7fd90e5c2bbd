// A large GET on loopback: our request object against curl on the same server and URL, in one
// run. Our body is kept in memory, so curl writes its body where it is kept too: a file on a
// tmpfs (/dev/shm). Ours is timed from the send to the page-received event (a blocking call adds
// its one-second wait ticks, which are not the transfer); curl by its own transfer time. Rounds
// alternate; the median of the pairs' ratios is the figure. Also prints the peak resident memory
// of this process (the toolkit's own included) against the body.
//   http_bench [SIZE_MIB (100)] [ROUNDS (7)]
// For timing whole processes against curl from outside: `http_bench serve SIZE_MIB` prints the
// URL and serves until killed; `http_bench get URL` makes one GET and exits.
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ui/Application.h"
#include "framework/ui/Platform.h"
#include "http/LmHttpThread.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Serves GET /body, `size` bytes with their length announced, from a child process, so that its
// memory and processor time are not ours.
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
  if (size != 0 && request->fResponse.size() != size) {
    std::fprintf(stderr, "got %zu bytes instead of %zu\n", request->fResponse.size(), size);
    std::exit(1);
  }
  return std::chrono::duration<double>(request->received - sent).count();
}

// curl's transfer time, its body written to `file`, which is removed again.
double CurlSeconds(const std::string& url, const std::string& file) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {"curl", "-s", "-o", file, "-w", "%{time_total}", url};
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
  ::unlink(file.c_str());
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(2);
  return std::stod(out.substr(0, static_cast<size_t>(n)));
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Serve(size_t size) {
  int port = 0;
  const pid_t server = StartServer(size, port);
  std::printf("http://127.0.0.1:%d/body\n", port);
  std::fflush(stdout);
  int status = 0;
  ::waitpid(server, &status, 0);
  return 0;
}

int GetOnce(fw::Application& app, const std::string& url) {
  OurSeconds(app, url, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "serve") == 0) return Serve(std::stoul(argv[2]) * 1000 * 1000);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no window is shown
  fw::Platform platform(argv[0]);
  fw::Application app;
  if (argc > 2 && std::strcmp(argv[1], "get") == 0) return GetOnce(app, argv[2]);

  const size_t mib = argc > 1 ? std::stoul(argv[1]) : 100;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 7;
  const size_t size = mib * 1000 * 1000;
  int port = 0;
  const pid_t server = StartServer(size, port);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/body";
  const std::string file = "/dev/shm/http_bench." + std::to_string(::getpid());

  std::vector<double> ours, curl, ratios;
  for (int i = 0; i < rounds; ++i) {
    // Alternating which goes first cancels the drift of a shared machine.
    if (i % 2 == 0) {
      ours.push_back(OurSeconds(app, url, size));
      curl.push_back(CurlSeconds(url, file));
    } else {
      curl.push_back(CurlSeconds(url, file));
      ours.push_back(OurSeconds(app, url, size));
    }
    ratios.push_back(curl.back() / ours.back());
  }
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double megabytes = static_cast<double>(size) / 1e6;
  const double peakMb = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
  const double allowedMb = 1.3 * megabytes + 64 * 1.048576;
  std::printf(
      "GET of %.0f MB, %d rounds: ours %.0f MB/s, curl -o %s %.0f MB/s (medians); ratio %.2f, median of the "
      "pairs (min %.2f, max %.2f; target >= 0.90)\n",
      megabytes, rounds, megabytes / Median(ours), file.c_str(), megabytes / Median(curl), Median(ratios),
      *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  std::printf("peak resident memory %.0f MB = %.2f x the body (target <= 1.3 x the body + 64 MiB = %.0f MB)\n", peakMb,
              peakMb / megabytes, allowedMb);
  return 0;
}
