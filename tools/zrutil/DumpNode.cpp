// DumpNode: text and JSON rendering of reported elements.
#include "DumpNode.h"

#include <cstdio>

DumpNode& DumpNode::add(const std::string& name, const std::string& value) {
  m_fields.push_back({name, value, true});
  return *this;
}

DumpNode& DumpNode::addNumber(const std::string& name, const std::string& number) {
  m_fields.push_back({name, number, false});
  return *this;
}

DumpNode& DumpNode::add(const std::string& name, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  m_fields.push_back({name, buf, false});
  return *this;
}

DumpNode& DumpNode::addBool(const std::string& name, bool value) {
  m_fields.push_back({name, value ? "true" : "false", false});
  return *this;
}

std::string DumpNode::quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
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
    out += ", " + quote(f.name) + ": " + (f.isString ? quote(f.value) : f.value);
  }
  if (!m_children.empty()) {
    out += ", \"children\": [";
    for (size_t i = 0; i < m_children.size(); ++i) {
      if (i) out += ", ";
      out += m_children[i].json();
    }
    out += "]";
  }
  out += "}";
  return out;
}
