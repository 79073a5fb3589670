/*
 * Exercises the update check, the version splitting and the start-up banner. The network tests run
 * the real client against a small server thread on the loopback address, so no outside host is
 * involved. A server handles one connection: its thread blocks in accept until a client comes, and
 * the destructor waits for that thread, so a test has to connect once to each server it creates.
 * The output tests capture the standard streams around the call and compare the text.
 */
#include "run/banner.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "run/messages.hpp"

namespace {

// A one-shot HTTP-like server on 127.0.0.1: accepts one connection, reads the request up to
// its blank line, answers with a fixed reply (or stays silent until the client leaves) and
// closes.
class reply_server {
 public:
  // Binds to port 0, since the zeroed address sets none, and lets the system choose a free port.
  // Listening starts before the thread does, so a client can connect as soon as the constructor
  // returns, even if accept has not been reached yet.
  explicit reply_server(std::string reply, bool silent = false)
      : reply_(std::move(reply)), silent_(silent) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    // Reads back the port that the system chose, which clients get through port().
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  // Joins before closing because serve() still uses fd_. If no client ever connected, this join
  // would wait forever in accept.
  ~reply_server() {
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  // The join makes sure that the server thread has finished appending before request_ is read.
  // Call it only after the client has connected.
  const std::string& request() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void serve() {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char buf[512];
    // A request may arrive in several pieces, so the end marker is searched for in the text
    // collected so far and not in the last piece.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request_.append(buf, static_cast<std::size_t>(n));
    }
    if (silent_) {
      while (recv(c, buf, sizeof buf, 0) > 0) {
      }  // until the client gives up
    } else {
      // MSG_NOSIGNAL turns a client that has already hung up into a plain error; without it
      // SIGPIPE could end the test program.
      send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    }
    close(c);
  }
  std::string reply_;
  bool silent_;
  int fd_ = -1;
  int port_ = 0;
  std::string request_;
  std::thread thread_;
};

// Gives no Content-Length: with "Connection: close" the body ends where the server closes the
// connection.
std::string http(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + body;
}

TEST(UpdateCheck, TcpRequestTakesOnlyRepliesThatFitTheBuffer) {
  // The limit for a buffer of 4096 bytes lies between 4094, which is accepted, and 4095, which is
  // refused although it would just leave room for the terminator.
  const std::pair<std::size_t, int> sizes[] = {{10, 1}, {4094, 1}, {4095, 0}, {9000, 0}};
  for (auto [size, ok] : sizes) {
    std::string reply(size, 'x');
    reply_server s(reply);
    char buf[4096];
    EXPECT_EQ(kv::_tcp_request("GET / HTTP/1.1\r\n\r\n", buf, sizeof buf, "127.0.0.1", s.port()),
              ok)
        << size;
    if (ok) {
      EXPECT_EQ(std::string(buf), reply);
    }
  }
}

TEST(UpdateCheck, TcpRequestFailsQuietlyWithoutAServer) {
  int port;
  {
    // The dummy request is needed for the server's destructor to return, as its thread waits for
    // one connection. The port is read inside the block, while the server still exists.
    reply_server s("");  // learn a free port, then let the server go
    char buf[64];
    kv::_tcp_request("\r\n\r\n", buf, sizeof buf, "127.0.0.1", s.port());
    port = s.port();
  }
  char buf[64];
  EXPECT_EQ(kv::_tcp_request("\r\n\r\n", buf, sizeof buf, "127.0.0.1", port), 0);
}

// The server accepts and reads but never answers, so the call can only return through the client's
// own time limit. The server thread ends once the client closes its socket.
TEST(UpdateCheck, SilentServerDoesNotHoldTheStartUp) {
  reply_server s("", true);
  char buf[64];
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(kv::_tcp_request("GET /\r\n\r\n", buf, sizeof buf, "127.0.0.1", s.port()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(UpdateCheck, ReplyDecidesAboutANewerVersion) {
  struct row {
    std::string reply;
    int report;
    int result;
    const char* out;  // standard output
    const char* err;  // standard error
  };
  // The running version is v1.1.1. A newer reply gives result 1 and a warning on standard error;
  // an equal or older one gives 0, and a line on standard output only if report is set. The
  // leading "v" is optional in the reply.
  const row rows[] = {
      {http("v1.2.0-beta\n"), 0, 1, "",
       "*** Warning: A newer KORVESTA version (v1.2.0-beta) exists. Please update your "
       "installation.***\n"},
      {http("v1.1.2\r\n\r\n"), 0, 1, "", "A newer KORVESTA version (v1.1.2) exists."},
      {http("2.0.0"), 0, 1, "", "A newer KORVESTA version (2.0.0) exists."},  // no newline
      {http("1.1.1\n"), 0, 0, "", ""},
      {http("1.1.1\n"), 1, 0, "  KORVESTA is up to date.\n", ""},
      {http("v1.0.9\n"), 1, 0, "  KORVESTA is up to date.\n", ""},
      {http("v0.9.9\n"), 0, 0, "", ""},
      {http("no version here\n"), 1, 0, "", ""},  // not understood: a failed check
      {std::string(5000, '1'), 1, 0, "", ""},     // too long: a failed check
  };
  for (const auto& r : rows) {
    reply_server s(r.reply);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = kv::kv_check_for_update_at(r.report, "127.0.0.1", s.port());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, r.result) << r.reply;
    EXPECT_EQ(out, r.out) << r.reply;
    // An empty expectation means that nothing at all may be printed; otherwise err only has to
    // occur somewhere in the output.
    if (*r.err == '\0') {
      EXPECT_EQ(err, "") << r.reply;
    } else {
      EXPECT_NE(err.find(r.err), std::string::npos) << err;
    }
    EXPECT_EQ(s.request(),
              "GET /download/VERSION HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/plain\r\n"
              "Connection: close\r\nUser-Agent: KORVESTA / v1.1.1 \r\n\r\n");
  }
  EXPECT_EQ(kv::kv_check_for_update_at(1, "", 80), 0);  // no server set: no check at all
}

TEST(Version, SplitIntoParts) {
  struct row {
    const char* text;
    const char* parts[5];
  };
  // Both "." and "-" separate parts. The "v" stays with the first part, and parts that the text
  // lacks come back as empty strings.
  const row rows[] = {
      {"v1.1.1", {"v1", "1", "1", "", ""}},
      {"v1.2.3-rc1", {"v1", "2", "3", "rc1", ""}},
      {"1.2.3-a.b", {"1", "2", "3", "a", "b"}},
  };
  for (const auto& r : rows) {
    char p[5][kv::version_part_size];
    kv::kv_split_version(r.text, p[0], p[1], p[2], p[3], p[4]);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(p[i], r.parts[i]) << r.text << " part " << i;
  }
  char major[kv::version_part_size], minor[kv::version_part_size];
  kv::kv_get_version(major, minor);
  EXPECT_STREQ(major, "v1");
  EXPECT_STREQ(minor, "1");
  char p[5][kv::version_part_size];
  // Two parts are too few and six too many for the five buffers. The call ends the process, so it
  // runs in a child whose exit status and message are checked.
  for (const char* bad : {"v1.2", "1.2.3.4.5.6"})
    EXPECT_EXIT(kv::kv_split_version(bad, p[0], p[1], p[2], p[3], p[4]),
                testing::ExitedWithCode(70),
                "\\*\\*\\* Error: kv_get_version_long: did not understand version string.\n");
}

TEST(Banner, TextsThroughTheMessageSystem) {
  testing::internal::CaptureStdout();
  kv::kv_print_banner();
  // Only the first call prints, even though the second one passes a different text.
  kv::kv_print_once("first\n");
  kv::kv_print_once("second\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  \n  KORVESTA - Monte Carlo particle transport - 2026\n  " + std::string(53, '-') +
                "\n  Version: v1.1.1\n  Build date: Wed, 11 Feb 2026 20:41:08 +0100  \n  \n"
                "first\n");
}

}  // namespace
