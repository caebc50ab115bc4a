#include "sim/job/JobOutput.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace simjob {

namespace {

bool FileWrite(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool JobOutput::FolderMake(const std::string& dir, std::string& error) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + " is not a folder";
    return false;
  }
  return true;
}

std::string JobOutput::EventLine(const std::string& post) {
  size_t end = post.size();
  while (end > 0 && (post[end - 1] == '\n' || post[end - 1] == '\r')) --end;
  std::string line;
  for (size_t i = 0; i < end; ++i) {
    if (post[i] == '\n')
      line += "\\n";
    else if (post[i] != '\r')
      line += post[i];
  }
  return line;
}

bool JobOutput::Write(const JobReport& report, const std::string& dir, std::string& error) {
  std::string log;
  for (const std::string& post : report.vEventLog) log += EventLine(post) + "\n";
  return FileWrite(dir + "/report.json", report.ToJson().dump(2) + "\n", error) &&
         FileWrite(dir + "/eventlog.txt", log, error) && FileWrite(dir + "/debug.txt", report.sDebugText, error);
}

}  // namespace simjob
