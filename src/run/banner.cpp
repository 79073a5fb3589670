/*
 * Prints the version banner and the details of a run's start, and asks a server over plain HTTP
 * whether a newer release exists. The check builds a request, has a socket routine collect the
 * whole reply, takes the last non-empty line as the version and compares it number by number with
 * the built-in one. Failures on that path come back as 0, while the separate version splitter
 * raises an error on a malformed text. The only state kept between calls is the flag of the
 * print-once routine.
 */
#include "run/banner.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "run/messages.hpp"

namespace kv {
namespace {

constexpr const char* version_text = KV_VERSION;
constexpr const char* build_date_text = KV_BUILD_DATE "  ";
constexpr const char* update_host = KV_UPDATE_HOST;
constexpr int update_port = 80;
constexpr const char* update_path = "download/VERSION";
// The check must not hold the start-up for long: bound on connecting and on the whole reply.
constexpr int update_timeout_seconds = 3;

// The last non-empty piece of the reply between carriage returns and line feeds.
std::string last_line(const char* reply) {
  std::string last, piece;
  for (const char* p = reply;; ++p) {
    if (*p == '\r' || *p == '\n' || *p == '\0') {
      // Blank pieces, such as the gap inside "\r\n", leave the last text in place, so a reply
      // ending in "v1.2.0\r\n" gives "v1.2.0".
      if (!piece.empty()) last = piece;
      piece.clear();
      if (*p == '\0') break;
    } else {
      piece += *p;
    }
  }
  if (last.size() > 255) last.resize(255);
  return last;
}

// The suffix is not counted by sscanf, so "v1.2.0" and "v1.2.0-beta" both give 3; an empty text
// gives EOF and is refused.
bool read_version(const char* text, int (&v)[3]) {
  int n = text[0] == 'v' ? std::sscanf(text, "v%i.%i.%i-%*s", &v[0], &v[1], &v[2])
                         : std::sscanf(text, "%i.%i.%i", &v[0], &v[1], &v[2]);
  return n == 3;
}

void copy_part(char* dest, const std::string& part) {
  std::snprintf(dest, version_part_size, "%s", part.c_str());
}

void set_timeout(int fd, int option, int seconds) {
  struct timeval tv {};
  tv.tv_sec = seconds;
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

const char* kv_version_text() { return version_text; }
const char* kv_build_date_text() { return build_date_text; }

void kv_print_banner() {
  unsigned year = 0;
  // Starred conversions store nothing, so only the fourth field is kept: 2026 from "Wed, 11 Feb
  // 2026". The year stays 0 if the text does not match that far.
  std::sscanf(build_date_text, "%*s %*u %*s %u %*u:%*u:%*u *s\n", &year);
  kv_message("\n");
  kv_message("%s - Monte Carlo particle transport - %u\n", product_name, year);
  kv_message("%s\n", std::string(53, '-').c_str());
  kv_message("Version: %s\n", version_text);
  kv_message("Build date: %s\n", build_date_text);
  kv_message("\n");
}

void kv_print_version() {
  kv_message("Version: %s\n", version_text);
  kv_message("Build date: %s\n", build_date_text);
}

void kv_print_run_info() {
  char when[81] = {};
  std::time_t now = std::time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) && std::strftime(when, 80, "%a, %d %b %Y %H:%M:%S %z", &local) > 0)
    kv_log_only(" Run started at : %s\n", when);

  char host[1024] = {};
  // The length of 1023 leaves the last zero byte of the array untouched, so even a cut name is
  // terminated.
  if (gethostname(host, 1023) != 0 || host[0] == '\0')
    std::snprintf(host, sizeof host, "%s", "(unresolved host)");
  kv_log_only(" on host        : %s\n", host);

  char user[1024] = {};
  // The login name can be missing without a controlling terminal, as in batch jobs.
  if (getlogin_r(user, sizeof user) != 0 || user[0] == '\0')
    std::snprintf(user, sizeof user, "%s", "(unresolved user)");
  kv_log_only(" by user        : %s\n", user);
}

int _tcp_request(const char* request, char* reply, std::size_t size, const char* host, int port) {
  if (size < 2) return 0;
  struct addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
  struct sockaddr_in addr {};
  // The AF_INET hint makes the result a sockaddr_in. Only the first address is tried, and its port
  // is filled in below because no service was given to the lookup.
  std::memcpy(&addr, found->ai_addr, sizeof addr);
  freeaddrinfo(found);
  addr.sin_port = htons(static_cast<uint16_t>(port));

  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  // Set before connecting, because on Linux the send timeout also bounds connect.
  set_timeout(fd, SO_SNDTIMEO, update_timeout_seconds);
  set_timeout(fd, SO_RCVTIMEO, update_timeout_seconds);
  auto fail = [fd]() {
    ::close(fd);
    return 0;
  };
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) return fail();

