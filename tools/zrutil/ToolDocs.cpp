// ToolDocs: the manual page and bash completion made from the command table.
#include "ToolDocs.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tool {

namespace {

// Only lower-case letters and digits count, so an upper-case placeholder such as FILE, or a
// bracketed option, is never taken for an action or an option name.
bool isWordChar(char c) {
  return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
}

/// Text as roff shows it literally: backslashes and minus signs escaped, and a line that starts
/// with a control character ('.' or '\'') kept as text.
std::string roff(const std::string& text) {
  // lineStart begins true, so a control character at the very start of the text is escaped too;
  // ".TH x" comes out as "\&.TH x", and "\&" is a zero-width escape that makes roff read the line
  // as text rather than a request.
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      // "\e" prints a backslash; a bare backslash would start a roff escape.
      out += "\\e";
    } else if (c == '-') {
      // "\-" is a real minus rather than a hyphen, so an option copied from the page still works
      // in a shell.
      out += "\\-";
    } else {
      out += c;
    }
    // Only the character right after a newline is tested as a line start.
    lineStart = c == '\n';
  }
  return out;
}

// Joins with single spaces and no leading or trailing one; an empty list gives an empty string.
std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace

// Example: for the usage "usage: zrutil blowfish encrypt|decrypt [--mode ecb|cbc|cfb] ...", the
// lead "usage: zrutil blowfish " matches, the first word is "encrypt|decrypt", which gives the
// actions encrypt and decrypt. A first word of "[--check]" or "FILE" starts with no word
// character, so that command has no actions.
CommandWords commandWords(const Command& command) {
  CommandWords words;
  const std::string usage = command.usage;
  // Actions: the synopsis's first word after the command name, when it is lower-case words
  // separated by '|' ("dump", "encrypt|decrypt") rather than a placeholder or an option.
  const std::string lead = std::string("usage: zrutil ") + command.name + " ";
  if (usage.compare(0, lead.size(), lead) == 0) {
    // When no blank or newline follows, end is npos and substr takes the rest of the text.
    const size_t end = usage.find_first_of(" \n", lead.size());
    const std::string first = usage.substr(lead.size(), end - lead.size());
    const bool actions =
        !first.empty() && isWordChar(first.front()) &&
        std::all_of(first.begin(), first.end(), [](char c) { return isWordChar(c) || c == '|'; });
    if (actions) {
      std::istringstream parts(first);
      std::string part;
      while (std::getline(parts, part, '|')) {
        // Empty parts from "a||b" or a trailing '|' are dropped.
        if (!part.empty()) words.actions.push_back(part);
      }
    }
  }
  // Options: every "--name" the help text names.
  for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    // A "--" inside a longer run of dashes is skipped, so a rule line of dashes yields no option.
    if (at > 0 && usage[at - 1] == '-') continue;
    size_t end = at + 2;
    while (end < usage.size() && (isWordChar(usage[end]) || usage[end] == '-')) ++end;
    // A bare "--", or one followed by an upper-case letter or a symbol, is not an option.
    if (end == at + 2 || !isWordChar(usage[at + 2])) continue;
    const std::string option = usage.substr(at, end - at);
    // Each option is kept once, in the order of its first mention.
    if (std::find(words.options.begin(), words.options.end(), option) == words.options.end()) {
      words.options.push_back(option);
    }
    // Its values, when the help lists them after it: "--mode ecb|cbc|cfb".
    if (end < usage.size() && usage[end] == ' ' && !words.values.count(option)) {
      const size_t from = end + 1;
      size_t to = from;
      // The scan stops at the first character other than a letter, digit, '|' or '-'; in "--mode
      // ecb|cbc|cfb]" it stops at ']' and the list is "ecb|cbc|cfb".
      while (to < usage.size() && (std::isalnum(static_cast<unsigned char>(usage[to])) ||
                                   usage[to] == '|' || usage[to] == '-')) {
        ++to;
      }
      const std::string list = usage.substr(from, to - from);
      // A word with no '|', such as "--out FOLDER", is an argument placeholder rather than a
      // choice of values; an empty list fails the find before front() or back() is called.
      if (list.find('|') != std::string::npos && list.front() != '|' && list.back() != '|') {
        std::istringstream parts(list);
        std::vector<std::string> values;
        for (std::string part; std::getline(parts, part, '|');) values.push_back(part);
        words.values[option] = values;
      }
    }
  }
  // --help goes last because wantsHelp accepts it for every command, whether or not the usage
  // names it.
  words.options.push_back("--help");
  return words;
}

