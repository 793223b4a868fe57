// ToolArgs: parsing of a command's arguments.
#include "ToolArgs.h"

#include <cctype>

namespace {

// "-0.5", "-.5", "-1in", "-2cm + 1in": a value that starts as a negative number. No option name
// starts with a digit or ".", so such an argument is never taken for one.
bool isNegativeNumber(const std::string& a) {
  size_t i = 1;
  if (i < a.size() && a[i] == '.') ++i;
  return i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]));
}

}  // namespace

ToolArgs::ToolArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                   const std::set<std::string>& flags) {
  bool onlyPositional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-' || isNegativeNumber(a)) {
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
