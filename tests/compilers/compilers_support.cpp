/*
 * Runs compilers for the tests in two ways. In-process, the text goes through the shared front
 * end, whose global state is reset before and after, and the results are copied out in between. As
 * a real program, a forked child runs in a given directory while the parent collects its standard
 * output through a pipe. The byte helpers turn expected and actual output into comparable strings.
 */
#include "compilers_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
class NullCompiler : public DefsCompiler {
 public:
  void Line(char*, ParseState&) override {}
  std::vector<uint8_t> Output(int) override { return {}; }
};
}  // namespace

Compiled CompileText(DefsCompiler& c, const std::string& text,
                     const std::map<std::string, std::string>& files, const std::string& name) {
  ResetDefs();
  gDefs.open = [files](const std::string& n, std::string& t, std::string& key) {
    auto it = files.find(n);
    if (it == files.end()) return false;
    t = it->second;
    key = "mem:" + n;
    return true;
  };
  // Registers the top text as already open under the key the opener would return for its name, so
  // a file including itself is recognised.
  gDefs.openKeys.push_back("mem:" + name);
  DefsParseText(name, text, c);
  Compiled r;
  r.out = gDefs.out;
  r.errors = gDefs.errors;
  r.warnings = gDefs.warnings;
  // Must come before the reset, which would lose the error count that Output receives.
  r.bytes = c.Output(gDefs.errors);
  ResetDefs();
  return r;
}

std::string PreprocessOnly(const std::string& text,
                           const std::map<std::string, std::string>& files) {
  NullCompiler c;
  return CompileText(c, text, files).out;
}

ScratchDir::ScratchDir() {
  // A writable array is needed because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/defs_test_XXXXXX";
  path = mkdtemp(tmpl);
}
ScratchDir::~ScratchDir() { std::filesystem::remove_all(path); }

void ScratchDir::Write(const std::string& name, const std::string& text) const {
  std::ofstream(path + "/" + name, std::ios::binary) << text;
}
std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
bool ScratchDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path + "/" + name);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, long fileSizeLimit) {
  const std::string exe = std::string(GS_BINARY_DIR) + "/bin/" + program;
  int fds[2];
  ProgramRun r;
  if (pipe(fds) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // _exit ends the child without running the exit handlers or flushing the stdio buffers
    // inherited from the test process.
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (fileSizeLimit >= 0) {
      // Exceeding the limit raises SIGXFSZ, which kills by default. An ignored signal stays
      // ignored across exec, so the program sees a failed write instead.
      signal(SIGXFSZ, SIG_IGN);
      rlimit lim{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
    }
    alarm(30);  // survives the exec
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  // Without closing the parent's write end, the read loop would never reach end of file.
  close(fds[1]);
  char buf[4096];
  // Output is drained before waiting; a child blocked on a full pipe could otherwise never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, n);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string Hex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\n') continue;
    if (c == '\'') {
      // A quoted run needs its closing quote; the search result is used as its end unchecked.
      size_t e = text.find('\'', i + 1);
      out += text.substr(i + 1, e - i - 1);
      i = e;
      continue;
    }
    // Takes exactly two digits, so "B1" becomes one byte of 177; the extra step skips the second
    // digit.
    out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    ++i;
  }
  return out;
}
