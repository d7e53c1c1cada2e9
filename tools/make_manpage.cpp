// Makes the manual page from its template: "@OPTIONS@" becomes the option table's entries and
// "@VERSION@" the program's version, so that the page and --help show the same options.
// Usage: make_manpage <template> <output> <version>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/uCmdLine.h"

namespace {
void ReplaceAll(std::string& Text, const std::string& From, const std::string& To) {
  for (size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Usage: make_manpage <template> <output> <version>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "make_manpage: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page = text.str();
  std::string options = ManOptionsText();
  options.pop_back();  // the template's own line end follows
  ReplaceAll(page, "@OPTIONS@", options);
  ReplaceAll(page, "@VERSION@", argv[3]);
  std::ofstream out(argv[2]);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_manpage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
