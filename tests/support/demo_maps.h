// The demo maps datagen made, by file name. The build's own mpp folder also
// holds what a user saved there while trying the editor; a test that means
// the demo maps takes only these.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef GS_BINARY_DIR
#error "GS_BINARY_DIR names the build folder"
#endif

inline std::set<std::string> DemoMapNames() {
  std::set<std::string> names;
  std::ifstream in(std::string(GS_BINARY_DIR) + "/datagen-stage/maps.sums");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    if (words >> name) names.insert(name);
  }
  return names;
}

// Their paths in the build's data tree, in name order; empty without one.
inline std::vector<std::string> DemoMapPaths() {
  std::vector<std::string> paths;
  for (const std::string& name : DemoMapNames())
    paths.push_back(std::string(GS_BINARY_DIR) + "/bin/mpp/" + name);
  return paths;
}
