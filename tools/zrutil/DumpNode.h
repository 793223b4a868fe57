// DumpNode: one element of what a tool command reports (an object, a section, a tag, a value),
// with typed fields and children, printed as indented text or as JSON.
//
//   DumpNode n("object", 0);
//   n.add("class", "AStringArray").add("body", 24);
//   std::fputs(n.text().c_str(), stdout);
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class DumpNode {
 public:
  DumpNode() = default;
  DumpNode(std::string kind, uint64_t offset, bool hasOffset = true)
      : m_kind(std::move(kind)), m_offset(offset), m_hasOffset(hasOffset) {}

  DumpNode& add(const std::string& name, const std::string& value);
  DumpNode& add(const std::string& name, const char* value) {
    return add(name, std::string(value));
  }
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  DumpNode& add(const std::string& name, T value) {
    if constexpr (std::is_signed_v<T>) {
      return addNumber(name, std::to_string(static_cast<long long>(value)));
    } else {
      return addNumber(name, std::to_string(static_cast<unsigned long long>(value)));
    }
  }
  DumpNode& add(const std::string& name, double value);
  DumpNode& addBool(const std::string& name, bool value);
  /// A field whose value is already a JSON number.
  DumpNode& addNumber(const std::string& name, const std::string& number);
  DumpNode& child(DumpNode node) {
    m_children.push_back(std::move(node));
    return m_children.back();
  }

  /// The last child added (the node must have one).
  DumpNode& lastChild() { return m_children.back(); }
  const std::string& kind() const { return m_kind; }
  const std::vector<DumpNode>& children() const { return m_children; }

  /// Indented text, one line per node: "@offset kind name value ...".
  std::string text(int indent = 0) const;
  /// A JSON object: {"kind": ..., "offset": ..., fields..., "children": [...]}.
  std::string json() const;

  /// The text with JSON escapes, in quotes; a byte that is not part of well-formed UTF-8
  /// becomes \udcXY (XY its value), so the result is always valid JSON.
  static std::string quote(const std::string& s);

 private:
  struct Field {
    std::string name;
    std::string value;  // already formatted
    bool isString;
    bool null = false;  // a number JSON cannot hold (infinity, NaN): null there
  };
  std::string m_kind;
  uint64_t m_offset = 0;
  bool m_hasOffset = false;
  std::vector<Field> m_fields;
  std::vector<DumpNode> m_children;
};
