// ToolDocs: the tool's manual page and bash completion, made from the command table, so that
// they name the commands and options that `zrutil help` shows. The build writes both with the
// hidden `zrutil help --man` and `zrutil help --completion`.
//
//   std::fputs(tool::manPage("0.1.0").c_str(), stdout);   // zrutil(1) as roff
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Tool.h"

namespace tool {

/// The words a command takes first (its actions, "list|show" in its synopsis), the options
/// its help names ("--json"; every command also takes --help), in their order, and the values
/// of the options whose help lists them ("--mode ecb|cbc|cfb").
struct CommandWords {
  std::vector<std::string> actions;
  std::vector<std::string> options;
  std::map<std::string, std::vector<std::string>> values;
};
CommandWords commandWords(const Command& command);

/// zrutil(1) in roff (man macros) for `version`: the synopsis, then each command's summary and
/// help text.
std::string manPage(const std::string& version);

/// A bash completion script for zrutil: commands, then each command's actions and options, and
/// the values of an option that lists them; file names elsewhere.
std::string bashCompletion();

}  // namespace tool
