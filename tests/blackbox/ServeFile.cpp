// Serves one file over HTTP on 127.0.0.1 for a black-box run:
//   vornel_serve_file FILE URL-FILE
// writes the file's URL ("http://127.0.0.1:<port>/files/<name>") to URL-FILE, serves until its standard
// input ends, and then prints the path of the last request it answered (empty when none came).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/HttpServers.h"
#include "tests/support/TempFolder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vornel_serve_file FILE URL-FILE\n";
    return 2;
  }
  const std::filesystem::path file(argv[1]);
  testsupport::HttpServer server;
  const std::string path = "/files/" + file.filename().string();
  server.Serve(path, testsupport::ReadFile(file));
  std::ofstream(argv[2]) << server.Url(path) << "\n";
  for (std::string line; std::getline(std::cin, line);) {
  }
  std::cout << server.LastRequest().path << "\n";
  return 0;
}
