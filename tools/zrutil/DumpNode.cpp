// DumpNode: text and JSON rendering of reported elements.
#include "DumpNode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "Tool.h"

DumpNode& DumpNode::add(const std::string& name, const std::string& value) {
  m_fields.push_back({name, value, true});
  return *this;
}

DumpNode& DumpNode::addNumber(const std::string& name, const std::string& number) {
  m_fields.push_back({name, number, false});
  return *this;
}

DumpNode& DumpNode::add(const std::string& name, double value) {
  // "%.10g" in the "C" form whatever the locale, so that JSON numbers always parse.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10).ptr;
  // JSON has no infinity or NaN: such a value is null there, and "inf" or "nan" in text.
  m_fields.push_back({name, std::string(buf, end), false, !std::isfinite(value)});
  return *this;
}

DumpNode& DumpNode::addBool(const std::string& name, bool value) {
  m_fields.push_back({name, value ? "true" : "false", false});
  return *this;
}

std::string DumpNode::quote(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Well-formed UTF-8 is kept; a byte that starts no character becomes the lone surrogate
      // U+DC80 + (byte - 0x80), the mapping file names take, so that the output is always
      // valid JSON and the bytes can be told back.
      const size_t n = tool::utf8CharLength(std::string_view(s).substr(i));
      if (n > 0) {
        out.append(s, i, n);
        i += n;
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\udc%02x", c);
        out += buf;
        ++i;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string DumpNode::text(int indent) const {
  std::string line(static_cast<size_t>(indent) * 2, ' ');
  if (m_hasOffset) line += "@" + std::to_string(m_offset) + " ";
  line += m_kind;
  for (const Field& f : m_fields) {
    line += "  " + f.name + " " + (f.isString ? quote(f.value) : f.value);
  }
  line += '\n';
  for (const DumpNode& c : m_children) line += c.text(indent + 1);
  return line;
}

std::string DumpNode::json() const {
  std::string out = "{\"kind\": " + quote(m_kind);
  if (m_hasOffset) out += ", \"offset\": " + std::to_string(m_offset);
  for (const Field& f : m_fields) {
    out += ", " + quote(f.name) + ": " + (f.isString ? quote(f.value) : f.null ? "null" : f.value);
  }
  // Always present, so that a script reads an empty list as one.
  out += ", \"children\": [";
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (i) out += ", ";
    out += m_children[i].json();
  }
  out += "]";
  out += "}";
  return out;
}