std::string manPage(const std::string& version) {
  std::string out;
  // A line that starts with the roff comment sequence ".\"" is ignored when the page is formatted.
  out += ".\\\" zrutil(1), written by `zrutil help --man` from the tool's help texts.\n";
  // The date field is left empty; the version is escaped like all other text taken from outside.
  out += ".TH ZRUTIL 1 \"\" \"zrutil " + roff(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\n";
  out += "zrutil \\- command\\-line tool of the ZRUTIL foundation library\n";
  out += ".SH SYNOPSIS\n";
  out += ".B zrutil\n";
  // "\fB" switches to bold, "\fI" to italic and "\fR" back to roman.
  out += "[\\fB\\-\\-version\\fR] [\\fB\\-\\-help\\fR] \\fIcommand\\fR [\\fIoptions\\fR]\n";
  out += ".br\n";
  out += ".B zrutil help\n";
  out += "\\fIcommand\\fR\n";
  out += ".SH DESCRIPTION\n";
  out += "The command\\-line face of the ZRUTIL library, the foundation of sign\\-making and\n";
  out += "large\\-format printing applications, for the people who build and support its hosts.\n";
  out += "Commands that report data print readable text, or JSON with \\fB\\-\\-json\\fR.\n";
  out +=
      "Each command shows its help with \\fB\\-\\-help\\fR or \\fBzrutil help\\fR "
      "\\fIcommand\\fR.\n";
  out += ".SH COMMANDS\n";
  // One subsection for each command, in the order of the command table.
  for (const Command& c : commands()) {
    out += ".SS " + roff(c.name) + "\n";
    out += roff(c.summary) + ".\n";
    out += ".PP\n.nf\n";
    // The usage sits between ".nf" and ".fi" (no filling), so its line breaks and alignment stay
    // as written.
    out += roff(c.usage);
    // A usage that does not end in a newline gets one, so that ".fi" starts its own line and is
    // read as a request.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += ".fi\n";
  }
  out += ".SH ENVIRONMENT\n";
  out += ".TP\n.B ZRUTIL_USER_REGISTRY\n";
  out += "The per\\-user settings store (an SQLite database). Unset or empty:\n";
  out += "\\fI$XDG_CONFIG_HOME/zrutil/registry.sqlite\\fR (\\fI~/.config\\fR without\n";
  out += "XDG_CONFIG_HOME).\n";
  out += ".TP\n.B ZRUTIL_MACHINE_REGISTRY\n";
  out += "The per\\-machine settings store; unset or empty:\n";
  out += "\\fI/var/lib/zrutil/registry.sqlite\\fR.\n";
  out += ".TP\n.B ZRUTIL_ACP\n";
  out += "The ANSI code page of 8\\-bit text without an encoding (for example 1250);\n";
  out += "1252 when unset.\n";
  out += ".TP\n.B ZRUTIL_APPDIR\n";
  out += "The application folder (its \\fIAppData\\fR and \\fITemp\\fR folders); unset:\n";
  out += "the parent of the library's folder.\n";
  out += ".SH FILES\n";
  out += ".TP\n.I registry.sqlite\n";
  out += "A settings store. Reading commands (\\fBprefs list\\fR, \\fBprefs show\\fR,\n";
  out += "\\fBregistry query\\fR) make no file or folder. While a command writes, SQLite keeps\n";
  out += "a log beside it (\\fIregistry.sqlite\\-wal\\fR); when the store is closed (the\n";
  out += "tool's exit) the log is folded into the file, so that a copy of the file alone is a\n";
  out += "complete backup.\n";
  out += ".TP\n.I $ZRUTIL_APPDIR/AppData/Colors.ini\n";
  out += "Named inks beyond the built\\-in ones, listed by \\fBcolors\\fR. One ink a line,\n";
  out += "five fields separated by blanks: the name, a one\\-character type, the display\n";
  out += "colour as six hex digits RRGGBB, and two further numbers; the list ends at the\n";
  out += "first empty line:\n";
  out += ".PP\n.nf\n.RS\nViolet c 800080 1 2\n.RE\n.fi\n";
  out += ".TP\n.I $ZRUTIL_APPDIR/Temp/kxLog.log\n";
  out += "The shared log that \\fBlog\\fR appends to.\n";
  out += ".SH EXAMPLES\n";
  out += ".nf\n";
  out += "zrutil md5 job.ps > job.md5 && zrutil md5 \\-\\-check job.md5\n";
  out += "zrutil blowfish encrypt \\-\\-mode cbc \\-\\-key\\-file key.txt \\-\\-pad \\e\n";
  out += "    in.bin \\- | nc printer 9100\n";
  out += "zrutil receive \\-\\-port 9100 \\-\\-out /srv/hot \\-\\-json\n";
  out += "zrutil prefs export AMySettings \\- \\-\\-app Acme \\-\\-profile Designer \\e\n";
  out += "    > item.bin\n";
  // "\(aq" is the straight apostrophe glyph, so the quotes stay shell quotes when copied.
  out += "zrutil xls \\-\\-delimiter \\(aq;\\(aq jobs.csv jobs.xls\n";
  out += ".fi\n";
  out += ".SH EXIT STATUS\n";
  out += "0 on success, 1 on failure, 2 on wrong usage; a command stopped by a signal\n";
  out += "ends as the signal does (130 for SIGINT, 143 for SIGTERM), leaving no\n";
  out += "temporary file behind.\n";
  return out;
}

std::string bashCompletion() {
  std::vector<std::string> names;
  for (const Command& c : commands()) names.push_back(c.name);
  std::string out;
  out += "# bash completion for zrutil, written by `zrutil help --completion` from the tool's\n";
  out += "# command table: commands, then each command's actions and options, and the values\n";
  out += "# of the options that list theirs; file names elsewhere.\n";
  out += "_zrutil() {\n";
  out += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  // The command names are put into the script as the word list for the first position and for
  // "zrutil help".
  out += "  local commands=\"" + join(names) + "\"\n";
  out += "  local words=\"\"\n";
  out += "  if ((COMP_CWORD == 1)); then\n";
  out += "    words=\"$commands help --help --version\"\n";
  out += "  else\n";
  out += "    case ${COMP_WORDS[1]} in\n";
  // After "help", only the next word is completed, with a command name.
  out += "      help) ((COMP_CWORD == 2)) && words=$commands ;;\n";
  for (const Command& c : commands()) {
    // Each command gets its own case branch: the inner case on $prev offers an option's values;
    // otherwise a word starting with '-' gets the options, and the word right after the command
    // name gets the actions.
    const CommandWords w = commandWords(c);
    out += "      " + std::string(c.name) + ")\n";
    // The word after an option that takes one of a few values: those values.
    out += "        case $prev in\n";
    // std::map iterates in option-name order, so the branches appear sorted, not in the order of
    // the help text.
    for (const auto& [option, values] : w.values) {
      out += "          " + option + ") words=\"" + join(values) + "\" ;;\n";
    }
    out += "          *)\n";
    out += "            if [[ $cur == -* ]]; then\n";
    out += "              words=\"" + join(w.options) + "\"\n";
    if (!w.actions.empty()) {
      // Actions are offered only at the second word.
      out += "            elif ((COMP_CWORD == 2)); then\n";
      out += "              words=\"" + join(w.actions) + "\"\n";
    }
    out += "            fi ;;\n";
    out += "        esac ;;\n";
  }
  out += "    esac\n";
  out += "  fi\n";
  out += "  COMPREPLY=()\n";
  // compgen keeps the words that start with $cur; with no words, COMPREPLY stays empty and "-o
  // default" on the complete line makes bash fall back to file names.
  out += "  [[ -n $words ]] && mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n";
  out += "  return 0\n";
  out += "}\n";
  out += "complete -o default -F _zrutil zrutil\n";
  return out;
}

}  // namespace tool
