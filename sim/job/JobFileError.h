// A job file that cannot be used: which file, which field, what is wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace simjob {

class JobFileError : public std::runtime_error {
 public:
  JobFileError(const std::string& file, const std::string& field, const std::string& problem)
      : std::runtime_error(file + ": " + (field.empty() ? "" : field + ": ") + problem),
        m_sFile(file),
        m_sField(field),
        m_sProblem(problem) {}

  const std::string& File() const { return m_sFile; }
  const std::string& Field() const { return m_sField; }  // e.g. "sockets.2.bad_blocks[1]"; "" = the whole file
  const std::string& Problem() const { return m_sProblem; }

 private:
  std::string m_sFile;
  std::string m_sField;
  std::string m_sProblem;
};

}  // namespace simjob
