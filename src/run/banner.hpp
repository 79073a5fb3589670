// Banner, version texts, run information and the check for a newer release.
#pragma once

#include <cstddef>

namespace kv {

constexpr const char* product_name = "KORVESTA";
constexpr int version_part_size = 80;  // bytes of each part given by kv_get_version_long

const char* kv_version_text();     // "v1.1.1"
const char* kv_build_date_text();  // "Wed, 11 Feb 2026 20:41:08 +0100  "

void kv_print_banner();
void kv_print_version();
// Start time, host and user, to the log only.
void kv_print_run_info();

// Asks the update server (a build setting; none set means no check) for the latest version.
// Returns 1 and warns when it is newer than this build; with report_up_to_date = 1 says so when
// it is not. Every failure of the check is silent and returns 0.
int kv_check_for_update(int report_up_to_date);
// The same check against a given server; an empty host name means no check.
int kv_check_for_update_at(int report_up_to_date, const char* host, int port);

// Sends the request over one IPv4 TCP connection and reads the reply until the server closes
// it; returns 1 for a complete reply of fewer than size - 1 bytes (NUL-terminated), else 0.
int _tcp_request(const char* request, char* reply, std::size_t size, const char* host, int port);

// Splits the version text at "." and "-" into 3 to 5 parts (each buffer at least
// version_part_size bytes; the first part keeps its "v"); other texts end the run (status 70).
void kv_get_version_long(char* major, char* minor, char* patch, char* extra1, char* extra2);
void kv_get_version(char* major, char* minor);
// The splitting of kv_get_version_long applied to any version text.
void kv_split_version(const char* version, char* major, char* minor, char* patch, char* extra1,
                      char* extra2);

// Prints the text on standard output the first time it is called, nothing afterwards.
void kv_print_once(const char* text);

}  // namespace kv
