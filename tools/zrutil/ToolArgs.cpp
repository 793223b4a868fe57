// ToolArgs: parsing of a command's arguments.
#include "ToolArgs.h"

ToolArgs::ToolArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                   const std::set<std::string>& flags) {
  bool onlyPositional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-' || a == "-") {
      m_positional.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (valueOptions.count(name)) {
      if (eq != std::string::npos) {
        m_values.emplace_back(name, a.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        m_values.emplace_back(name, args[++i]);
      } else {
        m_error = "option " + name + " needs a value";
        return;
      }
    } else if (flags.count(a)) {
      m_flags.insert(a);
    } else {
      m_error = "unknown option " + a;
      return;
    }
  }
}

std::string ToolArgs::value(const std::string& option, const std::string& fallback) const {
  for (auto it = m_values.rbegin(); it != m_values.rend(); ++it) {
    if (it->first == option) return it->second;
  }
  return fallback;
}

bool ToolArgs::hasValue(const std::string& option) const {
  for (const auto& v : m_values) {
    if (v.first == option) return true;
  }
  return false;
}
