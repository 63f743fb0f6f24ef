#pragma once
// The commands of vantrel-cli; each takes the arguments after its name and
// gives the exit status.

#include <string>
#include <vector>

namespace cli {

int run_dump(const std::vector<std::string>& args);
int run_diff(const std::vector<std::string>& args);
int run_export(const std::vector<std::string>& args);
int run_list(const std::vector<std::string>& args);
int run_read(const std::vector<std::string>& args);
int run_check(const std::vector<std::string>& args);
int run_set(const std::vector<std::string>& args);
int run_timing(const std::vector<std::string>& args);
int run_override(const std::vector<std::string>& args);

}  // namespace cli
