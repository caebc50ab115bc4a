// The error the host's ExceptionThrow raises: it unwinds the algorithm's call
// stack up to the host's side of the operation, which records it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class HostError : public std::runtime_error {
 public:
  HostError(uint32_t code, uint16_t line, const char* file, const char* text)
      : std::runtime_error(Describe(code, line, file, text)),
        m_code(code),
        m_line(line),
        m_file(file ? file : ""),
        m_text(text ? text : ""),
        m_bHasText(text != nullptr) {}

  uint32_t Code() const { return m_code; }
  uint16_t Line() const { return m_line; }
  const std::string& File() const { return m_file; }
  const std::string& Text() const { return m_text; }
  bool HasText() const { return m_bHasText; }

 private:
  static std::string Describe(uint32_t code, uint16_t line, const char* file, const char* text) {
    std::string s = "error " + std::to_string(code) + " at " + (file ? file : "?") + " line " + std::to_string(line);
    if (text) s += std::string(": ") + text;
    return s;
  }

  uint32_t m_code;
  uint16_t m_line;
  std::string m_file;
  std::string m_text;
  bool m_bHasText;
};