  std::size_t total = std::strlen(request);
  for (std::size_t sent = 0; sent < total;) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
    // that would end the run. A send may take only part of the data, hence the loop.
    ssize_t n = ::send(fd, request + sent, total - sent, MSG_NOSIGNAL);
    if (n <= 0) return fail();
    sent += static_cast<std::size_t>(n);
  }

  // Zeroing the buffer and receiving at most size - 1 bytes keeps the reply terminated.
  std::memset(reply, 0, size);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(update_timeout_seconds);
  std::size_t got = 0;
  for (;;) {
    ssize_t n = recv(fd, reply + got, size - 1 - got, 0);
    if (n < 0) return fail();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got >= size - 1) return fail();  // too long for the buffer
    // The socket timeout restarts with each receive, so a server sending a few bytes at a time is
    // stopped by this deadline instead.
    if (std::chrono::steady_clock::now() > deadline) return fail();
  }
  ::close(fd);
  return 1;
}

int kv_check_for_update_at(int report_up_to_date, const char* host, int port) {
  if (!host || host[0] == '\0') return 0;
  char agent[1024];
  std::snprintf(agent, sizeof agent, "KORVESTA / %s %s", version_text, "");
  char request[4096];
  // "Connection: close" is needed because the reply is read until the server closes; a connection
  // kept open would end in a timeout and a failed check.
  std::snprintf(request, sizeof request,
                "GET /%s HTTP/1.1\r\nHost: %s\r\nAccept: text/plain\r\nConnection: "
                "close\r\nUser-Agent: %s\r\n\r\n",
                update_path, host, agent);
  char reply[4096];
  if (!_tcp_request(request, reply, sizeof reply, host, port)) return 0;

  std::string remote = last_line(reply);
  int theirs[3] = {}, ours[3] = {};
  // A last line without three numbers says nothing about a release: treat it as a failed check.
  if (!read_version(remote.c_str(), theirs)) return 0;
  if (std::sscanf(version_text, "v%i.%i.%i-%*s", &ours[0], &ours[1], &ours[2]) != 3) return 0;

  // The first differing number decides, so 1.10.0 is newer than 1.9.9.
  bool newer = theirs[0] != ours[0]   ? theirs[0] > ours[0]
               : theirs[1] != ours[1] ? theirs[1] > ours[1]
                                      : theirs[2] > ours[2];
  if (newer) {
    kv_warning("A newer %s version (%s) exists. Please update your installation.***\n",
               product_name, remote.c_str());
    return 1;
  }
  if (report_up_to_date == 1) kv_message("%s is up to date.\n", product_name);
  return 0;
}

int kv_check_for_update(int report_up_to_date) {
  return kv_check_for_update_at(report_up_to_date, update_host, update_port);
}

void kv_split_version(const char* version, char* major, char* minor, char* patch, char* extra1,
                      char* extra2) {
  char* out[5] = {major, minor, patch, extra1, extra2};
  // Parts not found stay empty: "v1.1.1" gives "v1", "1", "1" and two empty texts.
  for (char* o : out) o[0] = '\0';
  std::string parts[6];
  int n = 0;
  std::string piece;
  for (const char* p = version;; ++p) {
    if (*p == '.' || *p == '-' || *p == '\0') {
      if (!piece.empty()) {
        if (n < 6) parts[n] = piece;
        // Counts pieces beyond the array too, so that the range check below can refuse them.
        ++n;
      }
      piece.clear();
      if (*p == '\0') break;
    } else {
      piece += *p;
    }
  }
  if (n < 3 || n > 5)
    kv_error(ex::software, "kv_get_version_long: did not understand version string.");
  for (int i = 0; i < n; ++i) copy_part(out[i], parts[i]);
}

void kv_get_version_long(char* major, char* minor, char* patch, char* extra1, char* extra2) {
  kv_split_version(version_text, major, minor, patch, extra1, extra2);
}

void kv_get_version(char* major, char* minor) {
  char patch[version_part_size], extra1[version_part_size], extra2[version_part_size];
  kv_get_version_long(major, minor, patch, extra1, extra2);
}

// One flag serves all callers: after the first call, a different text is not printed either.
void kv_print_once(const char* text) {
  static bool printed = false;
  if (printed) return;
  printed = true;
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace kv
