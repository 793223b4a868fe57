// ToolArgs: the arguments of one tool command: positional values, flags and options with values
// ("--unit mm" or "--unit=mm"), checked against what the command accepts. "-" and arguments
// that start as a negative number ("-0.5", "-1in") are positional, as is all after "--".
//
//   ToolArgs args(argv + 2, argc - 2, {"--unit"}, {"--json"});
//   if (!args.ok()) return usageError(args.error());
#pragma once

#include <set>
#include <string>
#include <vector>

class ToolArgs {
 public:
  ToolArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
           const std::set<std::string>& flags);

  bool ok() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }
  const std::vector<std::string>& positional() const { return m_positional; }
  bool has(const std::string& flag) const { return m_flags.count(flag) != 0; }
  /// The option's value, or `fallback` when it was not given.
  std::string value(const std::string& option, const std::string& fallback = "") const;
  bool hasValue(const std::string& option) const;

 private:
  std::vector<std::string> m_positional;
  std::set<std::string> m_flags;
  std::vector<std::pair<std::string, std::string>> m_values;
  std::string m_error;
};
